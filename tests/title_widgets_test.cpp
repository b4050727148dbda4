// Menu widgets: the colour pulse, animations and closing rules, how a widget is
// drawn, and the screen machine's change step.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/math.h"
#include "render/font.h"
#include "render/texture.h"
#include "title_test_support.h"

namespace nimbrel {
namespace {

using testing::TitleTest;

// Any two slots: these tests drive the widget table itself, with no screen open.
constexpr int kWidget = 5;
constexpr int kOtherWidget = 6;

uint32_t Color(const MenuWidget& w) { return PackColorF(w.color[0], w.color[1], w.color[2], w.color[3]); }

class TitleWidgetTest : public TitleTest {
 protected:
  void SetUp() override {
    TitleTest::SetUp();
    ClearWidgets();
  }
};

TEST_F(TitleWidgetTest, PulseHoldsEachEndForTwoFrames) {
  WidgetCreate(kWidget, 0, 0);
  WidgetColorFade(kWidget, MenuWhite, HighlightColor, 20, true);
  std::vector<uint32_t> seen;  // the colour after each update, from frame 0
  for (int frame = 0; frame <= 62; ++frame) {
    UpdateWidgets();
    seen.push_back(Color(menuWidgets[kWidget]));
  }
  struct Case {
    int frame;
    uint32_t color;
    bool equal;
  } cases[] = {
      {0, MenuWhite, true},       {1, MenuWhite, false},      {19, HighlightColor, false},
      {20, HighlightColor, true}, {21, HighlightColor, true}, {22, HighlightColor, false},
      {40, MenuWhite, false},     {41, MenuWhite, true},      {42, MenuWhite, true},
      {43, MenuWhite, false},     {62, HighlightColor, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(seen[c.frame] == c.color, c.equal) << "frame " << c.frame << std::hex << " colour " << seen[c.frame];
  }
}

TEST_F(TitleWidgetTest, OneWayFadeEndsOnItsTargetAndMovesWaitForTheirDelay) {
  WidgetCreate(kWidget, 10, 20);
  WidgetColorFade(kWidget, PackColor(0, 0, 0, 0), PackColor(0, 0, 0, 128), 30, false);
  WidgetMoveTo(kWidget, 50, 20, 2, 4, 0);
  std::vector<float> xs;
  for (int i = 0; i < 40; ++i) {
    UpdateWidgets();
    xs.push_back(X(kWidget));
  }
  EXPECT_EQ(Color(menuWidgets[kWidget]), PackColor(0, 0, 0, 128));
  // Two frames of delay leave the position alone; four animated frames reach the target.
  EXPECT_EQ(xs[0], 10.0f);
  EXPECT_EQ(xs[1], 10.0f);
  EXPECT_GT(xs[2], 10.0f);
  EXPECT_LT(xs[4], 50.0f);
  EXPECT_EQ(xs[5], 50.0f);
  EXPECT_EQ(menuWidgets[kWidget].move.running, 0);
}

TEST_F(TitleWidgetTest, ClosingWidgetsGoByLifetimeMoveEndOrNegativeScale) {
  struct Case {
    const char* what;
    std::function<void()> setup;
    int lastActive;  // the last update after which it is still active; -1 stays
  } cases[] = {
      {"faded out without a move stays, invisible", [] { WidgetFadeOut(kWidget, 10); }, -1},
      {"faded out goes when its move ends",
       [] {
         WidgetMoveTo(kWidget, 0, 100, 0, 5, -5);
         WidgetFadeOut(kWidget, 30);
       },
       5},
      {"a lifetime counts down", [] { WidgetClose(kWidget, 3); }, 2},
      {"scale below zero",
       [] {
         WidgetScale(kWidget, 1, 1, -1, 1, 0, 2, 0);
         WidgetClose(kWidget, -1);
       },
       1},
  };
  for (const Case& c : cases) {
    WidgetCreate(kWidget, 0, 0);
    c.setup();
    int last = 0;
    for (int update = 1; update <= 60; ++update) {
      UpdateWidgets();
      if (Active(kWidget)) last = update;
    }
    EXPECT_EQ(c.lastActive < 0 ? 60 : c.lastActive, last) << c.what;
  }
  // The fade-out ended at alpha 0 exactly, which does not count as below 0.
  WidgetCreate(kOtherWidget, 0, 0);
  WidgetFadeOut(kOtherWidget, 10);
  for (int i = 0; i < 20; ++i) UpdateWidgets();
  EXPECT_TRUE(Active(kOtherWidget));
  EXPECT_EQ(menuWidgets[kOtherWidget].color[3], 0.0f);
}

TEST_F(TitleWidgetTest, TextIsCutAndTypesItselfOutAtItsSpeed) {
  WidgetCreate(kWidget, 0, 0);
  WidgetSetText(kWidget, 1.2f, std::string(300, 'a'));
  EXPECT_EQ(Text(kWidget).size(), 255u);
  EXPECT_EQ(menuWidgets[kWidget].reveal, 0.0f);
  UpdateWidgets();
  UpdateWidgets();
  EXPECT_FLOAT_EQ(menuWidgets[kWidget].reveal, 2.4f);
  WidgetSetText(kWidget, 0.0f, "b");
  EXPECT_EQ(Text(kWidget), "b");
  EXPECT_EQ(menuWidgets[kWidget].reveal, 65535.0f);
}

class TitleWidgetDrawTest : public TitleWidgetTest {
 protected:
  void SetUp() override {
    TitleWidgetTest::SetUp();
    device_.SetLogging(true);
  }
  std::vector<RecordedDraw> Draw() {
    device_.ClearLog();
    DrawWidgets();
    return device_.Draws();
  }
};

TEST_F(TitleWidgetDrawTest, AnchorsPlaceTheScaledRectangle) {
  // 41x21 at (100, 100): halves of the size are whole pixels (20 and 10).
  const int expected[9][2] = {{100, 100}, {80, 100}, {59, 100}, {100, 90}, {80, 90},
                              {59, 90},   {100, 79}, {80, 79},  {59, 79}};
  for (int anchor = 0; anchor < 9; ++anchor) {
    WidgetCreate(kWidget, 100, 100);
    WidgetSetSize(kWidget, 41, 21);
    WidgetSetAnchor(kWidget, anchor);
    auto draws = Draw();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].texture, 0u);
    EXPECT_EQ(draws[0].vertices2D[0].x, static_cast<float>(expected[anchor][0])) << "anchor " << anchor;
    EXPECT_EQ(draws[0].vertices2D[0].y, static_cast<float>(expected[anchor][1])) << "anchor " << anchor;
  }
  // Scale shrinks the rectangle about its anchor; the colour is the widget's.
  WidgetCreate(kWidget, 100, 100);
  WidgetSetSize(kWidget, 40, 20);
  menuWidgets[kWidget].scale.current = {1.5f, 0.5f, 0.0f};
  WidgetColorFade(kWidget, PackColor(1, 2, 3, 4), PackColor(1, 2, 3, 4), 1, false);
  auto draws = Draw();
  ASSERT_EQ(draws.size(), 1u);
  const auto& v = draws[0].vertices2D;
  EXPECT_EQ(v[0].x, 70.0f);
  EXPECT_EQ(v[0].y, 95.0f);
  EXPECT_EQ(v[3].x - v[0].x, 60.0f);
  EXPECT_EQ(v[3].y - v[0].y, 10.0f);
  EXPECT_EQ(v[0].color, PackColor(1, 2, 3, 4));
}

TEST_F(TitleWidgetDrawTest, OnlyTextDrawsNoRectangleAndAnImageDrawsItsSourceOrNothing) {
  // A stand-in glyph sheet, so text draws as textured glyph quads.
  Texture* sheet = CreateRenderTexture(512, 512);
  ASSERT_NE(sheet, nullptr);
  Texture* saved[2] = {fontSheets[0], fontSheets[1]};
  fontSheets[0] = fontSheets[1] = sheet;
  WidgetCreate(kWidget, 100, 100);
  WidgetSetText(kWidget, 0.0f, "AB");
  auto draws = Draw();
  EXPECT_FALSE(draws.empty());
  for (const RecordedDraw& d : draws) EXPECT_EQ(d.texture, sheet->texture);
  fontSheets[0] = saved[0];
  fontSheets[1] = saved[1];

  WidgetCreate(kWidget, 320, 240);
  WidgetSetImage(kWidget, sheet, 32, 0, 32, 32);
  WidgetSetSize(kWidget, 16, 48);
  draws = Draw();
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].texture, sheet->texture);
  EXPECT_EQ(draws[0].vertices2D[0].x, 312.0f);
  EXPECT_EQ(draws[0].vertices2D[0].y, 216.0f);
  FreeTexture(sheet);
  // An image that failed to load draws nothing, not a plain rectangle in its place.
  WidgetSetImage(kWidget, nullptr, 32, 0, 32, 32);
  EXPECT_TRUE(Draw().empty());
}

TEST_F(TitleTest, AScreenRequestedMidUpdateChangesInThatFramesDraw) {
  StartAt(ScreenTitle);
  RunTo(40);
  Frame({'Z'});  // the title asks for the main menu on its sceneFrame 40
  EXPECT_EQ(menuState.currentScreen, ScreenMainMenu);
  EXPECT_EQ(menuState.nextScreen, -1);
  EXPECT_EQ(sceneFrame, 0);
  using namespace main_menu_widgets;
  EXPECT_TRUE(Active(kPanel) && Active(kFirstItem + kItemCount - 1));  // opened in the same draw
  EXPECT_EQ(Sounds(), "1");

  // Input from the new screen's own sceneFrame 10: a press on 9 is not read.
  RunTo(9);
  Frame({KeyDown});
  EXPECT_EQ(menuState.cursor, 0);
  Frame({KeyDown});  // held now, sceneFrame 10
  Frame();
  EXPECT_EQ(menuState.cursor, 0);
  Frame({KeyDown});
  EXPECT_EQ(menuState.cursor, 1);
  EXPECT_EQ(Sounds(), "0");
}

TEST_F(TitleTest, TheSplashClosesIntoTheTitleWithTheVersionText) {
  StartAt(ScreenSplash);
  EXPECT_EQ(menuState.currentScreen, ScreenSplash);
  RunTo(40);
  Frame({'Z'});
  EXPECT_EQ(menuState.currentScreen, ScreenTitle);
  EXPECT_TRUE(menuWidgets[splash_widgets::kLogo].flags & WidgetClosing);  // the splash's close ran
  EXPECT_EQ(Text(shared_widgets::kVersionText), "ver.3.02");
  EXPECT_EQ(Sounds(), "");
}

}  // namespace
}  // namespace nimbrel
