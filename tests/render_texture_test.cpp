#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>

#include "archive/pac_archive.h"
#include "archive_fixture.h"
#include "common/bmp.h"
#include "fs/file_system.h"
#include "global_records.h"
#include "platform/null/recording_device.h"
#include "render/device.h"
#include "render/fade.h"
#include "render/font.h"
#include "render/texture.h"
#include "render_texture_images.h"

namespace nimbrel {
namespace {

using gfx::BlendFactor;
using gfx::RenderState;
using testing::ScratchDir;

struct Corner {
  float x, y;
};

std::vector<Corner> Corners(const RecordedDraw& d) {
  std::vector<Corner> out;
  for (const gfx::Vertex2D& v : d.vertices2D) out.push_back({v.x, v.y});
  return out;
}

void ExpectCornersNear(const std::vector<Corner>& got, const std::vector<Corner>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i].x, want[i].x, 1e-3f) << "corner " << i;
    EXPECT_NEAR(got[i].y, want[i].y, 1e-3f) << "corner " << i;
  }
}

class SpriteTest : public GlobalRecordsTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(CreateRenderDevice(&dev, false), 1);
    std::vector<uint8_t> pixels = testing::SolidRgba(512, 512, 0xFFFFFFFFu);
    sheet.texture = dev.CreateTexture(512, 512, pixels.data(), true);
    sheet.width = sheet.height = 512;
    dev.ClearLog();
  }
  void TearDown() override { ReleaseRenderDevice(); }
  const RecordedDraw& LastDraw() { return dev.Draws().back(); }

  RecordingDevice dev;
  Texture sheet;
};

TEST_F(SpriteTest, CellSamplesTexelCentres) {
  DrawSpriteBlend(100, 50, 20, 20, &sheet, 0, 0, 24, 24, 16, 0x80FF0000u);
  ASSERT_EQ(dev.Draws().size(), 1u);
  const RecordedDraw& d = LastDraw();
  EXPECT_EQ(d.primitive, gfx::Primitive::TriangleStrip);
  EXPECT_EQ(d.primitiveCount, 2u);
  EXPECT_EQ(d.texture, sheet.texture);
  ExpectCornersNear(Corners(d), {{100, 50}, {120, 50}, {100, 70}, {120, 70}});
  const float u0 = 0.5f / 512, u1 = 24.5f / 512;
  const float uv[4][2] = {{u0, u0}, {u1, u0}, {u0, u1}, {u1, u1}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(d.vertices2D[i].u, uv[i][0]);
    EXPECT_EQ(d.vertices2D[i].v, uv[i][1]);
    EXPECT_EQ(d.vertices2D[i].color, 0x80FF0000u);
    EXPECT_EQ(d.vertices2D[i].z, 0.0f);
    EXPECT_EQ(d.vertices2D[i].rhw, 1.0f);
  }
  // Sprites draw blended, without depth test and without fog.
  EXPECT_TRUE(d.Blending());
  EXPECT_EQ(d.State(RenderState::ZEnable), 0u);
  EXPECT_EQ(d.State(RenderState::FogEnable), 0u);

  // A negative source width mirrors the image.
  DrawSpriteBlend(0, 0, 24, 24, &sheet, 48, 0, -24, 24, 0, 0xFFFFFFFFu);
  EXPECT_EQ(LastDraw().vertices2D[0].u, 48.5f / 512);
  EXPECT_EQ(LastDraw().vertices2D[1].u, 24.5f / 512);

  // Nothing is drawn without a texture.
  DrawSpriteBlend(0, 0, 24, 24, nullptr, 0, 0, 24, 24, 0, 0xFFFFFFFFu);
  DrawSpriteRotated(0, 0, 24, 24, nullptr, 0, 0, 24, 24, 0, 1, 1, 0, 0, 0xFFFFFFFFu);
  EXPECT_EQ(dev.Draws().size(), 2u);
}

TEST_F(SpriteTest, RotationAboutTheAnchor) {
  const float pi = 3.14159265f;
  const struct {
    const char* name;
    int x, y, w, h;
    int32_t anchor;
    float scaleX, scaleY, angle;
    std::vector<Corner> corners;  // top-left, top-right, bottom-left, bottom-right
  } cases[] = {
      {"top left, angle 0", 100, 100, 40, 20, 18, 1, 1, 0, {{100, 100}, {140, 100}, {100, 120}, {140, 120}}},
      {"centre, half turn", 100, 100, 40, 20, 0, 1, 1, pi, {{140, 120}, {100, 120}, {140, 100}, {100, 100}}},
      {"top left, quarter turn", 100, 100, 40, 20, 18, 1, 1, pi / 2,
       {{100, 100}, {100, 140}, {80, 100}, {80, 140}}},
      {"bottom right, half turn", 100, 100, 40, 20, 33, 1, 1, pi, {{180, 140}, {140, 140}, {180, 120}, {140, 120}}},
      {"right middle, double width", 100, 100, 40, 20, 1, 2, 1, 0, {{60, 100}, {140, 100}, {60, 120}, {140, 120}}},
      {"bottom centre, double height", 100, 100, 40, 20, 32, 1, 2, 0,
       {{100, 80}, {140, 80}, {100, 120}, {140, 120}}},
      {"only the low byte counts", 100, 100, 40, 20, 0x112, 1, 1, 0, {{100, 100}, {140, 100}, {100, 120}, {140, 120}}},
      {"unlisted anchor is the centre", 100, 100, 40, 20, 3, 0.5f, 0.5f, 0,
       {{110, 105}, {130, 105}, {110, 115}, {130, 115}}},
      // Corner offsets from a half-pixel pivot are truncated: the quad shrinks.
      {"odd size about the centre", 0, 0, 5, 5, 0, 1, 1, 0, {{0.5f, 0.5f}, {4.5f, 0.5f}, {0.5f, 4.5f}, {4.5f, 4.5f}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DrawSpriteRotated(c.x, c.y, c.w, c.h, &sheet, 0, 0, 24, 24, c.anchor, c.scaleX, c.scaleY, c.angle, 0,
                      0xFFFFFFFFu);
    ExpectCornersNear(Corners(LastDraw()), c.corners);
  }
  // Anchor 18 at angle 0 is exactly the plain sprite, texture coordinates included.
  DrawSpriteBlend(100, 100, 40, 20, &sheet, 24, 48, 24, 24, 0, 0xFFFFFFFFu);
  const RecordedDraw plain = LastDraw();
  DrawSpriteRotated(100, 100, 40, 20, &sheet, 24, 48, 24, 24, 18, 1, 1, 0, 0, 0xFFFFFFFFu);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(LastDraw().vertices2D[i].x, plain.vertices2D[i].x);
    EXPECT_EQ(LastDraw().vertices2D[i].y, plain.vertices2D[i].y);
    EXPECT_EQ(LastDraw().vertices2D[i].u, plain.vertices2D[i].u);
    EXPECT_EQ(LastDraw().vertices2D[i].v, plain.vertices2D[i].v);
  }
}

TEST_F(SpriteTest, BlendModesByOperation) {
  const struct {
    int32_t mode;
    BlendFactor src, dst;
  } rows[] = {
      {0, BlendFactor::SrcAlpha, BlendFactor::InvSrcAlpha},  {16, BlendFactor::SrcAlpha, BlendFactor::InvSrcAlpha},
      {1, BlendFactor::SrcAlpha, BlendFactor::One},          {2, BlendFactor::Zero, BlendFactor::InvSrcColor},
      {4, BlendFactor::DestColor, BlendFactor::InvDestColor}, {0x24, BlendFactor::DestColor, BlendFactor::InvDestColor},
  };
  for (const auto& r : rows) {
    DrawSpriteBlend(0, 0, 8, 8, &sheet, 0, 0, 8, 8, r.mode, 0xFFFFFFFFu);
    EXPECT_EQ(LastDraw().SrcBlend(), r.src) << r.mode;
    EXPECT_EQ(LastDraw().DestBlend(), r.dst) << r.mode;
    DrawRect(0, 0, 8, 8, r.mode, 0xFFFFFFFFu);
    EXPECT_EQ(LastDraw().SrcBlend(), r.src) << r.mode;
    EXPECT_EQ(LastDraw().DestBlend(), r.dst) << r.mode;
  }
  // Mode 6 inverts behind a rectangle; sprites and unlisted modes keep the previous factors.
  DrawRect(0, 0, 8, 8, 1, 0xFFFFFFFFu);
  DrawRect(0, 0, 8, 8, 6, 0xFFFFFFFFu);
  EXPECT_EQ(LastDraw().SrcBlend(), BlendFactor::InvDestColor);
  EXPECT_EQ(LastDraw().DestBlend(), BlendFactor::Zero);
  for (int32_t mode : {6, 3, 5, 15}) {
    DrawRect(0, 0, 8, 8, 1, 0xFFFFFFFFu);
    DrawSpriteBlend(0, 0, 8, 8, &sheet, 0, 0, 8, 8, mode, 0xFFFFFFFFu);
    EXPECT_EQ(LastDraw().SrcBlend(), BlendFactor::SrcAlpha) << mode;
    EXPECT_EQ(LastDraw().DestBlend(), BlendFactor::One) << mode;
  }
}

TEST_F(SpriteTest, EveryDrawingOperationLeavesTheBaseline) {
  // Fonts for DrawText come from the same sheet.
  fontSheets[0] = fontSheets[1] = &sheet;
  const auto baseline = [&] {
    std::array<uint32_t, gfx::kRenderStateCount> s{};
    for (size_t i = 0; i < s.size(); ++i) s[i] = dev.GetRenderState(static_cast<RenderState>(i));
    std::array<uint32_t, gfx::kTextureStageStateCount> t{};
    for (size_t i = 0; i < t.size(); ++i) t[i] = dev.GetTextureStageState(static_cast<gfx::TextureStageState>(i));
    return std::make_pair(s, t);
  };
  dev.SetRenderState(RenderState::FogEnable, 1);  // every 2D operation turns fog on afterwards
  const auto before = baseline();
  const struct {
    const char* name;
    std::function<void()> draw;
  } ops[] = {
      {"DrawSpriteBlend", [&] { DrawSpriteBlend(0, 0, 8, 8, &sheet, 0, 0, 8, 8, 1, 0xFFFFFFFFu); }},
      {"DrawSpriteRotated", [&] { DrawSpriteRotated(0, 0, 8, 8, &sheet, 0, 0, 8, 8, 0, 1, 1, 1, 2, 0xFFFFFFFFu); }},
      {"DrawRect", [&] { DrawRect(0, 0, 8, 8, 6, 0xFFFFFFFFu); }},
      {"DrawText", [&] { DrawTextAll("AB", 0, 0, 1.0f, 4, 0xFFFFFFFFu); }},
      {"DrawScreenFade", [&] {
         StartScreenFade(0, 255, 255, 255, 128.0f, 0.0f, 10, 0);
         DrawScreenFade(1);
         StartScreenFade(2, 255, 255, 255, 128.0f, 0.0f, 10, 0);
         DrawScreenFade(1);
       }},
      {"DrawDebugText", [&] { DrawDebugText("debug", 0, 0, 100, 16, 0xFFFFFFFFu); }},
  };
  for (const auto& op : ops) {
    const size_t draws = dev.Draws().size();
    op.draw();
    EXPECT_GT(dev.Draws().size(), draws) << op.name;
    const auto after = baseline();
    // Blend factors are no part of the baseline: each draw sets its own, and
    // unlisted modes rely on the previous ones staying.
    for (size_t i = 0; i < after.first.size(); ++i) {
      if (i == static_cast<size_t>(RenderState::SrcBlend) || i == static_cast<size_t>(RenderState::DestBlend)) continue;
      EXPECT_EQ(after.first[i], before.first[i]) << op.name << " render state " << i;
    }
    for (size_t i = 0; i < after.second.size(); ++i)
      EXPECT_EQ(after.second[i], before.second[i]) << op.name << " stage state " << i;
  }
  fontSheets[0] = fontSheets[1] = nullptr;
}

TEST_F(SpriteTest, RectangleKeepsTheDepthStateAndUnbinds) {
  DrawSpriteBlend(0, 0, 8, 8, &sheet, 0, 0, 8, 8, 0, 0xFFFFFFFFu);
  EXPECT_EQ(CurrentTexture(), sheet.texture);
  dev.SetRenderState(RenderState::ZEnable, 0);
  DrawRect(10, 20, 30, 40, 0, 0x40000000u);
  const RecordedDraw& d = LastDraw();
  EXPECT_EQ(d.texture, 0u);
  EXPECT_EQ(CurrentTexture(), 0u);
  EXPECT_EQ(d.State(RenderState::FogEnable), 0u);
  ExpectCornersNear(Corners(d), {{10, 20}, {40, 20}, {10, 60}, {40, 60}});
  EXPECT_EQ(dev.GetRenderState(RenderState::ZEnable), 0u);
}

TEST_F(SpriteTest, TextureCacheBindsOnlyOnChange) {
  DrawSpriteBlend(0, 0, 8, 8, &sheet, 0, 0, 8, 8, 0, 0xFFFFFFFFu);
  dev.SetTexture(0);  // behind the cache's back: the next sprite trusts the cache
  DrawSpriteBlend(0, 0, 8, 8, &sheet, 0, 0, 8, 8, 0, 0xFFFFFFFFu);
  EXPECT_EQ(LastDraw().texture, 0u);

  // Freeing the bound texture empties the cache, so a texture created later
  // under any name is bound again.
  Texture* t = CreateRenderTexture(64, 64);
  ASSERT_NE(t, nullptr);
  DrawSpriteBlend(0, 0, 8, 8, t, 0, 0, 8, 8, 0, 0xFFFFFFFFu);
  EXPECT_EQ(CurrentTexture(), t->texture);
  FreeTexture(t);
  EXPECT_EQ(CurrentTexture(), 0u);
  EXPECT_EQ(dev.CurrentTexture(), 0u);
  FreeTexture(nullptr);
}

TEST_F(SpriteTest, ScreenTextureCopies) {
  Texture* screen = CreateRenderTexture(1024, 512);
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->width, 1024u);
  EXPECT_TRUE(dev.FindTexture(screen->texture)->renderTarget);
  CopyBackBufferToTexture(0, 0, 640, 480, screen, 0, 0);
  ClearScreenTexture(1024, 512, screen);
  const std::vector<RecordedCopy>& copies = dev.Copies();
  ASSERT_EQ(copies.size(), 5u);
  const struct {
    gfx::Rect source;
    int x, y;
  } expected[] = {{{0, 0, 640, 480}, 0, 0},
                  {{0, 0, 512, 256}, 0, 0},
                  {{0, 0, 512, 256}, 512, 0},
                  {{0, 0, 512, 256}, 0, 256},
                  {{0, 0, 512, 256}, 512, 256}};
  for (size_t i = 0; i < copies.size(); ++i) {
    EXPECT_EQ(copies[i].target, screen->texture);
    EXPECT_EQ(copies[i].source.left, expected[i].source.left);
    EXPECT_EQ(copies[i].source.top, expected[i].source.top);
    EXPECT_EQ(copies[i].source.right, expected[i].source.right);
    EXPECT_EQ(copies[i].source.bottom, expected[i].source.bottom);
    EXPECT_EQ(copies[i].dstX, expected[i].x);
    EXPECT_EQ(copies[i].dstY, expected[i].y);
  }
  CopyBackBufferToTexture(0, 0, 640, 480, nullptr, 0, 0);
  EXPECT_EQ(dev.Copies().size(), 5u);
  FreeTexture(screen);
}

class LoadTextureTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(CreateRenderDevice(&dev, false), 1); }
  void TearDown() override { ReleaseRenderDevice(); }
  RecordingDevice dev;
  ScratchDir dir;
};

TEST_F(LoadTextureTest, ProbesSuffixesInOrder) {
  ScratchDir::Write("DATA/Image/2D/FONT01.PNG", testing::EncodePng(16, 8, testing::SolidRgba(16, 8, 0xFF00FF00u)));
  Texture* t = LoadTexture("DATA/IMAGE/2D/FONT01");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->width, 16u);
  EXPECT_EQ(t->height, 8u);
  EXPECT_EQ(t->colorKeyed, 0u);
  const RecordedTexture* rec = dev.FindTexture(t->texture);
  ASSERT_NE(rec, nullptr);
  EXPECT_TRUE(rec->mipmaps);
  EXPECT_EQ(rec->rgba[1], 0xFF);  // green
  FreeTexture(t);

  // .TGS comes before .DDS, .PNG and .BMP; its content decides how it is read.
  ScratchDir::Write("DATA/Image/2D/FONT01.tgs", testing::EncodeTga(32, 4, testing::SolidRgba(32, 4, 0xFFFF0000u)));
  std::vector<uint8_t> bmp = testing::SolidRgba(8, 8, 0xFF0000FFu);
  ASSERT_TRUE(WriteBmp("DATA/Image/2D/FONT01.BMP", 8, 8, bmp.data()));
  t = LoadTexture("DATA/IMAGE/2D/FONT01");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->width, 32u);
  EXPECT_EQ(dev.FindTexture(t->texture)->rgba[0], 0xFF);  // red
  FreeTexture(t);

  std::filesystem::remove("DATA/Image/2D/FONT01.tgs");
  std::filesystem::remove("DATA/Image/2D/FONT01.PNG");
  t = LoadTexture("DATA/IMAGE/2D/FONT01");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->width, 8u);
  FreeTexture(t);

  EXPECT_EQ(LoadTexture("DATA/IMAGE/2D/NONE"), nullptr);
}

TEST_F(LoadTextureTest, CorruptImageIsMissing) {
  ScratchDir::Write("A.TGS", "not an image at all");
  ScratchDir::Write("A.PNG", testing::EncodePng(4, 4, testing::SolidRgba(4, 4, 0xFFFFFFFFu)));
  EXPECT_EQ(LoadTexture("A"), nullptr);  // the first file found decides
  std::string png = testing::EncodePng(4, 4, testing::SolidRgba(4, 4, 0xFFFFFFFFu));
  ScratchDir::Write("B.PNG", png.substr(0, png.size() / 2));
  EXPECT_EQ(LoadTexture("B"), nullptr);
  EXPECT_EQ(dev.LiveTextureCount(), 2u);  // only the fade and debug-font textures
}

TEST_F(LoadTextureTest, SidesRoundUpToPowersOfTwoWithPointSampling) {
  // 3 x 2 columns red, green, blue; second row white: scaled to 4 x 2.
  std::vector<uint8_t> rgba = testing::SolidRgba(3, 2, 0xFFFFFFFFu);
  const uint32_t top[3] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu};
  for (int x = 0; x < 3; ++x) {
    rgba[x * 4] = static_cast<uint8_t>(top[x] >> 16);
    rgba[x * 4 + 1] = static_cast<uint8_t>(top[x] >> 8);
    rgba[x * 4 + 2] = static_cast<uint8_t>(top[x]);
  }
  ScratchDir::Write("ODD.PNG", testing::EncodePng(3, 2, rgba));
  Texture* t = LoadTexture("odd");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->width, 4u);
  EXPECT_EQ(t->height, 2u);
  const std::vector<uint8_t>& got = dev.FindTexture(t->texture)->rgba;
  ASSERT_EQ(got.size(), 4u * 2u * 4u);
  // Target texel centres 0.5, 1.5, 2.5, 3.5 fall on source texels 0, 1, 1, 2.
  const int red[4] = {255, 0, 0, 0}, green[4] = {0, 255, 255, 0}, blue[4] = {0, 0, 0, 255};
  for (int x = 0; x < 4; ++x) {
    EXPECT_EQ(got[x * 4], red[x]) << x;
    EXPECT_EQ(got[x * 4 + 1], green[x]) << x;
    EXPECT_EQ(got[x * 4 + 2], blue[x]) << x;
    EXPECT_EQ(got[16 + x * 4], 255) << x;  // second row white
  }
  FreeTexture(t);
}

TEST_F(LoadTextureTest, SharedImageSetsComeFromTheArchive) {
  std::string png = testing::EncodePng(8, 8, testing::SolidRgba(8, 8, 0xFFFFFFFFu));
  std::vector<uint8_t> bytes(png.begin(), png.end());
  ASSERT_TRUE(WritePacArchive("DATA/Image.pac", {{"\\2D\\COMMON01.PNG", bytes},
                                                 {"\\2D\\EFFECT01.PNG", bytes},
                                                 {"\\2D\\EFFECT05.PNG", bytes},
                                                 {"\\2D\\INTERFACE01.PNG", bytes}}));
  LoadCommonImage();
  EXPECT_NE(commonImage, nullptr);
  LoadEffectImages();
  const bool loaded[kEffectImageSlots] = {true, false, false, false, true, true};
  for (int i = 0; i < kEffectImageSlots; ++i) EXPECT_EQ(effectImages[i] != nullptr, loaded[i]) << i;
  // The archive was closed again: nothing of it stays readable.
  EXPECT_FALSE(FileExists("DATA/IMAGE/2D/COMMON01.PNG"));
  FreeEffectImages();
  FreeCommonImage();
  EXPECT_EQ(commonImage, nullptr);
  EXPECT_EQ(dev.LiveTextureCount(), 2u);
}

}  // namespace
}  // namespace nimbrel
