// The options screen: how it is reached without touching the main menu's rows,
// what its rows change (the device's present settings at once), and that leaving
// it writes options.txt and leaves config.dat alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "files/options.h"
#include "title_test_support.h"

namespace nimbrel {
namespace {

using testing::TitleTest;

class TitleOptionsTest : public TitleTest {
 protected:
  void SetUp() override {
    TitleTest::SetUp();
    options = Options{};
  }
  // Main menu, cursor to the system settings row, then `key` on it.
  void OpenWith(int key) {
    WalkTo(ScreenMainMenu);
    for (int i = 0; i < 3; ++i) Tap(KeyDown);
    Tap(key);
    RunTo(1);
    Frame();
    Sounds();
  }
  void Down(int n) {
    for (int i = 0; i < n; ++i) Tap(KeyDown);
  }
};

TEST_F(TitleOptionsTest, LeftOrRightOnTheSystemSettingsRowOpensTheOptions) {
  for (int key : {KeyRight, KeyLeft}) {
    OpenWith(key);
    EXPECT_EQ(menuState.currentScreen, ScreenOptions);
    EXPECT_EQ(Text(options_widgets::Label(0)), Sjis("言語"));
    EXPECT_EQ(Text(options_widgets::Value(0)), Sjis("日本語"));
  }
  // Left and right elsewhere in the menu still do nothing.
  WalkTo(ScreenMainMenu);
  Tap(KeyRight);
  RunTo(20);
  EXPECT_EQ(menuState.currentScreen, ScreenMainMenu);
  EXPECT_EQ(menuState.cursor, 0);
}

TEST_F(TitleOptionsTest, TheLanguageRowSwitchesTheScreensOwnTextsAtOnce) {
  OpenWith(KeyRight);
  EXPECT_EQ(Text(options_widgets::kHeading), Sjis("- オプション -"));
  Tap(KeyRight);  // the language row: English
  RunTo(1);
  EXPECT_EQ(options.language, Language::English);
  EXPECT_EQ(Text(options_widgets::kHeading), Sjis("- Options -"));
  EXPECT_EQ(Text(options_widgets::Label(0)), Sjis("Language"));
  EXPECT_EQ(Text(options_widgets::Label(1)), Sjis("Scaling"));
  EXPECT_EQ(Text(options_widgets::Value(1)), Sjis("Smooth"));
  EXPECT_EQ(Text(shared_widgets::kHelpLine), Sjis("The language of every screen."));
  Tap(KeyLeft);  // and back
  RunTo(1);
  EXPECT_EQ(Text(options_widgets::Label(0)), Sjis("言語"));
  EXPECT_EQ(Text(options_widgets::Value(1)), Sjis("なめらか"));
}

TEST_F(TitleOptionsTest, RowsChangeTheOptionsAndTheDeviceAtOnce) {
  OpenWith(KeyRight);
  struct Case {
    const char* what;
    int row;
    int key;
    int taps;
    const char* shown;
  } cases[] = {
      {"filter: smooth, sharp, integer", 1, KeyRight, 2, "整数倍"},
      {"the filter wraps", 1, KeyRight, 1, "なめらか"},
      {"vsync off", 2, KeyLeft, 1, "OFF"},
      {"internal resolution 4x, left wraps from 1x", 3, KeyLeft, 1, "2560x1920"},
      {"auto-pause off", 4, KeyRight, 1, "OFF"},
      {"rumble off", 5, KeyRight, 1, "OFF"},
      {"language", 0, KeyRight, 1, "English"},
  };
  int row = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Down(c.row - row);
    if (c.row < row) {
      for (int i = c.row; i < row; ++i) Tap(KeyUp);
    }
    row = c.row;
    for (int i = 0; i < c.taps; ++i) Tap(c.key);
    EXPECT_EQ(Text(options_widgets::Value(c.row)), Sjis(c.shown));
  }
  EXPECT_EQ(options.scaleFilter, ScaleFilter::Smooth);
  EXPECT_FALSE(options.vsync);
  EXPECT_EQ(options.internalScale, 4);
  EXPECT_FALSE(options.autoPause);
  EXPECT_FALSE(options.rumble);
  EXPECT_EQ(options.language, Language::English);
  EXPECT_TRUE(options.languageChosen);
  const gfx::PresentSettings shown = device_.GetPresentSettings();
  EXPECT_EQ(shown.filter, gfx::PresentFilter::Smooth);
  EXPECT_FALSE(shown.vsync);
  EXPECT_EQ(shown.internalScale, 4);

  // The reset row brings back the defaults but the language.
  Down(6);
  Tap('Z');
  EXPECT_TRUE(options.vsync);
  EXPECT_EQ(options.internalScale, 1);
  EXPECT_EQ(options.language, Language::English);
  EXPECT_EQ(device_.GetPresentSettings().internalScale, 1);
}

TEST_F(TitleOptionsTest, LeavingSavesTheOptionsFileAndNotTheSettings) {
  OpenWith(KeyRight);
  Down(2);
  Tap(KeyRight);  // vsync off
  Tap('X');
  EXPECT_EQ(menuState.currentScreen, ScreenMainMenu);
  const std::string text = ReadFile(OptionsPath);
  EXPECT_NE(text.find("vsync = off"), std::string::npos) << text;
  EXPECT_FALSE(std::filesystem::exists("DATA/config.dat"));
  EXPECT_EQ(Text(shared_widgets::kSaveMessage), Sjis("セーブしました"));

  // A file that cannot be replaced (a folder stands in its place): the message
  // says so.
  std::filesystem::remove(OptionsPath);
  std::filesystem::create_directories(std::filesystem::path(OptionsPath) / "x");
  OpenWith(KeyRight);
  Tap('X');
  EXPECT_EQ(Text(shared_widgets::kSaveMessage), Sjis("セーブに失敗しました"));
}

}  // namespace
}  // namespace nimbrel
