// The screens on the way into a game: splash, main menu, the config step, the
// start-day choice, and the hand-over to a game or to quitting.
#include <gtest/gtest.h>

#include <string>

#include "title_test_support.h"

namespace nimbrel {
namespace {

using testing::TitleTest;

TEST_F(TitleTest, DecideInTheSplashSkipsFromFrameTenAndAHeldKeyDoesNotActAgain) {
  StartAt(ScreenSplash);
  RunTo(9);
  Frame({'Z'});  // sceneFrame 9: the gate is still closed
  Frame();
  EXPECT_EQ(menuState.currentScreen, ScreenSplash);
  Frame({'Z'});  // sceneFrame 11
  EXPECT_EQ(menuState.currentScreen, ScreenTitle);
  // Still held when the title starts taking input: nothing happens.
  Frames(40, {'Z'});
  EXPECT_EQ(menuState.currentScreen, ScreenTitle);
  Frame();
  Frame({'Z'});
  EXPECT_EQ(menuState.currentScreen, ScreenMainMenu);
}

TEST_F(TitleTest, TheSplashHandsOverByItselfAtFrame180) {
  StartAt(ScreenSplash);
  RunTo(180);
  EXPECT_EQ(menuState.currentScreen, ScreenSplash);
  Frame();
  EXPECT_EQ(menuState.currentScreen, ScreenTitle);
  EXPECT_EQ(Sounds(), "");
}

TEST_F(TitleTest, EndlessStartsAtOnceOrOffersTheDaysReached) {
  struct Case {
    int32_t maxEndlessDay;
    bool choice;
  } cases[] = {{3, false}, {4, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.maxEndlessDay);
    settings.maxEndlessDay = c.maxEndlessDay;
    StartAt(ScreenMainMenu);
    Tap(KeyDown);
    Frame({'Z'});
    EXPECT_EQ(Sounds(), "01");
    if (!c.choice) {
      EXPECT_EQ(menuState.currentScreen, ScreenMainMenu);
      EXPECT_TRUE(menuState.flags & MenuLeaving);
      EXPECT_TRUE(menuState.flags & MenuStartGame);
      EXPECT_TRUE(RunFlags & RunEndless);
      EXPECT_EQ(menuState.valueA, 0);
    } else {
      EXPECT_EQ(menuState.currentScreen, ScreenStartDay);
      EXPECT_FALSE(menuState.flags & MenuLeaving);
      EXPECT_EQ(Text(start_day_widgets::kDay), "01");
      Frame();
      Tap(KeyRight);  // the highest day offered
      EXPECT_EQ(Text(start_day_widgets::kDay), "05");
      EXPECT_EQ(menuState.valueA, 4);
      Sounds();
      Tap(KeyUp);  // no further day: clamped, silent
      EXPECT_EQ(menuState.valueA, 4);
      EXPECT_EQ(Sounds(), "");
      Tap(KeyLeft);
      EXPECT_EQ(Text(start_day_widgets::kDay), "01");
    }
    TitleTeardown();
    RunFlags = 0;
  }
}

TEST_F(TitleTest, StartDayStepsByFiveWithinTheDaysReached) {
  settings.maxEndlessDay = 23;
  StartAt(ScreenMainMenu);
  Tap(KeyDown);
  Tap('Z');
  ASSERT_EQ(menuState.currentScreen, ScreenStartDay);
  Sounds();
  struct Step {
    int key;
    int32_t day;
    const char* shown;
    const char* sound;
  } steps[] = {
      {KeyUp, 5, "05", "0"},    {KeyUp, 10, "10", "0"},  {KeyRight, 20, "20", "0"}, {KeyUp, 20, "20", ""},
      {KeyDown, 15, "15", "0"}, {KeyLeft, 1, "01", "0"}, {KeyDown, 1, "01", ""},    {KeyRight, 20, "20", "0"},
  };
  for (const Step& s : steps) {
    Tap(s.key);
    EXPECT_EQ(menuState.valueA + 1, s.day) << "key " << s.key;
    EXPECT_EQ(Text(start_day_widgets::kDay), s.shown);
    EXPECT_EQ(Sounds(), s.sound) << "key " << s.key << " to day " << s.day;
  }
  // Decide starts an endless game at the day shown; Cancel would have gone back.
  Frame({'Z'});
  EXPECT_TRUE(menuState.flags & MenuStartGame);
  EXPECT_TRUE(RunFlags & RunEndless);
  EXPECT_EQ(menuState.valueA, 19);
}

// A record claiming days the game does not have (a corrupt or edited config.dat)
// offers no more than day 95, the last multiple of five up to day 99.
TEST_F(TitleTest, StartDayOffersOnlyDaysTheGameHas) {
  for (int32_t claimed : {98, 99, 1000, INT32_MAX}) {
    SCOPED_TRACE(claimed);
    settings.maxEndlessDay = claimed;
    StartAt(ScreenMainMenu);
    Tap(KeyDown);
    Tap('Z');
    ASSERT_EQ(menuState.currentScreen, ScreenStartDay);
    Tap(KeyRight);
    EXPECT_EQ(menuState.valueA + 1, 95);
    for (int i = 0; i < 30; ++i) Tap(KeyUp);
    EXPECT_EQ(menuState.valueA + 1, 95);
    EXPECT_EQ(Text(start_day_widgets::kDay), "95");
  }
}

TEST_F(TitleTest, CancelFromTheStartDayChoiceReturnsToTheMenuStillOnScreen) {
  settings.maxEndlessDay = 9;
  StartAt(ScreenMainMenu);
  Tap(KeyDown);
  Tap('Z');
  Tap('X');
  EXPECT_EQ(menuState.currentScreen, ScreenMainMenu);
  EXPECT_EQ(menuState.cursor, 1);
  EXPECT_EQ(Text(shared_widgets::kHelpLine), Sjis("エンドレスモードでゲームを始めます。"));
  EXPECT_TRUE(menuWidgets[start_day_widgets::kPanel].flags & WidgetClosing);
  EXPECT_FALSE(menuWidgets[main_menu_widgets::kPanel].flags & WidgetClosing);
}

TEST_F(TitleTest, TheConfigStepLeadsOnOnlyWhileDecideIsStillDown) {
  struct Case {
    int item;
    int heldFrames;
    int32_t screen;
  } cases[] = {
      {3, 1, ScreenMainMenu},
      {4, 1, ScreenMainMenu},
      {3, 2, ScreenSystemSettings},
      {4, 2, ScreenButtonSettings},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    StartAt(ScreenMainMenu);
    for (int i = 0; i < c.item; ++i) Tap(KeyDown);
    Frames(c.heldFrames, {'Z'});
    Frame();
    EXPECT_EQ(menuState.currentScreen, c.screen);
    // Back in the menu, the config panel is on its way out instead of covering it.
    EXPECT_EQ((menuWidgets[config_widgets::kPanel].flags & WidgetClosing) != 0, c.screen == ScreenMainMenu);
    TitleTeardown();
  }
}

TEST_F(TitleTest, AfterAStartTheMenuIgnoresInputAndTheGameStarts31FramesLater) {
  StartAt(ScreenMainMenu);
  RunTo(10);
  Frame({'Z'});
  EXPECT_EQ(Sounds(), "1");
  EXPECT_FALSE(RunFlags & RunEndless);
  EXPECT_EQ(screenFade.targetAlpha, 255.0f);  // a white veil
  EXPECT_EQ(screenFade.red, 255);
  for (int update = 1; update <= 30; ++update) {
    Frame({update % 2 ? int{'X'} : int{KeyDown}});
    ASSERT_EQ(SceneCode, SceneTitle) << "update " << update;
  }
  EXPECT_EQ(menuState.cursor, 0);
  EXPECT_EQ(menuState.currentScreen, ScreenMainMenu);
  EXPECT_EQ(Sounds(), "");
  Frame();
  EXPECT_EQ(SceneCode, SceneGame);
}

TEST_F(TitleTest, QuitFromTheMenuLeavesAfter31FramesUnderABlackVeil) {
  StartAt(ScreenMainMenu);
  Tap(KeyUp);  // wraps to the last item
  EXPECT_EQ(menuState.cursor, 5);
  Frame({'Z'});
  EXPECT_TRUE(menuState.flags & MenuQuitting);
  EXPECT_EQ(screenFade.red, 0);
  Frames(30);
  EXPECT_EQ(SceneCode, SceneTitle);
  Frame();
  EXPECT_EQ(SceneCode, SceneQuit);
}

TEST_F(TitleTest, CancelInTheMenuGoesBackToTheTitleAndTheCursorWraps) {
  StartAt(ScreenMainMenu);
  Tap(KeyUp);
  EXPECT_EQ(menuState.cursor, 5);
  EXPECT_EQ(Y(main_menu_widgets::kCursorBar), 258.0f + 28 * 5);  // the cursor bar follows
  Tap(KeyDown);
  EXPECT_EQ(menuState.cursor, 0);
  Frame({KeyUp, KeyDown});  // up wins
  EXPECT_EQ(menuState.cursor, 5);
  Frame();
  Sounds();
  Frame({'X'});
  EXPECT_EQ(Sounds(), "2");
  EXPECT_EQ(menuState.currentScreen, ScreenTitle);
  EXPECT_TRUE(menuWidgets[shared_widgets::kHelpBar].flags & WidgetClosing);  // the help bar goes with the menu
}

}  // namespace
}  // namespace nimbrel
