/*
 * Holds the game's texts in Japanese and English and looks them up by TextId, as UTF-8 or in the
 * font's codes. The row tables are turned once into arrays indexed by id, and a second pair of
 * arrays keeps the converted strings. TxUtf8 reads the first pair and fills gaps from the Japanese
 * table; the conversion goes through TxUtf8, so Tx inherits the same fallback. The forms without a
 * language follow options.language at the moment of the call, so a language change shows at the
 * next lookup with nothing to rebuild.
 */
#include "files/texts.h"

#include <array>
#include <iterator>

#include "common/text.h"

namespace nimbrel {

namespace {

using T = TextId;

// ---- Japanese: the texts as the game has always shown them ----
constexpr TextRow kJapanese[] = {
    {T::MenuHeading, "メニュー"},
    {T::MenuStart, "はじめる"},
    {T::MenuEndless, "とことんはじめる"},
    {T::MenuRanking, "ランキング"},
    {T::MenuSystemSettings, "システム設定"},
    {T::MenuButtonSettings, "ボタン設定"},
    {T::MenuQuit, "おしまい"},
    {T::HelpStart, "ゲームを始めます。"},
    {T::HelpEndless, "エンドレスモードでゲームを始めます。"},
    {T::HelpRanking, "得点ランキングを見ます。"},
    {T::HelpSystemSettings, "システムの設定を変えます。"},
    {T::HelpButtonSettings, "ボタンの設定を変えます。"},
    {T::HelpQuit, "ゲームを終わります。"},
    {T::StartDayLabel, " 日目からはじめる"},
    {T::HelpStartDay, "はじまる日数を選んでください。\n今までに到達している場所を５日ごとで選ぶことができます。"},
    {T::ConfigHeading, "コンフィグ"},
    {T::ButtonHeading, "- ボタン設定 -"},
    {T::ButtonDecide, "決定"},
    {T::ButtonCancel, "キャンセル"},
    {T::ButtonSkipDemo, "デモスキップ"},
    {T::ButtonAttack, "攻撃"},
    {T::ButtonJump, "ジャンプ"},
    {T::ButtonBomber, "怒髪天ボンバー"},
    {T::ButtonPause, "ポーズ"},
    {T::HelpButtonDecide, "決定です。\n設定したいボタンを押してください。"},
    {T::HelpButtonCancel, "キャンセルです。\n設定したいボタンを押してください。"},
    {T::HelpButtonSkipDemo, "デモをスキップします。\n設定したいボタンを押してください。"},
    {T::HelpButtonAttack, "攻撃します。\n設定したいボタンを押してください。"},
    {T::HelpButtonJump, "ジャンプします。\n設定したいボタンを押してください。"},
    {T::HelpButtonBomber, "怒髪天ボンバーを発動します。\n設定したいボタンを押してください。"},
    {T::HelpButtonPause, "ポーズします。\n設定したいボタンを押してください。"},
    {T::HelpButtonReset, "初期状態に戻します。\nキャンセル以外のボタンを押すと実行されます。"},
    {T::HelpButtonBack, "コンフィグメニューに戻ります。"},
    {T::SettingsReset, "初期設定"},
    {T::SettingsBack, "戻る"},
    {T::SystemHeading, "- システム設定 -"},
    {T::SystemDifficulty, "難易度"},
    {T::SystemVideoMode, "ビデオモード"},
    {T::SystemFrameSkip, "フレームスキップ"},
    {T::SystemFrameBuffer, "フレームバッファ"},
    {T::SystemMusicVolume, "ＢＧＭボリューム"},
    {T::SystemEffectVolume, "ＳＥボリューム"},
    {T::HelpDifficulty,
     "難易度です。花の生命力や敵の出現パターン、夜の長さなどが変化します。\n"
     "この設定はエンドレスモードには反映しません。"},
    {T::HelpVideoMode, "ビデオモードです。\nゲームを再起動した時に有効になります。"},
    {T::HelpFrameSkip, "処理落ちすると、画面を更新しません。"},
    {T::HelpFrameBuffer,
     "一部のエフェクトの視覚効果が変わります。ＰＣとの相性が非常に強いです。\n"
     "ゲームを始めた時にメチャクチャ処理が遅くなる場合はオフにしてください。"},
    {T::HelpMusicVolume, "ＢＧＭのボリュームを設定します。"},
    {T::HelpEffectVolume, "ＳＥのボリュームを設定します。"},
    {T::HelpSystemReset, "はじめの状態に戻します。"},
    {T::HelpBackToMainMenu, "メインメニューに戻ります。"},
    {T::DifficultySuperEasy, "スーパーやさしい"},
    {T::DifficultyEasy, "やさしい"},
    {T::DifficultyNormal, "ふつう"},
    {T::DifficultyHard, "はげしい"},
    {T::DifficultySuperHard, "スーパーはげしい"},
    {T::DifficultyUnlimited, "アンリミテッド"},
    {T::VideoWindow640, "ウィンドウ 640x480"},
    {T::VideoWindow800, "ウィンドウ 800x600"},
    {T::VideoWindow1024, "ウィンドウ 1024x768"},
    {T::VideoWindow1152, "ウィンドウ 1152x864"},
    {T::VideoWindow1280, "ウィンドウ 1280x960"},
    {T::VideoFullScreen, "フルスクリーン"},
    {T::SaveDone, "セーブしました"},
    {T::SaveFailed, "セーブに失敗しました"},
    {T::RankingHeading, "得点ランキング"},
    {T::RankingNormal, "～通常モード～"},
    {T::RankingEndless, "～エンドレスモード～"},
    {T::RankingSwitchMode, "モード切替"},
    {T::RankingBack, "もどる"},
    {T::HelpRankingSwitch, "表示するモードを切替えます。"},
    {T::RankingPlace1, "　１位"},
    {T::RankingPlace2, "　２位"},
    {T::RankingPlace3, "　３位"},
    {T::RankingPlace4, "　４位"},
    {T::RankingPlace5, "　５位"},
    {T::RankingPlace6, "　６位"},
    {T::RankingPlace7, "　７位"},
    {T::RankingPlace8, "　８位"},
    {T::RankingPlace9, "　９位"},
    {T::RankingPlace10, "１０位"},
    {T::RankingNoRecord, "%s　　　　－－－－－－ ｎｏ ｒｅｃｏｒｄ －－－－－－"},
    {T::RankingRowScores, "%s　%2d ～ %2d 日目 %9d pts　%2d コンボ　%2d チェイン"},
    {T::RankingRowKills, "%s%5d 体撃破　　"},
    {T::RankingRowTime, "%sプレイ時間 %3d 分 %02d 秒　　"},
    {T::HudEndless, "エンドレスモード"},
    {T::HudNormal, "通常モード"},
    {T::PauseTitle, "ぽーず"},
    {T::PauseHelpToggle, "  説明 on/off："},
    {T::PauseResume, "    ゲーム再開："},
    {T::PauseToTitle, " タイトル画面へ："},
    {T::PauseInvincible, "無敵モード・・・"},
    {T::PauseInvincibleOn, "　　　　　　　　 ON"},
    {T::PauseInvincibleOff, "　　　　　　　　 OFF"},
    {T::PauseInvincibleSwitch, "　　　　　切替："},
    {T::NoticeHits, "%2d HIT +%d pts"},
    {T::NoticeChain, "+%d pts"},
    {T::ResultsHeading, "～中間報告～"},
    {T::ResultsKills, "敵をたおした数 ・・・ %4d x %4d = %d"},
    {T::ResultsCombo, "最高コンボ数　 ・・・ %4d x %4d = %d"},
    {T::ResultsLife, "のこりライフ　 ・・・ %4d x %4d = %d"},
    {T::ResultsNoDamage, " ノーダメージ！+%d"},
    {T::ResultsToday, "　　　　　　今日の収穫 ・・・ %d"},
    {T::ResultsTotal, "　　　　　　 合計収穫　・・・ %d"},
    {T::AllClearHeading, "～オールクリア！～"},
    {T::AllClearKills, "敵をたおした数 　　　　・・・ %3d"},
    {T::AllClearCombo, "最高コンボ数　　　　　 ・・・ %3d"},
    {T::AllClearTotal, "　　　 合計収穫　・・・ %d"},
    {T::FinaleDays, "　　　 %2d ～ %d 日目"},
    {T::FinaleScore, "　合計収穫 %8d pts"},
    {T::FinaleBest, "最高 %2d コンボ　%2d チェイン"},
    {T::FinaleKills, "　　　  %5d 体撃破"},
    {T::FinaleTime, "　プレイ時間 %3d 分 %2d 秒"},
    {T::MessageErrorTitle, "Error"},
    {T::MessageNoSound, "Direct Sound initialize error!!"},
    {T::MessageMissingData, "ゲームのデータ (DATA/Image.pac) が見つからないか、壊れています。"},
};

// ---- English: drawn with the font's half-width glyphs only (letters, digits,
// space and !?+-.,:;/()[]_<>"&%=) ----
constexpr TextRow kEnglish[] = {
    {T::MenuHeading, "Menu"},
    {T::MenuStart, "Start"},
    {T::MenuEndless, "Endless"},
    {T::MenuRanking, "Ranking"},
    {T::MenuSystemSettings, "System Settings"},
    {T::MenuButtonSettings, "Button Settings"},
    {T::MenuQuit, "Quit"},
    {T::HelpStart, "Starts a game."},
    {T::HelpEndless, "Starts an endless game."},
    {T::HelpRanking, "Shows the score ranking."},
    {T::HelpSystemSettings, "Changes the system settings."},
    {T::HelpButtonSettings, "Changes the button settings."},
    {T::HelpQuit, "Quits the game."},
    {T::StartDayLabel, "Start on day"},
    {T::HelpStartDay, "Choose the day to start on.\nEvery 5th day up to the furthest day reached is offered."},
    {T::ConfigHeading, "Config"},
    {T::ButtonHeading, "- Button Settings -"},
    {T::ButtonDecide, "Decide"},
    {T::ButtonCancel, "Cancel"},
    {T::ButtonSkipDemo, "Skip Demo"},
    {T::ButtonAttack, "Attack"},
    {T::ButtonJump, "Jump"},
    {T::ButtonBomber, "Rage Bomber"},
    {T::ButtonPause, "Pause"},
    {T::HelpButtonDecide, "Confirms a choice.\nPress the button to use for it."},
    {T::HelpButtonCancel, "Goes back.\nPress the button to use for it."},
    {T::HelpButtonSkipDemo, "Skips the opening demo.\nPress the button to use for it."},
    {T::HelpButtonAttack, "Attacks.\nPress the button to use for it."},
    {T::HelpButtonJump, "Jumps.\nPress the button to use for it."},
    {T::HelpButtonBomber, "Fires the rage bomber.\nPress the button to use for it."},
    {T::HelpButtonPause, "Pauses the game.\nPress the button to use for it."},
    {T::HelpButtonReset, "Restores the default buttons.\nPress any button but Cancel to do it."},
    {T::HelpButtonBack, "Returns to the menu."},
    {T::SettingsReset, "Defaults"},
    {T::SettingsBack, "Back"},
    {T::SystemHeading, "- System Settings -"},
    {T::SystemDifficulty, "Difficulty"},
    {T::SystemVideoMode, "Video Mode"},
    {T::SystemFrameSkip, "Frame Skip"},
    {T::SystemFrameBuffer, "Frame Buffer"},
    {T::SystemMusicVolume, "Music Volume"},
    {T::SystemEffectVolume, "Sound Volume"},
    {T::HelpDifficulty,
     "Changes the flower life, the enemy waves and the nights.\n"
     "Endless mode is not affected by it."},
    {T::HelpVideoMode, "A window size, or full screen.\nTakes effect when the game starts again."},
    {T::HelpFrameSkip, "Skips drawing frames when the game runs behind."},
    {T::HelpFrameBuffer,
     "Changes how some effects look; depends a lot on the PC.\n"
     "Turn it off if a game runs very slowly."},
    {T::HelpMusicVolume, "Sets the music volume."},
    {T::HelpEffectVolume, "Sets the sound effect volume."},
    {T::HelpSystemReset, "Restores the default settings."},
    {T::HelpBackToMainMenu, "Returns to the main menu."},
    {T::DifficultySuperEasy, "Super Easy"},
    {T::DifficultyEasy, "Easy"},
    {T::DifficultyNormal, "Normal"},
    {T::DifficultyHard, "Hard"},
    {T::DifficultySuperHard, "Super Hard"},
    {T::DifficultyUnlimited, "Unlimited"},
    {T::VideoWindow640, "Window 640x480"},
    {T::VideoWindow800, "Window 800x600"},
    {T::VideoWindow1024, "Window 1024x768"},
    {T::VideoWindow1152, "Window 1152x864"},
    {T::VideoWindow1280, "Window 1280x960"},
    {T::VideoFullScreen, "Full Screen"},
    {T::SaveDone, "Saved"},
    {T::SaveFailed, "Saving failed"},
    {T::RankingHeading, "Score Ranking"},
    {T::RankingNormal, "- Normal Mode -"},
    {T::RankingEndless, "- Endless Mode -"},
    {T::RankingSwitchMode, "Switch Mode"},
    {T::RankingBack, "Back"},
    {T::HelpRankingSwitch, "Switches the table shown."},
    {T::RankingPlace1, " 1st"},
    {T::RankingPlace2, " 2nd"},
    {T::RankingPlace3, " 3rd"},
    {T::RankingPlace4, " 4th"},
    {T::RankingPlace5, " 5th"},
    {T::RankingPlace6, " 6th"},
    {T::RankingPlace7, " 7th"},
    {T::RankingPlace8, " 8th"},
    {T::RankingPlace9, " 9th"},
    {T::RankingPlace10, "10th"},
    {T::RankingNoRecord, "%s      ------------ no record ------------"},
    {T::RankingRowScores, "%s Day %2d - %2d  %9d pts   %2d combo   %2d chain"},
    {T::RankingRowKills, "%s%5d defeated    "},
    {T::RankingRowTime, "%sTime %3d min %02d s    "},
    {T::HudEndless, "Endless"},
    {T::HudNormal, "Normal"},
    {T::PauseTitle, "Pause"},
    {T::PauseHelpToggle, "  Help on/off:"},
    {T::PauseResume, "       Resume:"},
    {T::PauseToTitle, "     To title:"},
    {T::PauseInvincible, "Invincible"},
    {T::PauseInvincibleOn, "              ON"},
    {T::PauseInvincibleOff, "              OFF"},
    {T::PauseInvincibleSwitch, "      Switch:"},
    {T::NoticeHits, "%2d HIT +%d pts"},
    {T::NoticeChain, "+%d pts"},
    {T::ResultsHeading, "- Day Report -"},
    {T::ResultsKills, "Defeated      ... %4d x %4d = %d"},
    {T::ResultsCombo, "Best combo    ... %4d x %4d = %d"},
    {T::ResultsLife, "Life left     ... %4d x %4d = %d"},
    {T::ResultsNoDamage, " No damage! +%d"},
    {T::ResultsToday, "Harvest today ... %d"},
    {T::ResultsTotal, "Total harvest ... %d"},
    {T::AllClearHeading, "- All Clear! -"},
    {T::AllClearKills, "Defeated      ... %3d"},
    {T::AllClearCombo, "Best combo    ... %3d"},
    {T::AllClearTotal, "Total harvest ... %d"},
    {T::FinaleDays, "Days     %2d - %d"},
    {T::FinaleScore, "Harvest  %8d pts"},
    {T::FinaleBest, "Best     %2d combo  %2d chain"},
    {T::FinaleKills, "Defeated %5d"},
    {T::FinaleTime, "Time     %3d min %2d s"},
    {T::MessageErrorTitle, "Error"},
    {T::MessageNoSound, "No sound device could be opened: the game runs without sound."},
    {T::MessageMissingData, "The game data (DATA/Image.pac) is missing or damaged."},
};

// Boxes at 640x480, from the layout of each screen: menu panel 280..600, help
// bar 32..608 (two lines), config panel 120..520, ranking panel 20..620, the
// pause panel 222..422 with its icons at 380, the results panel 96..544, the
// finale's plate 16..436.
constexpr TextBox kBoxes[] = {
    {T::MenuHeading, 192, 1.0f, 1, 0},
    {T::MenuStart, 300, 1.0f, 1, 0},
    {T::MenuEndless, 300, 1.0f, 1, 0},
    {T::MenuRanking, 300, 1.0f, 1, 0},
    {T::MenuSystemSettings, 300, 1.0f, 1, 0},
    {T::MenuButtonSettings, 300, 1.0f, 1, 0},
    {T::MenuQuit, 300, 1.0f, 1, 0},
    {T::HelpStart, 576, 1.0f, 2, 0},
    {T::HelpEndless, 576, 1.0f, 2, 0},
    {T::HelpRanking, 576, 1.0f, 2, 0},
    {T::HelpSystemSettings, 576, 1.0f, 2, 0},
    {T::HelpButtonSettings, 576, 1.0f, 2, 0},
    {T::HelpQuit, 576, 1.0f, 2, 0},
    {T::StartDayLabel, 170, 1.0f, 1, 0},
    {T::HelpStartDay, 576, 1.0f, 2, 0},
    {T::ConfigHeading, 200, 1.0f, 1, 0},
    {T::ButtonHeading, 200, 1.0f, 1, 0},
    {T::ButtonDecide, 170, 1.0f, 1, 0},
    {T::ButtonCancel, 170, 1.0f, 1, 0},
    {T::ButtonSkipDemo, 170, 1.0f, 1, 0},
    {T::ButtonAttack, 170, 1.0f, 1, 0},
    {T::ButtonJump, 170, 1.0f, 1, 0},
    {T::ButtonBomber, 170, 1.0f, 1, 0},
    {T::ButtonPause, 170, 1.0f, 1, 0},
    {T::HelpButtonDecide, 576, 1.0f, 2, 0},
    {T::HelpButtonCancel, 576, 1.0f, 2, 0},
    {T::HelpButtonSkipDemo, 576, 1.0f, 2, 0},
    {T::HelpButtonAttack, 576, 1.0f, 2, 0},
    {T::HelpButtonJump, 576, 1.0f, 2, 0},
    {T::HelpButtonBomber, 576, 1.0f, 2, 0},
    {T::HelpButtonPause, 576, 1.0f, 2, 0},
    {T::HelpButtonReset, 576, 1.0f, 2, 0},
    {T::HelpButtonBack, 576, 1.0f, 2, 0},
    {T::SettingsReset, 200, 1.0f, 1, 0},
    {T::SettingsBack, 200, 1.0f, 1, 0},
    {T::SystemHeading, 200, 1.0f, 1, 0},
    {T::SystemDifficulty, 140, 1.0f, 1, 0},
    {T::SystemVideoMode, 140, 1.0f, 1, 0},
    {T::SystemFrameSkip, 140, 1.0f, 1, 0},
    {T::SystemFrameBuffer, 140, 1.0f, 1, 0},
    {T::SystemMusicVolume, 140, 1.0f, 1, 0},
    {T::SystemEffectVolume, 140, 1.0f, 1, 0},
    {T::HelpDifficulty, 576, 1.0f, 2, 0},
    {T::HelpVideoMode, 576, 1.0f, 2, 0},
    {T::HelpFrameSkip, 576, 1.0f, 2, 0},
    {T::HelpFrameBuffer, 576, 1.0f, 2, 0},
    {T::HelpMusicVolume, 576, 1.0f, 2, 0},
    {T::HelpEffectVolume, 576, 1.0f, 2, 0},
    {T::HelpSystemReset, 576, 1.0f, 2, 0},
    {T::HelpBackToMainMenu, 576, 1.0f, 2, 0},
    {T::DifficultySuperEasy, 200, 1.0f, 1, 0},
    {T::DifficultyEasy, 200, 1.0f, 1, 0},
    {T::DifficultyNormal, 200, 1.0f, 1, 0},
    {T::DifficultyHard, 200, 1.0f, 1, 0},
    {T::DifficultySuperHard, 200, 1.0f, 1, 0},
    {T::DifficultyUnlimited, 200, 1.0f, 1, 0},
    {T::VideoWindow640, 200, 1.0f, 1, 0},
    {T::VideoWindow800, 200, 1.0f, 1, 0},
    {T::VideoWindow1024, 200, 1.0f, 1, 0},
    {T::VideoWindow1152, 200, 1.0f, 1, 0},
    {T::VideoWindow1280, 200, 1.0f, 1, 0},
    {T::VideoFullScreen, 200, 1.0f, 1, 0},
    {T::SaveDone, 200, 1.0f, 1, 0},
    {T::SaveFailed, 200, 1.0f, 1, 0},
    {T::RankingHeading, 170, 1.0f, 1, 0},
    {T::RankingNormal, 200, 1.0f, 1, 0},
    {T::RankingEndless, 200, 1.0f, 1, 0},
    {T::RankingSwitchMode, 128, 1.0f, 1, 0},
    {T::RankingBack, 128, 1.0f, 1, 0},
    {T::HelpRankingSwitch, 576, 1.0f, 2, 0},
    {T::RankingPlace1, 56, 1.0f, 1, 0},
    {T::RankingPlace2, 56, 1.0f, 1, 0},
    {T::RankingPlace3, 56, 1.0f, 1, 0},
    {T::RankingPlace4, 56, 1.0f, 1, 0},
    {T::RankingPlace5, 56, 1.0f, 1, 0},
    {T::RankingPlace6, 56, 1.0f, 1, 0},
    {T::RankingPlace7, 56, 1.0f, 1, 0},
    {T::RankingPlace8, 56, 1.0f, 1, 0},
    {T::RankingPlace9, 56, 1.0f, 1, 0},
    {T::RankingPlace10, 56, 1.0f, 1, 0},
    {T::RankingNoRecord, 490, 1.0f, 1, 0},
    {T::RankingRowScores, 490, 1.0f, 1, 0},
    // kills and time share one 490-pixel row with the 100-pixel date after them
    {T::RankingRowKills, 180, 1.0f, 1, 0},
    {T::RankingRowTime, 210, 1.0f, 1, 0},
    {T::HudEndless, 80, 0.8f, 1, 0},
    {T::HudNormal, 80, 0.8f, 1, 0},
    {T::PauseTitle, 120, 1.0f, 1, 0},
    {T::PauseHelpToggle, 148, 1.0f, 1, 0},
    {T::PauseResume, 148, 1.0f, 1, 0},
    {T::PauseToTitle, 148, 1.0f, 1, 0},
    {T::PauseInvincible, 190, 1.0f, 1, 0},
    {T::PauseInvincibleOn, 190, 1.0f, 1, 0},
    {T::PauseInvincibleOff, 190, 1.0f, 1, 0},
    {T::PauseInvincibleSwitch, 134, 1.0f, 1, 0},
    {T::NoticeHits, 158, 0.75f, 1, 6},
    {T::NoticeChain, 136, 1.0f, 1, 7},
    {T::ResultsHeading, 448, 1.0f, 1, 0},
    {T::ResultsKills, 412, 1.0f, 1, 8},
    {T::ResultsCombo, 412, 1.0f, 1, 8},
    {T::ResultsLife, 412, 1.0f, 1, 8},
    {T::ResultsNoDamage, 224, 1.0f, 1, 6},
    {T::ResultsToday, 416, 1.0f, 1, 10},
    {T::ResultsTotal, 416, 1.0f, 1, 10},
    {T::AllClearHeading, 448, 1.0f, 1, 0},
    {T::AllClearKills, 440, 1.0f, 1, 0},
    {T::AllClearCombo, 440, 1.0f, 1, 0},
    {T::AllClearTotal, 440, 1.0f, 1, 10},
    {T::FinaleDays, 404, 1.0f, 1, 2},
    {T::FinaleScore, 404, 1.0f, 1, 0},
    {T::FinaleBest, 404, 1.0f, 1, 0},
    {T::FinaleKills, 404, 1.0f, 1, 0},
    {T::FinaleTime, 404, 1.0f, 1, 0},
    {T::MessageErrorTitle, 0, 1.0f, 1, 0},
    {T::MessageNoSound, 0, 1.0f, 1, 0},
    {T::MessageMissingData, 0, 1.0f, 1, 0},
};

// Turns a table of rows in any order into an array with the text of id n at position n, so a
// lookup needs no search. It stores the row's pointer and copies no text, which works because the
// tables hold string literals that live as long as the program. N is deduced from the table, so
// adding a row needs no count to be updated.
template <size_t N>
std::array<const char*, kTextCount> Index(const TextRow (&rows)[N]) {
  // The braces set every entry to null. An id without a row stays null, and TxUtf8 relies on that
  // to notice a gap and fall back.
  std::array<const char*, kTextCount> index{};
  for (const TextRow& row : rows) {
    const int i = static_cast<int>(row.id);
    // A row whose id lies outside 0..kTextCount-1 is skipped, as it would write past the array.
    // When two rows share an id the first one stays, because the entry is no longer null when the
    // second is reached.
    if (i >= 0 && i < kTextCount && !index[i]) index[i] = row.utf8;
  }
  return index;
}

// Gives the id-ordered array of one language. Entries may be null here, so callers go through
// TxUtf8 unless they handle that themselves. The reference stays valid for the rest of the run,
// since the arrays are static and are not changed after they are built.
const std::array<const char*, kTextCount>& Utf8Index(Language language) {
  // Both arrays are built together on the first call, whichever language is asked for. Being local
  // statics, they are ready for any caller, even one that runs during the start-up of other
  // globals, and C++ guarantees that two threads arriving at once build them a single time.
  static const std::array<const char*, kTextCount> japanese = Index(kJapanese), english = Index(kEnglish);
  // Only English selects the English array; any other value, even one outside the enum, reads the
  // Japanese one.
  return language == Language::English ? english : japanese;
}

// Every text of both languages in the font's codes, converted on first use.
struct Converted {
  // Each position matches the TextId of the same number, as in the UTF-8 arrays, so one checked
  // index serves either form.
  std::array<std::string, kTextCount> japanese, english;
  // Fills both languages in one pass, so switching the language during a game costs no conversion.
  // It has to read through TxUtf8 and not Tx: Tx asks ConvertedTexts for the object being built
  // here, and entering the initialisation of a local static again from inside itself is undefined
  // behaviour.
  Converted() {
    for (int i = 0; i < kTextCount; ++i) {
      // The language is named outright, so the result does not depend on which one is being shown
      // at the first use. TxUtf8 never returns null, so a text missing from both tables reaches
      // Sjis as an empty string.
      japanese[i] = Sjis(TxUtf8(static_cast<TextId>(i), Language::Japanese));
      // An id with no English row is stored here with its Japanese text, because TxUtf8 has
      // already fallen back. Tx therefore needs no gap check of its own.
      english[i] = Sjis(TxUtf8(static_cast<TextId>(i), Language::English));
    }
  }
};

// Delays the conversion until the first Tx call; code that only uses the UTF-8 forms never pays
// for it. Later calls return the same object.
const Converted& ConvertedTexts() {
  // Const, so the strings cannot change after construction and references handed out by Tx keep
  // their contents.
  static const Converted converted;
  return converted;
}

// Brings an id into the range of the arrays before it is used as a subscript. This overload is for
// lookups and differs from the template above: there a bad id drops its row, here it is turned
// into id 0, so the caller still gets some text.
int Index(TextId id) {
  const int i = static_cast<int>(id);
  // With kTextCount as the limit, -1 and kTextCount both become 0, while kTextCount - 1 is the
  // highest id that passes unchanged.
  return i >= 0 && i < kTextCount ? i : 0;
}

}  // namespace

// Gives the rows as they are written, in table order, with gaps and repeated ids still visible;
// nothing is filled in from the other language. `count` is written without a check and must not be
// null. The rows belong to this module and must not be freed.
const TextRow* TextTable(Language language, size_t* count) {
  if (language == Language::English) {
    *count = std::size(kEnglish);
    return kEnglish;
  }
  *count = std::size(kJapanese);
  // Reached for every value but English, the same choice Utf8Index makes, so both views of a
  // language agree.
  return kJapanese;
}

// Looks in the asked language first, then in Japanese, and ends with an empty string, so the
// result can be used without a null check. The pointer refers to a literal: the caller does not
// own it, and it stays valid when the language changes.
const char* TxUtf8(TextId id, Language language) {
  const char* text = Utf8Index(language)[Index(id)];
  // The second lookup uses the same checked index, so an English gap shows the Japanese text of
  // the same id and not of a neighbour. When Japanese was asked for, it just reads the same null
  // again.
  if (!text) text = Utf8Index(Language::Japanese)[Index(id)];
  // Null is left only when neither table has a row for the id.
  return text ? text : "";
}

// Reads the live option at each call, so it also follows a language given on the command line,
// which is laid over options.language.
const char* TxUtf8(TextId id) { return TxUtf8(id, options.language); }

// Returns the text in the font's codes, by reference to the stored string, so drawing it each
// frame makes no copy. Texts with placeholders come back unformatted. Both languages have to take
// the same arguments in the same order: RankingRowScores reads one %s and then five integers in
// either table, and a translation that swapped or dropped one would misread the caller's values.
const std::string& Tx(TextId id, Language language) {
  // The first call converts all texts of both languages at once; after that this is a plain
  // access.
  const Converted& c = ConvertedTexts();
  // Any language but English reads the Japanese strings, as in Utf8Index.
  return language == Language::English ? c.english[Index(id)] : c.japanese[Index(id)];
}

// The reference belongs to the language shown at the time of the call. A caller that keeps it
// across a language change goes on showing the old language, so it should be asked for again at
// each use.
const std::string& Tx(TextId id) { return Tx(id, options.language); }

// Tells which language is being shown now, with any override included, and not which one the
// options file stores.
bool EnglishShown() { return options.language == Language::English; }

// Gives the space each text has on its screen, one list for both languages, so a translation has
// to fit the same box as the Japanese. `count` must not be null. The rows are found by their id
// and not by their position, since the list is not indexed like the text arrays.
const TextBox* TextBoxes(size_t* count) {
  *count = std::size(kBoxes);
  // Points at constant data that lives for the whole run, so the caller may keep the pointer and
  // must not free it.
  return kBoxes;
}

}  // namespace nimbrel
