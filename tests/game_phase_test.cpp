// The day phase machine driven frame by frame: the opening skip, the day caption,
// the battle's times of day, the endings, the input delays of the report screens,
// the frozen timing of pauses and the one ranking entry of a finished game.
#include <gtest/gtest.h>

#include <vector>

#include "app/shell.h"
#include "common/math.h"
#include "effects/effect2d.h"
#include "files/ranking.h"
#include "files/settings.h"
#include "game/game.h"
#include "game/hud.h"
#include "global_records.h"
#include "input/input.h"
#include "platform/null/recording_device.h"
#include "platform/platform.h"
#include "render/device.h"
#include "render/texture.h"
#include "scratch_folder.h"
#include "sound/music.h"
#include "stage/stage.h"
#include "title/title.h"

namespace nimbrel {
namespace {

// Steps the phase machine of a day directly through UpdatePhase, or through GameUpdate where
// pauses matter, without a window or a real device. Start begins a run, At moves phase and timer
// to the frame of interest, and StepPressing and Steps carry it on from there, so frame 3600 of a
// battle costs no 3600 updates. Everything lives in globals that SetUp resets, and tests that loop
// over cases call GameTeardown after each one. Jumping with At also skips what the passed frames
// would have set up, so a test supplies that itself.
class GamePhaseTest : public GlobalRecordsTest {
 protected:
  void SetUp() override {
    platform.keyboard = nullptr;  // no window: every button reads as it is set here
    SetDefaultSettings(settings);
    ranking = RankingTables{};
    inputState = InputState{};
    ASSERT_EQ(CreateRenderDevice(&device, false), 1);
    // Most tests here look only at game state; the screen copy test switches logging back on
    // before it starts its game.
    device.SetLogging(false);
    BuildSineTable();
    RunFlags = 0;
    SceneCode = SceneGame;
  }
  void TearDown() override {
    GameTeardown();
    ReleaseRenderDevice();
  }

  void Start(bool endless, int32_t day = 0) {
    RunFlags = endless ? static_cast<uint32_t>(RunEndless) : 0u;
    GameInit(day);
  }
  // Puts the machine at frame t of a phase without running the frames before it.
  static void At(int32_t phase, int32_t t) {
    gameState.phase = phase;
    gameState.phaseTimer = t;
  }
  // One phase step with the action's button pressed on this frame only.
  static void StepPressing(GameAction action) {
    inputState.codes[settings.buttonMap[action]] = ButtonPressed;
    UpdatePhase();
    // Released again after the step, so that the following UpdatePhase sees no second press.
    inputState.codes[settings.buttonMap[action]] = ButtonUp;
  }
  static void Steps(int n) {
    for (int i = 0; i < n; ++i) UpdatePhase();
  }
  static int CountCaptions(int16_t script, int cellColumn = -1) {
    int n = 0;
    for (const Effect2D& e : effects2D) {
      // A negative column, the default, counts every effect of the script whatever cell it shows.
      if (e.script == script && (cellColumn < 0 || e.cellColumn == cellColumn)) ++n;
    }
    return n;
  }
  static int UsedRows(const RankingRow* rows) {
    int n = 0;
    for (int i = 0; i < RankingRows; ++i) n += (rows[i].flags & RankingUsed) != 0;
    return n;
  }

  // A game that ends saves the records: into a folder of its own, never into
  // the one the tests were started from.
  const ScratchFolder dir_{"phase", ScratchFolder::Enter::Yes};
  RecordingDevice device;
};

TEST_F(GamePhaseTest, DemoSkipCountsFromOpeningFrameThirty) {
  struct Case {
    int32_t pressAt;
    int32_t phaseAfterPress;
    int32_t timerAfterPress;
    int32_t phaseNext;
  };
  const Case cases[] = {
      {29, PhaseOpening, 30, PhaseOpening},   // too early: ignored
      {30, PhaseOpening, 240, PhaseDayIntro}, // ends the opening on the next frame
      {239, PhaseOpening, 240, PhaseDayIntro},
      {240, PhaseDayIntro, 0, PhaseDayIntro},  // the opening's own end: the caption still starts at 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pressAt);
    Start(false);
    // Each step handles the frame in phaseTimer and then advances it, so after 30 steps frame 30
    // is the next to be handled and the press falls on it.
    Steps(c.pressAt);
    ASSERT_EQ(gameState.phaseTimer, c.pressAt);
    StepPressing(ActionDemoSkip);
    EXPECT_EQ(gameState.phase, c.phaseAfterPress);
    EXPECT_EQ(gameState.phaseTimer, c.timerAfterPress);
    UpdatePhase();
    EXPECT_EQ(gameState.phase, c.phaseNext);
    if (c.phaseNext == PhaseDayIntro) {
      // A skip only moves the timer to 240, so this update is the one that enters the caption, at
      // 0. In the last case the caption was entered during the press, and this update has already
      // run its frame 0.
      EXPECT_EQ(gameState.phaseTimer, c.phaseAfterPress == PhaseDayIntro ? 1 : 0);
    }
    GameTeardown();
  }
}

TEST_F(GamePhaseTest, OpeningStartsTheDayAndHandsOverAtFrame240) {
  Start(false, 0);
  UpdatePhase();
  EXPECT_EQ(gameState.flowerLifeMax, 1000);
  EXPECT_EQ(gameState.flowerLife, 1000);
  // With the step above this makes 240, which handle frames 0 to 239; the handover comes only when
  // frame 240 itself is handled.
  Steps(239);
  EXPECT_EQ(gameState.phase, PhaseOpening);
  UpdatePhase();  // t = 240
  EXPECT_EQ(gameState.phase, PhaseDayIntro);
  EXPECT_EQ(gameState.phaseTimer, 0);
  // The opening's frames count as play time.
  EXPECT_EQ(gameState.gameRecord.playFrames, 241);
  // The record counts days from 1, while GameInit takes them from 0.
  EXPECT_EQ(gameState.gameRecord.startDay, 1);
}

TEST_F(GamePhaseTest, DayCaptionShowsOneOrTwoDigits) {
  struct Case {
    int32_t day;  // 0-based
    int tens;     // cell of script 6
    int units;    // cell of script 17, -1 when there is none
  };
  // The captions show day + 1. Day 41 reads 42, a 4 and a 2; day 8 reads 9 and has one digit,
  // which takes the place of the tens.
  const Case cases[] = {{0, 1, -1}, {8, 9, -1}, {9, 1, 0}, {41, 4, 2}, {98, 9, 9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.day);
    Start(true, c.day);
    At(PhaseDayIntro, 30);
    // Leaves only the captions that frame 30 itself creates to be counted.
    ClearEffects2D();
    UpdatePhase();
    EXPECT_EQ(CountCaptions(6), 1);
    EXPECT_EQ(CountCaptions(6, c.tens), 1);
    EXPECT_EQ(CountCaptions(17), c.units < 0 ? 0 : 1);
    if (c.units >= 0) {
      EXPECT_EQ(CountCaptions(17, c.units), 1);
    }
    EXPECT_EQ(CountCaptions(7), 5);
    GameTeardown();
  }
}

TEST_F(GamePhaseTest, BattleTimesOfDayByDifficulty) {
  struct Case {
    const char* name;
    bool endless;
    int32_t difficulty;
    int32_t evening, night, end;
  };
  // At difficulty 3 an endless day darkens as early as an intense one, but its spawning ends at
  // 3600 as on a normal day.
  const Case cases[] = {
      {"normal", false, 2, 1800, 2400, 3600},
      {"intense", false, 3, 1200, 1800, 4800},
      {"endless", true, 3, 1200, 1800, 3600},
      {"unused code plays as normal", false, 5, 1800, 2400, 3600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    settings.difficulty = c.difficulty;
    Start(c.endless);
    // At skips the opening frame that fills the flower, and a battle with no life left turns into
    // a game over.
    gameState.flowerLife = gameState.flowerLifeMax = 3000;
    // One living enemy keeps the battle from ending until the test takes it away.
    gameState.liveEnemies = 1;
    // The first update handles the frame before evening and must change nothing; the second
    // handles the evening frame.
    At(PhaseBattle, c.evening - 1);
    UpdatePhase();
    EXPECT_EQ(gameState.flags & (GameFlagEvening | GameFlagNight), 0);
    UpdatePhase();
    EXPECT_EQ(gameState.flags & (GameFlagEvening | GameFlagNight), GameFlagEvening);
    EXPECT_FLOAT_EQ(stage.tintTarget[0], 0.8f);
    At(PhaseBattle, c.night - 1);
    Steps(2);
    // Night replaces evening: the two flags are not up together.
    EXPECT_EQ(gameState.flags & (GameFlagEvening | GameFlagNight), GameFlagNight);
    EXPECT_FLOAT_EQ(stage.tintTarget[2], 0.8f);

    // The last spawning frame leaves the time running; after it the battle
    // waits for as long as anything lives.
    At(PhaseBattle, c.end);
    UpdatePhase();
    EXPECT_EQ(gameState.flags & GameFlagTimeUp, 0);
    // Time is up from the first of these steps, yet 500 of them do not end the battle while an
    // enemy lives.
    Steps(500);
    EXPECT_EQ(gameState.phase, PhaseBattle);
    EXPECT_NE(gameState.flags & GameFlagTimeUp, 0);
    gameState.liveEnemies = 0;
    UpdatePhase();
    EXPECT_EQ(gameState.phase, PhaseDayResults);
    EXPECT_EQ(gameState.phaseTimer, 0);
    GameTeardown();
  }
}

TEST_F(GamePhaseTest, FlowerEatenOnTheLastFrameIsStillAGameOver) {
  Start(false);
  gameState.flowerLife = 0;
  gameState.liveEnemies = 0;
  // One frame past the last spawning frame and with no enemies, the day would otherwise go to its
  // results. Both endings are due at once, and the eaten flower must be looked at first.
  At(PhaseBattle, 3601);
  UpdatePhase();
  EXPECT_EQ(gameState.phase, PhaseGameOver);
  EXPECT_EQ(gameState.phaseTimer, 0);
}

TEST_F(GamePhaseTest, ResultsLeadToTheNextDayOrTheEnding) {
  struct Case {
    bool endless;
    int32_t day;
    int32_t phase;  // after the confirmation
    int32_t dayAfter;
  };
  // The day goes up only when another one follows. A normal game ends with its fourth day, 3, and
  // an endless one with day 98, and both keep that number for their closing screen.
  const Case cases[] = {
      {false, 2, PhaseDayIntro, 3},
      {false, 3, PhaseAllClear, 3},
      {true, 97, PhaseDayIntro, 98},
      {true, 98, PhaseEndlessFinale, 98},  // day 99 is the last: no day 100
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.day);
    Start(c.endless, c.day);
    // 151 is the first frame on which the results accept a button.
    At(PhaseDayResults, 151);
    StepPressing(ActionDecide);
    EXPECT_EQ(gameState.phase, c.phase);
    EXPECT_EQ(gameState.day, c.dayAfter);
    EXPECT_EQ(gameState.phaseTimer, 0);
    GameTeardown();
  }
}

TEST_F(GamePhaseTest, ReportScreensIgnoreInputAtFirst) {
  struct Case {
    const char* name;
    bool endless;
    int32_t phase;
    int32_t firstAccepted;
  };
  const Case cases[] = {
      {"results", false, PhaseDayResults, 151},
      {"all clear", false, PhaseAllClear, 301},
      {"finale", true, PhaseEndlessFinale, 121},
  };
  // A screen answers a button either by changing the phase or by asking to leave, so both count as
  // a reaction.
  auto reacted = [](int32_t phase) { return gameState.phase != phase || (gameState.flags & GameFlagLeaveRequested); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start(c.endless);
    At(c.phase, c.firstAccepted - 1);
    // The first press falls on the last deaf frame and the second on the first accepted one, since
    // each press advances the timer by one.
    StepPressing(ActionDecide);
    EXPECT_FALSE(reacted(c.phase));
    StepPressing(ActionDecide);
    EXPECT_TRUE(reacted(c.phase));
    GameTeardown();
  }
}

TEST_F(GamePhaseTest, NoPhaseTimingMovesWhilePausedOrInAHitPause) {
  struct Case {
    const char* name;
    int32_t hitStop, enemyFreeze;
    bool paused;
    bool sceneFrameRuns;
  };
  // A value of 12 outlasts the 10 updates below, so the freeze cannot run out in the middle of the
  // check.
  const Case cases[] = {
      {"hit pause", 12, 0, false, true},
      {"enemy freeze", 0, 12, false, true},
      {"pause", 0, 0, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start(false);
    At(PhaseDayIntro, 25);
    gameState.hitStop = c.hitStop;
    gameState.enemyFreeze = c.enemyFreeze;
    if (c.paused) EnterPause();
    const int32_t frames = gameState.gameRecord.playFrames;
    for (int i = 0; i < 10; ++i) GameUpdate();
    EXPECT_EQ(gameState.phaseTimer, 25);
    EXPECT_EQ(gameState.gameRecord.playFrames, frames);
    // A hit pause stops the phase but lets the scene counter run; the real pause stops both.
    EXPECT_EQ(sceneFrame, c.sceneFrameRuns ? 10 : 0);
    EXPECT_EQ(CountCaptions(5), 0);  // the caption of frame 30 is not skipped either
    if (c.paused) LeavePause();
    gameState.hitStop = gameState.enemyFreeze = 0;
    // Six updates handle frames 25 to 30 and leave the timer at 31. The caption belongs to frame
    // 30, so exactly one shows that the frame was delayed and not lost or repeated.
    for (int i = 0; i < 6; ++i) GameUpdate();
    EXPECT_EQ(gameState.phaseTimer, 31);
    EXPECT_EQ(CountCaptions(5), 1);
    GameTeardown();
  }
}

TEST_F(GamePhaseTest, AFinishedGameIsRankedOnce) {
  struct Case {
    const char* name;
    bool endless;
    int32_t phase, t;
    int normalRows, endlessRows;
  };
  // The finale case starts on the results of day 99, so its presses pass through the results and
  // the finale before the game asks to leave.
  const Case cases[] = {
      {"all clear", false, PhaseAllClear, 301, 1, 0},
      {"normal game over", false, PhaseGameOver, 239, 1, 0},
      {"endless game over", true, PhaseGameOver, 239, 0, 1},
      {"endless finale", true, PhaseDayResults, 151, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ranking = RankingTables{};
    Start(c.endless, c.endless ? 98 : 3);
    gameState.gameRecord.score = 4321;
    At(c.phase, c.t);
    // Decide pressed on every frame and no draw in between: LeaveRequested stays
    // up across updates, as when the frame loop skips draws.
    for (int i = 0; i < 400; ++i) StepPressing(ActionDecide);
    EXPECT_EQ(UsedRows(ranking.normal), c.normalRows);
    EXPECT_EQ(UsedRows(ranking.endless), c.endlessRows);
    EXPECT_NE(gameState.flags & GameFlagLeaveRequested, 0);
    const RankingRow& row = c.endless ? ranking.endless[0] : ranking.normal[0];
    EXPECT_EQ(row.record.score, 4321);
    // The ranking stores days from 1: day 98 becomes 99, and day 3 becomes 4.
    EXPECT_EQ(row.record.dayReached, c.endless ? 99 : 4);
    GameTeardown();
  }
}

TEST_F(GamePhaseTest, LeavingHandsOverToTheTitleAndEscapeRanksNothing) {
  Start(false);
  gameState.gameRecord.score = 999;
  // One frame before the game over would ask to leave by itself, so a ranking row could only come
  // from LeaveScene.
  At(PhaseGameOver, 239);
  LeaveScene();  // the Escape key's way out
  EXPECT_EQ(UsedRows(ranking.normal), 0);

  // Escape from the pause gives the title its full music volume back.
  settings.musicVolume = 0.8f;
  Start(false);
  EnterPause();
  // The pause halves the music volume, 0.8 to 0.4. Leaving without LeavePause must undo that, or
  // the title would play at half volume.
  EXPECT_FLOAT_EQ(music.volume.load(), 0.4f);
  LeaveScene();
  EXPECT_FLOAT_EQ(music.volume.load(), 0.8f);

  Start(false);
  At(PhaseGameOver, 240);
  UpdatePhase();
  ASSERT_NE(gameState.flags & GameFlagLeaveRequested, 0);
  // Set anew after the departures above, so that the check behind GameDraw starts from a known
  // scene.
  SceneCode = SceneGame;
  GameDraw();
  EXPECT_EQ(SceneCode, SceneGame) << "the scene changes after its draw, in the shell";
  ChangeScene();
  EXPECT_EQ(SceneCode, SceneTitle);
  EXPECT_NE(RunFlags & RunReturnedFromGame, 0u);
  // ChangeScene has brought up the title, and the fixture's TearDown takes down only the game.
  TitleTeardown();
}

TEST_F(GamePhaseTest, ScreenCopyStartsWhiteAndIsTakenBetweenTheEffectPasses) {
  for (bool copies : {true, false}) {
    SCOPED_TRACE(copies);
    settings.configFlags = copies ? 0u : static_cast<uint32_t>(FlagNoFrameBuffer);
    device.SetLogging(true);
    device.ClearLog();
    Start(false);
    // The texture exists in both rounds; the setting turns off the filling and the copying, not
    // the texture.
    ASSERT_NE(ScreenTexture, nullptr);
    bool whiteClear = false;
    for (const RecordedClear& c : device.Clears()) whiteClear |= c.color == 0x00FFFFFFu;
    EXPECT_EQ(whiteClear, copies);
    EXPECT_EQ(device.Copies().size(), copies ? 4u : 0u);  // the four quarters of the texture

    // Drops the clears and copies made while starting, so that what follows belongs to this one
    // draw.
    device.ClearLog();
    const int scenesBefore = device.BeginSceneCount();
    device.BeginScene();
    GameDraw();
    device.EndScene();
    ASSERT_FALSE(device.Clears().empty());
    EXPECT_EQ(device.Clears()[0].color, 0x00000080u);
    ASSERT_EQ(device.Copies().size(), copies ? 1u : 0u);
    if (copies) {
      const RecordedCopy& copy = device.Copies()[0];
      EXPECT_EQ(copy.target, ScreenTexture->texture);
      EXPECT_EQ(copy.source.right - copy.source.left, 640);
      EXPECT_EQ(copy.source.bottom - copy.source.top, 480);
    }
    // Taking the copy splits the frame: GameDraw begins a second scene after it, on top of the one
    // begun here. Without copies there is only the test's own.
    EXPECT_EQ(device.BeginSceneCount() - scenesBefore, copies ? 2 : 1);
    GameTeardown();
    EXPECT_EQ(ScreenTexture, nullptr);
  }
}

TEST_F(GamePhaseTest, EndlessLifeCarriesOverWithTheDayBonus) {
  struct Case {
    int32_t day, lifeBefore, lifeAfter;
  };
  // The bonus depends on the day and the sum stops at 3000: 500 + 2000 = 2500 on day 1, 100 + 400
  // = 500 on day 10, while 2500 on day 4 reaches the cap. An empty flower gets just the bonus,
  // 1500 on day 59 and 600 on day 60.
  const Case cases[] = {{1, 500, 2500}, {4, 2500, 3000}, {10, 100, 500}, {59, 0, 1500}, {60, 0, 600}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.day);
    Start(true, c.day);
    gameState.flowerLife = c.lifeBefore;
    At(PhaseDayIntro, 0);
    UpdatePhase();
    EXPECT_EQ(gameState.flowerLifeMax, 3000);
    EXPECT_EQ(gameState.flowerLife, c.lifeAfter);
    // The starting mark includes the bonus, since the end-of-day tally compares the remaining life
    // with it to tell an undamaged day.
    EXPECT_EQ(gameState.lifeAtDayStart, c.lifeAfter);
    GameTeardown();
  }
}

}  // namespace
}  // namespace nimbrel
