// The button and system settings screens and the save message on leaving them.
#include <gtest/gtest.h>

#include <cmath>
#include <unistd.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <string>

#include "sound/music.h"
#include "title_test_support.h"

namespace nimbrel {
namespace {

using testing::TitleTest;
using Map = std::array<uint8_t, GameActionCount>;

// Copies the stored map into a std::array so that EXPECT_EQ can compare and print it whole. It
// copies GameActionCount bytes, so it relies on settings.buttonMap holding one byte per action.
Map CurrentMap() {
  Map m;
  std::memcpy(m.data(), settings.buttonMap, m.size());
  return m;
}

class TitleSettingsTest : public TitleTest {
 protected:
  // Drops the sounds of the cursor moves, so a later Sounds() check hears only the key under test.
  // With n of 0 it still clears them.
  void Down(int n) {
    for (int i = 0; i < n; ++i) Tap(KeyDown);
    Sounds();
  }
};

TEST_F(TitleSettingsTest, AnyButtonOnAnActionRowAssignsItWithTheGroupSwap) {
  // Indexed by action: the first three entries (decide, cancel, demo skip) form one group and the
  // last four another. Slots 4 to 6 appear in both groups by default, so a swap looks for the
  // previous owner only within the row's own group. Putting slot 4 on Pause therefore hands
  // Pause's old 7 to Attack, while Decide keeps its 4.
  const Map defaults = {4, 5, 6, 4, 5, 6, 7};
  struct Case {
    const char* what;
    int row;
    int key;
    Map map;
  } cases[] = {
      {"Jump's button on Attack swaps the two", ActionAttack, 'X', {4, 5, 6, 5, 4, 6, 7}},
      {"Decide's button on Pause: Decide keeps it too", ActionPause, 'Z', {4, 5, 6, 7, 5, 6, 4}},
      {"Cancel's button on Decide assigns, never goes back", ActionDecide, 'X', {5, 4, 6, 4, 5, 6, 7}},
      {"a free button simply moves", ActionDemoSkip, 'E', {4, 5, 14, 4, 5, 6, 7}},
      {"button 16 is never captured", ActionCancel, '4', defaults},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetDefaultSettings(settings);
    StartAt(ScreenButtonSettings);
    // Rows stand in action order, so the action's index is also the number of steps down from row
    // 0.
    Down(c.row);
    Tap(c.key);
    EXPECT_EQ(CurrentMap(), c.map);
    EXPECT_EQ(menuState.currentScreen, ScreenButtonSettings);
    // An ignored button leaves the map at its defaults and must also be silent.
    EXPECT_EQ(Sounds(), c.map == defaults ? "" : "1");
    // Each icon shows its slot's cell of the common image, drawn at 20x20.
    const int s = c.map[c.row];
    const MenuWidget& icon = menuWidgets[button_widgets::Icon(c.row)];
    // Cells are 24 pixels wide and counted from slot 4: slot 5 gives x 24 in the upper row, and
    // slot 14 gives x 240 in the lower one.
    EXPECT_EQ(icon.source[0], 24 * (s - 4));
    EXPECT_EQ(icon.source[1], s < 14 ? 0 : 24);
    EXPECT_EQ(icon.width, 20);
    EXPECT_EQ(icon.height, 20);
    TitleTeardown();
  }
}

// Cancel is an ordinary assignable button on the action rows, but here it leaves the screen and
// the map stays as edited. Button 16 is ignored on this row as well.
TEST_F(TitleSettingsTest, ResetRowResetsOnAnyButtonButCancelWhichGoesBack) {
  struct Case {
    int key;
    bool reset;
    int32_t screen;
    const char* sound;
  } cases[] = {
      {'C', true, ScreenButtonSettings, "1"},
      {'Z', true, ScreenButtonSettings, "1"},
      {'X', false, ScreenMainMenu, "2"},
      {'4', false, ScreenButtonSettings, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    SetDefaultSettings(settings);
    // Values that differ from the defaults, so that a reset can be told from a key that did
    // nothing.
    settings.buttonMap[ActionAttack] = 9;
    settings.buttonMap[ActionBomber] = 4;
    StartAt(ScreenButtonSettings);
    // The seven action rows are 0 to 6, which puts reset on row 7 and "back" on row 8.
    Down(7);
    Tap(c.key);
    EXPECT_EQ(settings.buttonMap[ActionAttack], c.reset ? 4 : 9);
    EXPECT_EQ(menuState.currentScreen, c.screen);
    EXPECT_EQ(Sounds(), c.sound);
    TitleTeardown();
  }
}

TEST_F(TitleSettingsTest, ButtonCursorWrapsAndMovesThePulse) {
  StartAt(ScreenButtonSettings);
  Tap(KeyUp);  // 0 wraps to "back"
  EXPECT_EQ(menuState.cursor, 8);
  EXPECT_EQ(Text(shared_widgets::kHelpLine), Sjis("コンフィグメニューに戻ります。"));
  EXPECT_TRUE(menuWidgets[button_widgets::kBack].flags & WidgetPingPong);
  EXPECT_FALSE(menuWidgets[button_widgets::Label(0)].flags & WidgetPingPong);
  Frame({KeyUp, KeyDown});  // both apply: back where it was, two sounds, no colour change
  // In the main menu up wins when both keys go down together; here the two steps cancel out, even
  // across the wrap between rows 8 and 0.
  EXPECT_EQ(menuState.cursor, 8);
  EXPECT_EQ(Sounds(), "0");
  Frame();
  Frame({'Z'});
  EXPECT_EQ(menuState.currentScreen, ScreenMainMenu);
}

TEST_F(TitleSettingsTest, SystemValuesStepWrapAndShow) {
  // Difficulty moves between 2 and 3 only: right from 3 wraps to 2, and left from 2 wraps to 3.
  struct Step {
    int key;
    int32_t difficulty;
    const char* shown;
  } steps[] = {
      {KeyRight, 3, "はげしい"},
      {KeyRight, 2, "ふつう"},
      {KeyLeft, 3, "はげしい"},
  };
  StartAt(ScreenSystemSettings);
  ASSERT_EQ(settings.difficulty, 2);
  for (const Step& s : steps) {
    Tap(s.key);
    EXPECT_EQ(settings.difficulty, s.difficulty);
    EXPECT_EQ(Text(system_widgets::Value(0)), Sjis(s.shown));
    EXPECT_EQ(Sounds(), "0");
  }
  // The video mode wraps over all six.
  Down(1);
  // The default mode is 5, the last one, so one step right wraps to 0 and one step left returns to
  // full screen.
  Tap(KeyRight);
  EXPECT_EQ(settings.windowSize, 0);
  EXPECT_EQ(Text(system_widgets::Value(1)), Sjis("ウィンドウ 640x480"));
  Tap(KeyLeft);
  EXPECT_EQ(Text(system_widgets::Value(1)), Sjis("フルスクリーン"));
  // Frame skip shows its bit, the frame buffer the inverse of its bit.
  Down(1);
  Tap(KeyLeft);
  EXPECT_EQ(settings.configFlags, uint32_t{FlagFrameSkip});
  EXPECT_EQ(Text(system_widgets::Value(2)), "ON");
  Down(1);
  EXPECT_EQ(Text(system_widgets::Value(3)), "ON");
  Tap(KeyRight);
  // The second switch must leave the frame skip bit set earlier untouched. ON for the frame buffer
  // means that its "no" bit is clear.
  EXPECT_EQ(settings.configFlags, uint32_t{FlagFrameSkip | FlagNoFrameBuffer});
  EXPECT_EQ(Text(system_widgets::Value(3)), "OFF");
}

TEST_F(TitleSettingsTest, VolumesWrapAtTheEndsAndApplyAtOnce) {
  StartAt(ScreenSystemSettings);
  Down(4);
  EXPECT_EQ(Text(system_widgets::Value(4)), "100%");
  EXPECT_EQ(menuWidgets[system_widgets::kMusicBar].width, 150);
  // Right from 100% wraps to 0, and left from 0 wraps back to exactly 1.0.
  Tap(KeyRight);
  EXPECT_EQ(settings.musicVolume, 0.0f);
  EXPECT_EQ(Text(system_widgets::Value(4)), "  0%");
  EXPECT_EQ(menuWidgets[system_widgets::kMusicBar].width, 0);
  EXPECT_EQ(music.volume.load(), 0.0f);
  EXPECT_EQ(Sounds(), "0");
  Tap(KeyLeft);
  EXPECT_EQ(settings.musicVolume, 1.0f);
  Down(1);
  Tap(KeyLeft);
  EXPECT_FLOAT_EQ(settings.effectVolume, 0.99f);
  EXPECT_EQ(Text(system_widgets::Value(5)), " 99%");
  // The full bar is 150 wide and the width is cut to a whole pixel: 0.99 * 150 = 148.5 gives 148.
  EXPECT_EQ(menuWidgets[system_widgets::kEffectBar].width, 148);
  EXPECT_FLOAT_EQ(sound.effectVolume, 0.99f);
}

// Volumes from a damaged record show as the sound uses them, within 0-100%
// and the panel; a step starts from that value.
TEST_F(TitleSettingsTest, UnusableStoredVolumesShowAsUsed) {
  const struct {
    float stored;
    const char* shown;
    int width;
  } cases[] = {{NAN, "  0%", 0}, {7.5f, "100%", 150}, {-0.5f, "  0%", 0}, {INFINITY, "100%", 150}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    settings.musicVolume = c.stored;
    StartAt(ScreenSystemSettings);
    EXPECT_EQ(Text(system_widgets::Value(4)), c.shown);
    EXPECT_EQ(menuWidgets[system_widgets::kMusicBar].width, c.width);
  }
  settings.musicVolume = NAN;
  StartAt(ScreenSystemSettings);
  Down(4);
  // The step starts from the 0 that is shown, giving 0.01; adding to the stored NaN would only
  // give NaN again.
  Tap(KeyRight);
  EXPECT_FLOAT_EQ(settings.musicVolume, 0.01f);
  EXPECT_EQ(Text(system_widgets::Value(4)), "  1%");
}

TEST_F(TitleSettingsTest, SystemResetRestoresDisplayAndVolumesOnly) {
  // The debug overlay bit and the difficulty are set as well, to prove that the reset clears just
  // the two display bits and leaves other settings alone.
  settings.configFlags = FlagDebugOverlay | FlagFrameSkip | FlagNoFrameBuffer;
  settings.windowSize = 2;
  settings.musicVolume = 0.5f;
  settings.effectVolume = 0.25f;
  settings.difficulty = 3;
  StartAt(ScreenSystemSettings);
  Down(6);
  Frame({'Z'});
  EXPECT_EQ(settings.configFlags, uint32_t{FlagDebugOverlay});
  EXPECT_EQ(settings.windowSize, 5);
  EXPECT_EQ(settings.musicVolume, 1.0f);
  EXPECT_EQ(settings.effectVolume, 1.0f);
  EXPECT_EQ(sound.effectVolume, 1.0f);
  EXPECT_EQ(settings.difficulty, 3);
  EXPECT_EQ(Text(system_widgets::Value(5)), "100%");
  EXPECT_EQ(Sounds(), "1");
  EXPECT_EQ(menuState.currentScreen, ScreenSystemSettings);
}

TEST_F(TitleSettingsTest, LeavingWritesTheFileAndShowsWhetherItWasSaved) {
  struct Case {
    int32_t screen;
    bool writable;
  } cases[] = {
      {ScreenSystemSettings, true},
      {ScreenButtonSettings, true},
      {ScreenSystemSettings, false},
      {ScreenButtonSettings, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.screen) + (c.writable ? " writable" : " read-only"));
    // The previous case may have left a file or, under root, a folder here; remove_all takes
    // either.
    std::filesystem::remove_all("DATA/config.dat");
    SetDefaultSettings(settings);
    StartAt(c.screen);
    if (!c.writable) {
      // Permission bits do not bind root, so a folder in the file's place makes
      // sure the write fails there too.
      if (geteuid() == 0) std::filesystem::create_directory("DATA/config.dat");
      // Without write permission on the folder, no file can be created in it.
      std::filesystem::permissions("DATA", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    }
    if (c.screen == ScreenSystemSettings) Tap(KeyRight);  // difficulty 3, in memory
    // On an action row Cancel would be assigned instead of leaving; up from row 0 wraps to "back".
    if (c.screen == ScreenButtonSettings) Tap(KeyUp);     // to "back", where Cancel leaves
    Tap('X');
    // Restored before the checks, since the next case has to delete and write in this folder
    // again.
    std::filesystem::permissions("DATA", std::filesystem::perms::owner_all);

    EXPECT_EQ(menuState.currentScreen, ScreenMainMenu);
    const MenuWidget& message = menuWidgets[shared_widgets::kSaveMessage];
    EXPECT_TRUE(Active(shared_widgets::kSaveMessage));
    EXPECT_EQ(Text(shared_widgets::kSaveMessage), Sjis(c.writable ? "セーブしました" : "セーブに失敗しました"));
    // The failure text is longer, so it starts further left. It is red, the success text green.
    EXPECT_EQ(X(shared_widgets::kSaveMessage), c.writable ? 500.0f : 420.0f);
    EXPECT_EQ(message.colorTarget[0], c.writable ? 0.0f : 255.0f);
    EXPECT_EQ(message.colorTarget[1], c.writable ? 255.0f : 0.0f);
    if (c.writable) {
      const std::string bytes = ReadFile("DATA/config.dat");
      // An ASSERT, because the memcmp below would read past the end of a shorter file.
      ASSERT_EQ(bytes.size(), sizeof(Settings));
      EXPECT_EQ(std::memcmp(bytes.data(), &settings, sizeof(Settings)), 0);
    } else {
      // Not exists(), as under root the folder put in the file's place is still there.
      EXPECT_FALSE(std::filesystem::is_regular_file("DATA/config.dat"));
    }
    EXPECT_EQ(settings.difficulty, c.screen == ScreenSystemSettings ? 3 : 2);  // kept in memory either way

    // It waits 90 frames, slides off the bottom and goes.
    Frames(89);
    // Still at its resting height here; the next 32 frames cover the rest of the wait and the
    // slide.
    EXPECT_EQ(Y(shared_widgets::kSaveMessage), 455.0f);
    Frames(32);
    EXPECT_FALSE(Active(shared_widgets::kSaveMessage));
    TitleTeardown();
  }
}

}  // namespace
}  // namespace nimbrel
