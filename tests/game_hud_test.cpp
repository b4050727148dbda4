// The HUD and the pause panel on the recording device: the score roll and its
// digits, the life bar, the endless results' refill share, and the pause toggles.
#include <gtest/gtest.h>

#include <vector>

#include "common/math.h"
#include "files/settings.h"
#include "game/game.h"
#include "game/hud.h"
#include "global_records.h"
#include "input/input.h"
#include "platform/null/fake_controller.h"
#include "platform/null/recording_device.h"
#include "platform/platform.h"
#include "player/player.h"
#include "render/device.h"
#include "game/pad_glyphs.h"
#include "render/texture.h"

namespace nimbrel {
namespace {

using gfx::BlendFactor;

// Draws the HUD and the pause panel into a recording device and judges them by the rectangles that
// arrive there. SetUp resets the global state and gives every image a texture of its own, so a
// texture id tells which picture a rectangle came from. Quads turns the logged draws into
// rectangles, and QuadsWith and RectAt narrow them down. The log grows until ClearLog, so a test
// clears it before a draw that it wants to see alone.
struct Quad {
  float x, y, w, h;
  uint32_t color;
  float u, v;  // top-left texture coordinates
  gfx::TextureId texture;
  BlendFactor src, dest;
};

class GameHudTest : public GlobalRecordsTest {
 protected:
  void SetUp() override {
    platform.keyboard = nullptr;
    SetDefaultSettings(settings);
    ASSERT_EQ(CreateRenderDevice(&device, false), 1);
    BuildSineTable();
    hud = Hud{};
    hud.scoreAlpha = 1.0f;
    pauseState = PauseState{};
    gameState = GameState{};
    player = Player{};
    inputState = InputState{};
    RunFlags = 0;
    sceneFrame = 0;
    // Taken by reference, so that the new pointers land in the global array that HudDraw reads.
    for (Texture*& t : hudImages) t = MakeTexture();
    commonImage = MakeTexture();
    gameState.phase = PhaseBattle;
    gameState.flowerLifeMax = gameState.flowerLife = 1000;
  }
  void TearDown() override {
    HudFree();
    FreeTexture(commonImage);
    ReleaseRenderDevice();
  }
  Texture* MakeTexture() {
    std::vector<uint8_t> rgba(256 * 256 * 4, 255);
    return new Texture{0, device.CreateTexture(256, 256, rgba.data(), false), 256, 256};
  }
  std::vector<Quad> Quads() const {
    std::vector<Quad> out;
    for (const RecordedDraw& d : device.Draws()) {
      // Other kinds of draw and shapes with fewer than four vertices are skipped. Vertices 0 and 3
      // serve as the opposite corners that give position and size.
      if (d.kind != DrawKind::Primitive2D || d.vertices2D.size() < 4) continue;
      const gfx::Vertex2D& a = d.vertices2D[0];
      const gfx::Vertex2D& b = d.vertices2D[3];
      // With blending off the factors are reported as One and Zero, the pair that stands for a
      // plain overwrite.
      out.push_back({a.x, a.y, b.x - a.x, b.y - a.y, a.color, a.u, a.v, d.texture,
                     d.Blending() ? d.SrcBlend() : BlendFactor::One, d.Blending() ? d.DestBlend() : BlendFactor::Zero});
    }
    return out;
  }
  std::vector<Quad> QuadsWith(const Texture* t) const {
    std::vector<Quad> out;
    for (const Quad& q : Quads()) {
      // Texture id 0 stands for an untextured draw, which is what a null argument asks for.
      if (q.texture == (t ? t->texture : 0)) out.push_back(q);
    }
    return out;
  }
  // Goes through the button map, so the press reaches the action whatever button the settings give
  // it.
  static void Press(GameAction action) { inputState.codes[settings.buttonMap[action]] = ButtonPressed; }
  static void PauseFrame(GameAction action) {
    Press(action);
    PauseInput();
    // Clearing the input keeps the press to a single frame; left in place, it would count as a new
    // press in the next PauseInput.
    inputState = InputState{};
  }
  // Whether an untextured rectangle starts at (x, y).
  bool RectAt(float x, float y) const {
    for (const Quad& q : QuadsWith(nullptr)) {
      if (q.x == x && q.y == y) return true;
    }
    return false;
  }

  RecordingDevice device;
};

TEST_F(GameHudTest, ScoreRollsFivePercentOfTheGapAndAtLeastOne) {
  gameState.gameRecord.score = 100;
  std::vector<int32_t> shown;
  for (int i = 0; i < 60; ++i) {
    const int32_t before = hud.displayedScore;
    HudUpdate();
    shown.push_back(hud.displayedScore);
    // Below a gap of 40, five percent is less than 2 and the fraction is dropped; below 20 it
    // would be 0, and the minimum of 1 keeps the roll moving.
    if (100 - before < 40) {
      EXPECT_EQ(hud.displayedScore - before, 1) << "frame " << i + 1;
    }
  }
  // Gap 100 gives 5, gap 95 gives 4.75 and so 4, then 91, 87 and 83 give 4 each, and 79 gives 3.95
  // and so 3: 5, 9, 13, 17, 21, 24.
  EXPECT_EQ(std::vector<int32_t>(shown.begin(), shown.begin() + 6), (std::vector<int32_t>{5, 9, 13, 17, 21, 24}));
  // The roll stands at 62 after 22 frames, and the remaining 38 points go one by one, which ends
  // it on frame 60 exactly.
  EXPECT_EQ(shown[58], 99);
  EXPECT_EQ(shown[59], 100);
  HudUpdate();
  EXPECT_EQ(hud.displayedScore, 100);
}

TEST_F(GameHudTest, ScoreDigitsAndFaintBlanks) {
  struct Case {
    int32_t score;
    float firstX;
    const char* text;  // ' ' for a faint blank
  };
  // Shorter scores are padded to eight places starting at x = 480. A ninth digit goes in front,
  // one 14-pixel step to the left at 466, so the other digits stay where they are.
  const Case cases[] = {
      {123456789, 466, "123456789"},
      {99999999, 480, "99999999"},
      {42, 480, "      42"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.score);
    device.ClearLog();
    hud.displayedScore = c.score;
    HudDraw();
    std::vector<Quad> digits;
    for (const Quad& q : QuadsWith(hudImages[0])) {
      // Position and size pick out the score digits from whatever else the HUD draws with the same
      // image.
      if (q.y == 20 && q.w == 20 && q.h == 24) digits.push_back(q);
    }
    const std::string text = c.text;
    ASSERT_EQ(digits.size(), text.size());
    for (size_t i = 0; i < text.size(); ++i) {
      EXPECT_EQ(digits[i].x, c.firstX + 14.0f * static_cast<float>(i));
      // A blank place is drawn as a zero at alpha 64, not left out, so it still counts as a quad.
      const int d = text[i] == ' ' ? 0 : text[i] - '0';
      // Cells are 24 pixels wide, and the half pixel moves the sample inside the cell: digit 4
      // starts at 96.5 / 256.
      EXPECT_FLOAT_EQ(digits[i].u, (24.0f * static_cast<float>(d) + 0.5f) / 256.0f);
      EXPECT_EQ(digits[i].color >> 24, text[i] == ' ' ? 64u : 255u);
    }
  }
}

TEST_F(GameHudTest, LifeBarLooksYellowAndAdditiveWhileInvincible) {
  struct Case {
    bool invincible;
    uint32_t lowerColor, upperColor;
    BlendFactor upperSrc, upperDest;
  };
  const Case cases[] = {
      {false, 0x80FFFFFF, 0xFFFFFFFF, BlendFactor::DestColor, BlendFactor::InvDestColor},
      {true, 0x80FFFF00, 0xFFFFFF00, BlendFactor::SrcAlpha, BlendFactor::One},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.invincible);
    device.ClearLog();
    player.flags = c.invincible ? PlayerInvincible : 0u;
    gameState.flowerLife = 600;
    HudDraw();
    const std::vector<Quad> bar = QuadsWith(hudImages[1]);
    ASSERT_EQ(bar.size(), 2u);
    for (const Quad& q : bar) {
      // The bar is centred by its maximum, not by the life left: 1000 life is 170 whole pixels, so
      // the left edge stays at 247 while the life shrinks.
      EXPECT_EQ(q.x, 332.0f - 170.0f / 2.0f);
      EXPECT_EQ(q.w, 102.0f);  // 600 of 3000 life on 512 pixels
    }
    EXPECT_EQ(bar[0].color, c.lowerColor);
    EXPECT_EQ(bar[0].src, BlendFactor::SrcAlpha);
    EXPECT_EQ(bar[0].dest, BlendFactor::InvSrcAlpha);
    EXPECT_EQ(bar[1].color, c.upperColor);
    EXPECT_EQ(bar[1].src, c.upperSrc);
    EXPECT_EQ(bar[1].dest, c.upperDest);
    // The low-life warning lies under the bar.
    EXPECT_TRUE(RectAt(332.0f - 85.0f, 432.0f));
  }
}

TEST_F(GameHudTest, EndlessResultsShowTheNextDaysRefill) {
  struct Case {
    bool endless;
    int32_t day, life;
    float width;  // of the refill share, 0 when none is drawn
  };
  // Days count from 0, so 10 is day 11. At 512 pixels for 3000 life, 400 life is 68.27 and so 68
  // pixels, and 100 life is 17.
  const Case cases[] = {
      {true, 10, 2000, 68},   // day 12 brings 400
      {true, 10, 2900, 17},   // only 100 fit under the cap
      {true, 98, 2000, 0},    // no next day
      {false, 2, 1000, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.life);
    device.ClearLog();
    RunFlags = c.endless ? static_cast<uint32_t>(RunEndless) : 0u;
    gameState.phase = PhaseDayResults;
    gameState.day = c.day;
    gameState.flowerLifeMax = 3000;
    gameState.flowerLife = c.life;
    hud.resultsFade = 0.5f;
    HudDraw();
    const std::vector<Quad> bar = QuadsWith(hudImages[1]);
    ASSERT_EQ(bar.size(), c.width > 0 ? 3u : 2u);
    if (c.width > 0) {
      const float lifeWidth = static_cast<float>(static_cast<int>(static_cast<float>(c.life) * 0.170667f));
      // The refill begins where the life ends: the full bar starts at 332 - 256 = 76, and 2000
      // life covers 341 pixels, which puts the share at x = 417.
      EXPECT_EQ(bar[2].x, 332.0f - 256.0f + lifeWidth);
      EXPECT_EQ(bar[2].w, c.width);
      // Half of the results fade: 255 * 0.5 cut to 127.
      EXPECT_EQ(bar[2].color >> 24, 127u);
      EXPECT_EQ(bar[2].dest, BlendFactor::One);
    }
  }
}

TEST_F(GameHudTest, PausePanelHidesWithAttackAndPauseStillResumes) {
  EnterPause();
  ASSERT_NE(gameState.flags & GameFlagPaused, 0);
  PauseDraw();
  EXPECT_TRUE(RectAt(0, 0));  // the dimmed screen

  PauseFrame(ActionAttack);
  device.ClearLog();
  PauseDraw();
  EXPECT_NE(gameState.flags & GameFlagPaused, 0);
  EXPECT_TRUE(Quads().empty());

  PauseFrame(ActionAttack);
  PauseDraw();
  EXPECT_TRUE(RectAt(0, 0));

  PauseFrame(ActionPause);
  EXPECT_EQ(gameState.flags & GameFlagPaused, 0);
  device.ClearLog();
  PauseDraw();
  EXPECT_TRUE(Quads().empty());
  // One frame for each PauseInput call, including the one with the panel hidden and the one that
  // resumes.
  EXPECT_EQ(pauseState.frames, 3);
}

TEST_F(GameHudTest, InvincibleModeNeedsDay99Reached) {
  struct Case {
    int32_t maxEndlessDay;
    bool unlocked;
  };
  // The record is 0-based: 98 is day 99, and 97 is still one day short.
  const Case cases[] = {{0, false}, {97, false}, {98, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.maxEndlessDay);
    settings.maxEndlessDay = c.maxEndlessDay;
    player.flags = 0;
    device.ClearLog();
    EnterPause();
    PauseDraw();
    EXPECT_EQ(RectAt(350, 120), c.unlocked);
    // Jump switches invincibility on only when the mode is unlocked; while it is locked the press
    // must leave the flag alone.
    PauseFrame(ActionJump);
    EXPECT_EQ((player.flags & PlayerInvincible) != 0, c.unlocked);
    LeavePause();
  }
}

TEST_F(GameHudTest, PausePanelShowsThePadsButtonsWhileThePadWasUsedLast) {
  FakeController pad;
  pad.attached = true;
  pad.layout = PadLayout::Nintendo;
  platform.controller = &pad;
  InitInput();
  padGlyphImage = MakeTexture();
  // Each call clears the log and draws the panel anew, so an answer never includes icons of an
  // earlier draw.
  auto iconsFrom = [&](const Texture* t) {
    device.ClearLog();
    PauseDraw();
    std::vector<float> ys;
    for (const Quad& q : QuadsWith(t)) {
      // The icons share the column x = 380, which separates them from other quads of the same
      // texture.
      if (q.x == 380) ys.push_back(q.y);
    }
    return ys;
  };
  const std::vector<float> rows = {222, 242, 262};
  EnterPause();
  EXPECT_EQ(iconsFrom(commonImage), rows) << "the key caps, Escape's included, before any pad press";
  pad.state.buttons[7] = true;  // Start
  UpdateInput();
  EXPECT_EQ(iconsFrom(padGlyphImage), rows) << "Attack's, Pause's and Back's glyphs";
  EXPECT_TRUE(iconsFrom(commonImage).empty());
  const Quad back = QuadsWith(padGlyphImage).back();
  // The glyph sheet is a grid of 24-pixel cells with a column for each button and a row for each
  // layout, here column 6 and row 3. The tolerance of 1 leaves room for an inset of the sampled
  // edge.
  EXPECT_NEAR(back.u * 256, 24 * 6, 1) << "button 7, Back";
  EXPECT_NEAR(back.v * 256, 24 * 3, 1) << "the Nintendo row";
  InitInput();  // an activation brings the key caps back
  EXPECT_EQ(iconsFrom(commonImage), rows);
  FreePadGlyphs();
  // The pad is a local variable, so the global pointer to it must be gone before the test returns.
  platform.controller = nullptr;
}

}  // namespace
}  // namespace nimbrel
