// The title screens in both interface languages: Japanese texts where they always
// were, English ones placed to read well in the same panels.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "files/options.h"
#include "render/font.h"
#include "title_test_support.h"

namespace nimbrel {
namespace {

using testing::TitleTest;

class TitleLanguageTest : public TitleTest {
 protected:
  void TearDown() override {
    options.language = Language::Japanese;
    TitleTest::TearDown();
  }
  static int Width(int widget) { return MeasureText(Tx(static_cast<TextId>(menuWidgets[widget].textId)).c_str(), 1.0f); }
};

TEST_F(TitleLanguageTest, MenuItemsStayInPlaceInJapaneseAndKeepTheirCentreInEnglish) {
  const float japaneseX[6] = {408, 376, 400, 392, 400, 408};
  const char* english[6] = {"Start", "Endless", "Ranking", "System Settings", "Button Settings", "Quit"};
  for (Language language : {Language::Japanese, Language::English}) {
    SCOPED_TRACE(LanguageName(language));
    options.language = language;
    StartAt(ScreenMainMenu);
    for (int i = 0; i < 6; ++i) {
      const int w = main_menu_widgets::kFirstItem + i;
      if (language == Language::Japanese) {
        EXPECT_EQ(X(w), japaneseX[i]);
      } else {
        EXPECT_EQ(Text(w), english[i]);
        EXPECT_NEAR(X(w) + Width(w) / 2.0f, 440.0f, 5.0f);  // the Japanese items' centre
      }
    }
    TitleTeardown();
  }
}

TEST_F(TitleLanguageTest, TheStartDayChoiceReadsInItsLanguagesOrderInsideItsPanel) {
  settings.maxEndlessDay = 20;
  for (Language language : {Language::Japanese, Language::English}) {
    SCOPED_TRACE(LanguageName(language));
    options.language = language;
    StartAt(ScreenMainMenu);
    Tap(KeyDown);
    Frame({'Z'});
    ASSERT_EQ(menuState.currentScreen, ScreenStartDay);
    const float day = X(start_day_widgets::kDay), label = X(start_day_widgets::kLabel);
    if (language == Language::Japanese) {
      EXPECT_EQ(day, 240.0f);
      EXPECT_EQ(label, 256.0f);
    } else {
      // "Start on day 01": the words, a space, the day, all inside the 220..420 panel.
      EXPECT_EQ(day, label + static_cast<float>(Width(start_day_widgets::kLabel) + NarrowAdvance(1.0f)));
      EXPECT_GE(label, 220.0f);
      EXPECT_LE(day + 2 * NarrowAdvance(1.0f), 420.0f);
    }
    EXPECT_EQ(X(start_day_widgets::kArrowUp), day + 4);  // the arrows over the day
    EXPECT_EQ(X(start_day_widgets::kArrowDown), day + 4);
    TitleTeardown();
  }
}

TEST_F(TitleLanguageTest, EveryWordOnAScreenFollowsASwitchOfLanguageAtOnce) {
  // Texts of numbers and of ON/OFF read the same in every language: the version,
  // the frame skip and frame buffer switches and the two volumes.
  const std::set<int> sameInEveryLanguage = {shared_widgets::kVersionText, system_widgets::Value(2),
                                             system_widgets::Value(3), system_widgets::Value(4),
                                             system_widgets::Value(5)};
  for (int32_t screen : {ScreenMainMenu, ScreenSystemSettings, ScreenButtonSettings}) {
    SCOPED_TRACE(screen);
    StartAt(screen);
    RunTo(60);
    for (int w = 0; w < kMenuWidgetCount; ++w) {
      if (!Active(w) || !(menuWidgets[w].flags & WidgetHasText) || Text(w).empty()) continue;
      if (sameInEveryLanguage.count(w)) continue;
      EXPECT_GE(menuWidgets[w].textId, 0) << "widget " << w << " keeps its words: " << Cp932ToUtf8(Text(w));
    }
    TitleTeardown();
  }
}

}  // namespace
}  // namespace nimbrel
