// Every text a player reads, by id, in each interface language. The tables are
// written as readable UTF-8 (texts.cpp, one table per language) and converted
// once to the font's CP932 codes. A text the English table lacks shows in
// Japanese. Texts are looked up when they are drawn, so a change of
// options.language shows at once.
#pragma once

#include <cstddef>
#include <string>

#include "files/options.h"

namespace nimbrel {

enum class TextId : int {
  // main menu
  MenuHeading,
  MenuStart,
  MenuEndless,
  MenuRanking,
  MenuSystemSettings,
  MenuButtonSettings,
  MenuQuit,
  HelpStart,
  HelpEndless,
  HelpRanking,
  HelpSystemSettings,
  HelpButtonSettings,
  HelpQuit,
  // start-day choice and the config step
  StartDayLabel,
  HelpStartDay,
  ConfigHeading,
  // button settings
  ButtonHeading,
  ButtonDecide,
  ButtonCancel,
  ButtonSkipDemo,
  ButtonAttack,
  ButtonJump,
  ButtonBomber,
  ButtonPause,
  HelpButtonDecide,
  HelpButtonCancel,
  HelpButtonSkipDemo,
  HelpButtonAttack,
  HelpButtonJump,
  HelpButtonBomber,
  HelpButtonPause,
  HelpButtonReset,
  HelpButtonBack,
  SettingsReset,
  SettingsBack,
  // system settings
  SystemHeading,
  SystemDifficulty,
  SystemVideoMode,
  SystemFrameSkip,
  SystemFrameBuffer,
  SystemMusicVolume,
  SystemEffectVolume,
  HelpDifficulty,
  HelpVideoMode,
  HelpFrameSkip,
  HelpFrameBuffer,
  HelpMusicVolume,
  HelpEffectVolume,
  HelpSystemReset,
  HelpBackToMainMenu,
  DifficultySuperEasy,
  DifficultyEasy,
  DifficultyNormal,
  DifficultyHard,
  DifficultySuperHard,
  DifficultyUnlimited,
  VideoWindow640,
  VideoWindow800,
  VideoWindow1024,
  VideoWindow1152,
  VideoWindow1280,
  VideoFullScreen,
  SaveDone,
  SaveFailed,
  // ranking
  RankingHeading,
  RankingNormal,
  RankingEndless,
  RankingSwitchMode,
  RankingBack,
  HelpRankingSwitch,
  RankingPlace1,
  RankingPlace2,
  RankingPlace3,
  RankingPlace4,
  RankingPlace5,
  RankingPlace6,
  RankingPlace7,
  RankingPlace8,
  RankingPlace9,
  RankingPlace10,
  RankingNoRecord,   // %s
  RankingRowScores,  // %s startDay dayReached score maxCombo maxChain
  RankingRowKills,   // %s kills
  RankingRowTime,    // %s minutes seconds
  // HUD and pause
  HudEndless,
  HudNormal,
  PauseTitle,
  PauseHelpToggle,
  PauseResume,
  PauseToTitle,
  PauseInvincible,
  PauseInvincibleOn,
  PauseInvincibleOff,
  PauseInvincibleSwitch,
  NoticeHits,   // count points
  NoticeChain,  // points
  // day results, all clear, endless finale
  ResultsHeading,
  ResultsKills,  // kills rate product
  ResultsCombo,  // combo rate product
  ResultsLife,   // life rate product
  ResultsNoDamage,
  ResultsToday,
  ResultsTotal,
  AllClearHeading,
  AllClearKills,
  AllClearCombo,
  AllClearTotal,
  FinaleDays,   // startDay dayReached
  FinaleScore,  // score
  FinaleBest,   // maxCombo maxChain
  FinaleKills,  // kills
  FinaleTime,   // minutes seconds
  // message boxes (UTF-8, never drawn with the font)
  MessageErrorTitle,
  MessageNoSound,
  MessageMissingData,
  Count
};
constexpr int kTextCount = static_cast<int>(TextId::Count);

// One row of a language's table.
struct TextRow {
  TextId id;
  const char* utf8;
};
// The rows of a language, in any order; each id at most once.
const TextRow* TextTable(Language language, size_t* count);

// The CP932 bytes of a text in the current language (options.language), or in a
// given one; Japanese where the language has no row.
const std::string& Tx(TextId id);
const std::string& Tx(TextId id, Language language);
// The same as written (UTF-8), for message boxes and formats.
const char* TxUtf8(TextId id);
const char* TxUtf8(TextId id, Language language);

bool EnglishShown();  // options.language is English

// The box each drawn text must fit at 640x480: its width in pixels at `scale`,
// the lines it may take, and the digits a "%d" without a width may grow to.
// Message boxes have no box (width 0).
struct TextBox {
  TextId id;
  int width;
  float scale;
  int lines;
  int wideDigits;
};
const TextBox* TextBoxes(size_t* count);

// The game's terms, one word for each in every language; every text that uses
// the Japanese term uses the English one.
struct GlossaryTerm {
  const char* name;
  const char* ja;
  const char* en;
};
constexpr GlossaryTerm kGlossary[] = {
    {"day", "日", "day"},
    {"flower", "花", "flower"},
    {"bomber", "ボンバー", "bomber"},
    {"chain", "チェイン", "chain"},
    {"combo", "コンボ", "combo"},
};

}  // namespace nimbrel
