// Pixels drawn by the OpenGL device on a hidden window: blending, alpha test,
// culling, texture stages and addressing, fog, lighting, back-buffer copies and
// the saved picture's orientation.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <SDL2/SDL.h>

#include "common/bmp.h"
#include "common/math.h"
#include "platform/gl/gl_device.h"
#include "scratch_folder.h"

namespace nimbrel {
namespace {

using namespace gfx;

struct Rgb {
  int r, g, b;
};

::testing::AssertionResult Near(const Rgb& got, const Rgb& want, int tolerance) {
  if (std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
      std::abs(got.b - want.b) <= tolerance)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got (" << got.r << ", " << got.g << ", " << got.b << "), want ("
                                       << want.r << ", " << want.g << ", " << want.b << ") +-" << tolerance;
}

constexpr Color Argb(int a, int r, int g, int b) {
  return (static_cast<Color>(a) << 24) | (static_cast<Color>(r) << 16) | (static_cast<Color>(g) << 8) |
         static_cast<Color>(b);
}

Matrix Perspective(float fovY, float zn, float zf) {
  Matrix m{};
  const float yScale = std::cos(fovY / 2) / std::sin(fovY / 2);
  const float q = zf / (zf - zn);
  m.m[0][0] = yScale / (640.0f / 480.0f);
  m.m[1][1] = yScale;
  m.m[2][2] = q;
  m.m[2][3] = 1.0f;
  m.m[3][2] = -zn * q;
  return m;
}

class GfxPixel : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    device_ = CreateOffscreenGLDevice(&error);
    if (!device_) GTEST_SKIP() << "no OpenGL context can be created here: " << error;
    Device& d = *device_;
    // The baseline the game draws on.
    d.SetRenderState(RenderState::CullMode, static_cast<uint32_t>(CullMode::CounterClockwise));
    d.SetRenderState(RenderState::AlphaTestEnable, 1);
    d.SetRenderState(RenderState::AlphaFunc, static_cast<uint32_t>(CompareFunc::NotEqual));
    d.SetRenderState(RenderState::AlphaRef, 0);
    d.SetRenderState(RenderState::Lighting, 0);
    d.SetTextureStageState(TextureStageState::ColorOp, static_cast<uint32_t>(TextureOp::Modulate));
    d.SetTextureStageState(TextureStageState::AlphaOp, static_cast<uint32_t>(TextureOp::Modulate));
    d.SetTextureStageState(TextureStageState::MinFilter, static_cast<uint32_t>(TextureFilter::Point));
    d.SetTextureStageState(TextureStageState::MagFilter, static_cast<uint32_t>(TextureFilter::Point));
    d.BeginScene();
  }

  void TearDown() override {
    if (device_) {
      EXPECT_EQ(GLDeviceErrorCount(*device_), 0u);
    }
  }

  Device& D() { return *device_; }

  const std::vector<uint8_t>& Read() {
    device_->ReadBackBuffer(pixels_);
    return pixels_;
  }

  Rgb At(int x, int y) const {
    const uint8_t* p = &pixels_[(static_cast<size_t>(y) * kBackBufferWidth + x) * 4];
    return {p[0], p[1], p[2]};
  }

  // A quad as a strip: top-left, top-right, bottom-left, bottom-right.
  void Quad(float x, float y, float w, float h, Color color, float u0 = 0, float v0 = 0, float u1 = 1,
            float v1 = 1, float z = 0) {
    const Vertex2D v[4] = {{x, y, z, 1, color, u0, v0},
                           {x + w, y, z, 1, color, u1, v0},
                           {x, y + h, z, 1, color, u0, v1},
                           {x + w, y + h, z, 1, color, u1, v1}};
    device_->DrawPrimitive2D(Primitive::TriangleStrip, 2, v);
  }

  // A sprite showing texels (sx, sy, sw, sh) of a texture, sampled at texel centres.
  void Sprite(int x, int y, int w, int h, TextureId tex, int texW, int texH, int sx, int sy, int sw, int sh,
              Color color = 0xFFFFFFFF) {
    device_->SetTexture(tex);
    Quad(static_cast<float>(x), static_cast<float>(y), static_cast<float>(w), static_cast<float>(h), color,
         (sx + 0.5f) / texW, (sy + 0.5f) / texH, (sx + sw + 0.5f) / texW, (sy + sh + 0.5f) / texH);
  }

  TextureId SolidTexture(int w, int h, Color c) {
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < px.size(); i += 4) {
      px[i] = static_cast<uint8_t>(c >> 16);
      px[i + 1] = static_cast<uint8_t>(c >> 8);
      px[i + 2] = static_cast<uint8_t>(c);
      px[i + 3] = static_cast<uint8_t>(c >> 24);
    }
    return device_->CreateTexture(w, h, px.data(), false);
  }

  void Blend(BlendFactor src, BlendFactor dest) {
    D().SetRenderState(RenderState::AlphaBlendEnable, 1);
    D().SetRenderState(RenderState::SrcBlend, static_cast<uint32_t>(src));
    D().SetRenderState(RenderState::DestBlend, static_cast<uint32_t>(dest));
  }

  std::unique_ptr<Device> device_;
  std::vector<uint8_t> pixels_;
};

// The blend modes of the sprite and rectangle tables over a known background:
// background (200, 100, 50), source (40, 120, 240) at alpha 128, drawn once as
// a textured sprite modulated by its vertex colour and once as an untextured
// rectangle.
TEST_F(GfxPixel, BlendModesOverKnownBackground) {
  struct Case {
    const char* name;
    BlendFactor src, dest;
    Rgb want;
  } cases[] = {
      {"0 transparency", BlendFactor::SrcAlpha, BlendFactor::InvSrcAlpha, {120, 110, 145}},
      {"1 additive", BlendFactor::SrcAlpha, BlendFactor::One, {220, 160, 170}},
      {"2 darken", BlendFactor::Zero, BlendFactor::InvSrcColor, {169, 53, 3}},
      {"4 dodge", BlendFactor::DestColor, BlendFactor::InvDestColor, {75, 108, 87}},
      {"6 invert", BlendFactor::InvDestColor, BlendFactor::Zero, {9, 73, 193}},
  };
  const TextureId tex = SolidTexture(8, 8, Argb(255, 40, 120, 240));
  ASSERT_NE(tex, 0u);
  D().SetRenderState(RenderState::ZEnable, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    D().Clear(ClearTarget | ClearZBuffer, Argb(0, 200, 100, 50), 1.0f);
    Blend(c.src, c.dest);
    Sprite(100, 100, 64, 64, tex, 8, 8, 0, 0, 8, 8, Argb(128, 255, 255, 255));
    D().SetTexture(0);
    Quad(300, 100, 64, 64, Argb(128, 40, 120, 240));
    Read();
    EXPECT_TRUE(Near(At(132, 132), c.want, 2)) << "sprite";
    EXPECT_TRUE(Near(At(332, 132), c.want, 2)) << "rectangle";
    EXPECT_TRUE(Near(At(200, 132), {200, 100, 50}, 0)) << "between them";
  }
}

// Texels of alpha 0 are dropped by the alpha test: neither their colour nor
// their depth is written, so a farther quad still shows through them.
TEST_F(GfxPixel, AlphaTestDropsTransparentTexelsFromColourAndDepth) {
  const uint8_t texels[] = {255, 0, 0, 0, 0, 255, 0, 255};  // red at alpha 0, green opaque
  const TextureId tex = D().CreateTexture(2, 1, texels, false);
  ASSERT_NE(tex, 0u);
  struct Case {
    bool alphaTest;
    Rgb wantLeft;
  } cases[] = {{true, {0, 0, 255}}, {false, {255, 0, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.alphaTest ? "alpha test on" : "alpha test off");
    D().SetRenderState(RenderState::AlphaTestEnable, c.alphaTest ? 1 : 0);
    D().SetRenderState(RenderState::ZEnable, 1);
    D().SetRenderState(RenderState::ZWriteEnable, 1);
    D().Clear(ClearTarget | ClearZBuffer, Argb(0, 0, 0, 0), 1.0f);
    D().SetTexture(tex);
    Quad(0, 0, 128, 64, 0xFFFFFFFF, 0, 0, 1, 1, 0.25f);
    D().SetTexture(0);
    Quad(0, 0, 256, 256, Argb(255, 0, 0, 255), 0, 0, 1, 1, 0.5f);  // behind the first
    Read();
    EXPECT_TRUE(Near(At(32, 32), c.wantLeft, 0));
    EXPECT_TRUE(Near(At(96, 32), {0, 255, 0}, 0));
    EXPECT_TRUE(Near(At(200, 200), {0, 0, 255}, 0));
  }
}

// Counter-clockwise on screen (y down) is culled under the default mode.
TEST_F(GfxPixel, CullModesFollowScreenWinding) {
  struct Case {
    CullMode mode;
    bool clockwiseShown, counterShown;
  } cases[] = {{CullMode::CounterClockwise, true, false},
               {CullMode::Clockwise, false, true},
               {CullMode::None, true, true}};
  const Color white = 0xFFFFFFFF;
  // Clockwise as seen: top-left, top-right, bottom-left.
  const Vertex2D clockwise[3] = {{10, 10, 0, 1, white, 0, 0}, {110, 10, 0, 1, white, 0, 0}, {10, 110, 0, 1, white, 0, 0}};
  const Vertex2D counter[3] = {{210, 10, 0, 1, white, 0, 0}, {210, 110, 0, 1, white, 0, 0}, {310, 10, 0, 1, white, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    D().SetRenderState(RenderState::CullMode, static_cast<uint32_t>(c.mode));
    D().Clear(ClearTarget, 0, 1.0f);
    D().DrawPrimitive2D(Primitive::TriangleList, 1, clockwise);
    D().DrawPrimitive2D(Primitive::TriangleList, 1, counter);
    Read();
    EXPECT_EQ(At(30, 30).r, c.clockwiseShown ? 255 : 0);
    EXPECT_EQ(At(230, 30).r, c.counterShown ? 255 : 0);
  }
}

// Flat shading takes each triangle's leading vertex colour: vertex i in a
// strip, the rim vertex i + 1 in a fan. Every triangle of both is wound to be
// seen under the default cull mode, so none may go missing.
TEST_F(GfxPixel, StripsAndFansKeepWindingAndLeadingVertex) {
  D().SetRenderState(RenderState::ZEnable, 0);
  D().SetRenderState(RenderState::ShadeMode, static_cast<uint32_t>(ShadeMode::Flat));
  D().Clear(ClearTarget, 0, 1.0f);
  D().SetTexture(0);
  auto red = [](int i) { return Argb(255, 40 + 30 * i, 0, 0); };
  // Strip: bottom, top, bottom, top ... from x = 0 to 300.
  Vertex2D strip[8];
  for (int i = 0; i < 8; ++i) strip[i] = {100.0f * (i / 2), i % 2 ? 0.0f : 60.0f, 0, 1, red(i), 0, 0};
  // Fan: centre, then a hexagon clockwise on screen.
  Vertex2D fan[8];
  fan[0] = {400, 240, 0, 1, red(0), 0, 0};
  for (int i = 0; i < 7; ++i) {
    const float a = 3.14159265f / 3 * i;
    fan[i + 1] = {400 + 80 * std::cos(a), 240 + 80 * std::sin(a), 0, 1, red(i + 1), 0, 0};
  }
  // Two draws with equal state, so they also travel together.
  D().DrawPrimitive2D(Primitive::TriangleStrip, 6, strip);
  D().DrawPrimitive2D(Primitive::TriangleFan, 6, fan);
  Read();
  auto centroid = [&](const Vertex2D& a, const Vertex2D& b, const Vertex2D& c) {
    return At(static_cast<int>((a.x + b.x + c.x) / 3), static_cast<int>((a.y + b.y + c.y) / 3)).r;
  };
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(centroid(strip[i], strip[i + 1], strip[i + 2]), 40 + 30 * i) << "strip triangle " << i;
    EXPECT_EQ(centroid(fan[0], fan[i + 1], fan[i + 2]), 40 + 30 * (i + 1)) << "fan triangle " << i;
  }
}

// Draws may reach GL later than they are made; each must still look as the
// states, texture and transforms of its own moment say.
TEST_F(GfxPixel, LaterStateChangesDoNotReachEarlierDraws) {
  D().SetRenderState(RenderState::ZEnable, 0);
  D().Clear(ClearTarget, Argb(0, 100, 100, 100), 1.0f);
  D().SetTexture(0);
  Blend(BlendFactor::SrcAlpha, BlendFactor::One);
  Quad(0, 0, 50, 50, Argb(255, 50, 0, 0));
  Blend(BlendFactor::Zero, BlendFactor::Zero);
  const TextureId green = SolidTexture(2, 2, Argb(255, 0, 255, 0));
  D().SetTexture(green);
  Quad(100, 0, 50, 50, 0xFFFFFFFF);  // Zero/Zero: black
  D().SetRenderState(RenderState::AlphaBlendEnable, 0);
  Quad(200, 0, 50, 50, 0xFFFFFFFF);  // green

  // World quads of the same state, the world transform moved between them.
  D().SetTexture(0);
  D().SetTransform(Transform::Projection, Perspective(0.7853982f, 1.0f, 100.0f));
  const Color blue = Argb(255, 0, 0, 255);
  const Vertex3D quad[4] = {{-1, 1, 10, blue, 0, 0}, {1, 1, 10, blue, 0, 0}, {-1, -1, 10, blue, 0, 0},
                            {1, -1, 10, blue, 0, 0}};
  D().DrawPrimitive3D(Primitive::TriangleStrip, 2, quad);
  Matrix moved;
  MatrixTranslation(&moved, 0, -3, 0);
  D().SetTransform(Transform::World, moved);
  D().DrawPrimitive3D(Primitive::TriangleStrip, 2, quad);
  Matrix identity;
  MatrixIdentity(&identity);
  D().SetTransform(Transform::World, identity);
  D().SetRenderState(RenderState::FogEnable, 1);
  Read();
  EXPECT_TRUE(Near(At(25, 25), {150, 100, 100}, 1));
  EXPECT_TRUE(Near(At(125, 25), {0, 0, 0}, 0));
  EXPECT_TRUE(Near(At(225, 25), {0, 255, 0}, 0));
  EXPECT_TRUE(Near(At(320, 240), {0, 0, 255}, 0));
  EXPECT_TRUE(Near(At(320, 240 + 3 * 240 / 10 * 2414 / 1000), {0, 0, 255}, 0)) << "the moved quad";
  EXPECT_TRUE(Near(At(320, 240 + 87), {100, 100, 100}, 0)) << "between the quads";
}

// Stage 0 colour operations on texel (100, 50, 20) and diffuse (100, 100, 100).
TEST_F(GfxPixel, TextureStageColourOperations) {
  struct Case {
    TextureOp op;
    Rgb want;
  } cases[] = {
      {TextureOp::SelectArg1, {100, 50, 20}}, {TextureOp::SelectArg2, {100, 100, 100}},
      {TextureOp::Modulate, {39, 20, 8}},     {TextureOp::Modulate2x, {78, 39, 16}},
      {TextureOp::Add, {200, 150, 120}},      {TextureOp::Disable, {100, 100, 100}},
  };
  const TextureId tex = SolidTexture(4, 4, Argb(255, 100, 50, 20));
  D().SetTextureStageState(TextureStageState::ColorArg1, static_cast<uint32_t>(TextureArg::Texture));
  D().SetTextureStageState(TextureStageState::ColorArg2, static_cast<uint32_t>(TextureArg::Diffuse));
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.op));
    D().SetTextureStageState(TextureStageState::ColorOp, static_cast<uint32_t>(c.op));
    D().Clear(ClearTarget, 0, 1.0f);
    Sprite(0, 0, 32, 32, tex, 4, 4, 0, 0, 4, 4, Argb(255, 100, 100, 100));
    Read();
    EXPECT_TRUE(Near(At(16, 16), c.want, 1));
  }
}

// A red/green texture stretched over u = 0..2: the second copy shows the
// address mode.
TEST_F(GfxPixel, TextureAddressModes) {
  const uint8_t texels[] = {255, 0, 0, 255, 0, 255, 0, 255};
  const TextureId tex = D().CreateTexture(2, 1, texels, false);
  struct Case {
    TextureAddress mode;
    int thirdRed, fourthRed;  // red in the third and fourth quarter
  } cases[] = {{TextureAddress::Wrap, 255, 0}, {TextureAddress::Mirror, 0, 255}, {TextureAddress::Clamp, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    D().SetTextureStageState(TextureStageState::AddressU, static_cast<uint32_t>(c.mode));
    D().Clear(ClearTarget, 0, 1.0f);
    D().SetTexture(tex);
    Quad(0, 0, 400, 20, 0xFFFFFFFF, 0, 0, 2, 1);
    Read();
    EXPECT_EQ(At(50, 10).r, 255);
    EXPECT_EQ(At(150, 10).g, 255);
    EXPECT_EQ(At(250, 10).r, c.thirdRed);
    EXPECT_EQ(At(350, 10).r, c.fourthRed);
  }
}

// Screen pixel centres sit on whole numbers: a quad with whole-number corners
// covers exactly the pixels inside it, and a sprite's (sx + 0.5) / width
// coordinates hit texel centres.
TEST_F(GfxPixel, WholeNumberQuadsCoverExactlyTheirPixels) {
  D().SetRenderState(RenderState::ZEnable, 0);
  D().Clear(ClearTarget, 0, 1.0f);
  D().SetTexture(0);
  Quad(5, 7, 1, 1, 0xFFFFFFFF);
  Quad(20, 10, 3, 2, 0xFFFFFFFF);
  // A 4x1 sheet of distinct texels shown one to one.
  const uint8_t texels[] = {10, 0, 0, 255, 20, 0, 0, 255, 30, 0, 0, 255, 40, 0, 0, 255};
  const TextureId sheet = D().CreateTexture(4, 1, texels, false);
  D().SetTextureStageState(TextureStageState::MinFilter, static_cast<uint32_t>(TextureFilter::Linear));
  D().SetTextureStageState(TextureStageState::MagFilter, static_cast<uint32_t>(TextureFilter::Linear));
  Sprite(100, 50, 4, 1, sheet, 4, 1, 0, 0, 4, 1);
  Read();
  int lit = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 30; ++x) lit += At(x, y).r == 255;
  EXPECT_EQ(lit, 1 + 6);
  EXPECT_EQ(At(5, 7).r, 255);
  EXPECT_EQ(At(20, 10).r, 255);
  EXPECT_EQ(At(22, 11).r, 255);
  // Linear filtering at texel centres leaves each texel as it is.
  EXPECT_EQ(At(99, 50).r, 0);
  EXPECT_EQ(At(100, 50).r, 10);
  EXPECT_EQ(At(101, 50).r, 20);
  EXPECT_EQ(At(103, 50).r, 40);
  EXPECT_EQ(At(104, 50).r, 0);
  EXPECT_EQ(At(100, 51).r, 0);
}

// An 8x8 red/blue checker shrunk to one pixel. Linear filtering of the top
// level mixes the colours; the chain's last level is the top-left texel,
// because each level is point-sampled from the one above.
TEST_F(GfxPixel, MipmapChainIsPointSampledAndUsed) {
  std::vector<uint8_t> checker(8 * 8 * 4);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      uint8_t* p = &checker[(y * 8 + x) * 4];
      const bool red = (x + y) % 2 == 0;
      p[0] = red ? 255 : 0;
      p[2] = red ? 0 : 255;
      p[3] = 255;
    }
  struct Case {
    const char* name;
    bool mipmaps;
    TextureFilter mip;
    Rgb want;
    int tolerance;
  } cases[] = {
      {"chain, mip point", true, TextureFilter::Point, {255, 0, 0}, 0},
      {"chain, no mip filter", true, TextureFilter::None, {128, 0, 128}, 3},
      {"no chain, mip point", false, TextureFilter::Point, {128, 0, 128}, 3},
  };
  D().SetRenderState(RenderState::ZEnable, 0);
  D().SetTextureStageState(TextureStageState::MinFilter, static_cast<uint32_t>(TextureFilter::Linear));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TextureId tex = D().CreateTexture(8, 8, checker.data(), c.mipmaps);
    D().SetTextureStageState(TextureStageState::MipFilter, static_cast<uint32_t>(c.mip));
    D().Clear(ClearTarget, 0, 1.0f);
    D().SetTexture(tex);
    Quad(10, 10, 1, 1, 0xFFFFFFFF, 0, 0, 1, 1);
    Read();
    EXPECT_TRUE(Near(At(10, 10), c.want, c.tolerance));
    D().ReleaseTexture(tex);
  }
}

// Black quads facing the camera at a given depth, white fog.
TEST_F(GfxPixel, FogByDistance) {
  struct Case {
    const char* name;
    RenderState modeState;
    FogMode mode;
    float start, end, density, z;
    int want;
  } cases[] = {
      {"linear vertex, at start", RenderState::FogVertexMode, FogMode::Linear, 10, 110, 0, 10, 0},
      {"linear vertex, a quarter", RenderState::FogVertexMode, FogMode::Linear, 10, 110, 0, 35, 64},
      {"linear vertex, half", RenderState::FogVertexMode, FogMode::Linear, 10, 110, 0, 60, 128},
      {"linear vertex, beyond end", RenderState::FogVertexMode, FogMode::Linear, 10, 110, 0, 150, 255},
      {"linear table, half", RenderState::FogTableMode, FogMode::Linear, 10, 110, 0, 60, 128},
      {"exp, density x depth 1", RenderState::FogTableMode, FogMode::Exp, 0, 0, 0.01f, 100, 161},
      {"exp2, density x depth 0.5", RenderState::FogTableMode, FogMode::Exp2, 0, 0, 0.01f, 50, 56},
      {"no mode: no fog", RenderState::FogTableMode, FogMode::None, 10, 110, 0, 60, 0},
  };
  D().SetTransform(Transform::Projection, Perspective(0.7853982f, 1.0f, 1000.0f));
  D().SetRenderState(RenderState::FogEnable, 1);
  D().SetRenderState(RenderState::FogColor, 0xFFFFFFFF);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    D().SetRenderState(RenderState::FogVertexMode, 0);
    D().SetRenderState(RenderState::FogTableMode, 0);
    D().SetRenderState(c.modeState, static_cast<uint32_t>(c.mode));
    D().SetRenderState(RenderState::FogStart, FloatBits(c.start));
    D().SetRenderState(RenderState::FogEnd, FloatBits(c.end));
    D().SetRenderState(RenderState::FogDensity, FloatBits(c.density));
    D().Clear(ClearTarget | ClearZBuffer, Argb(0, 255, 0, 0), 1.0f);
    const float s = 0.2f * c.z;
    const Color black = Argb(255, 0, 0, 0);
    const Vertex3D quad[4] = {{-s, s, c.z, black, 0, 0}, {s, s, c.z, black, 0, 0},
                              {-s, -s, c.z, black, 0, 0}, {s, -s, c.z, black, 0, 0}};
    D().DrawPrimitive3D(Primitive::TriangleStrip, 2, quad);
    Read();
    EXPECT_TRUE(Near(At(320, 240), {c.want, c.want, c.want}, 2));
  }
  // Pre-transformed vertices are never fogged.
  D().Clear(ClearTarget, 0, 1.0f);
  Quad(0, 0, 64, 64, Argb(255, 0, 0, 0), 0, 0, 1, 1, 0.9f);
  Read();
  EXPECT_TRUE(Near(At(32, 32), {0, 0, 0}, 0));
}

// A UV sphere of radius 1, outward faces wound clockwise as seen from outside.
void BuildSphere(std::vector<MeshVertex>& vertices, std::vector<uint32_t>& indices) {
  const int rings = 48, segments = 96;
  for (int r = 0; r <= rings; ++r) {
    const float theta = 3.14159265f * r / rings;
    for (int s = 0; s <= segments; ++s) {
      const float phi = 2 * 3.14159265f * s / segments;
      const float x = std::sin(theta) * std::cos(phi), y = std::cos(theta), z = std::sin(theta) * std::sin(phi);
      vertices.push_back({x, y, z, x, y, z, 0, 0});
    }
  }
  auto at = [&](int r, int s) { return static_cast<uint32_t>(r * (segments + 1) + s); };
  auto add = [&](uint32_t a, uint32_t b, uint32_t c) {
    const MeshVertex &A = vertices[a], &B = vertices[b], &C = vertices[c];
    const Vec3 e1{B.x - A.x, B.y - A.y, B.z - A.z}, e2{C.x - A.x, C.y - A.y, C.z - A.z};
    const Vec3 n{e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x};
    if (n.x * (A.x + B.x + C.x) + n.y * (A.y + B.y + C.y) + n.z * (A.z + B.z + C.z) < 0) std::swap(b, c);
    indices.insert(indices.end(), {a, b, c});
  };
  for (int r = 0; r < rings; ++r)
    for (int s = 0; s < segments; ++s) {
      add(at(r, s), at(r + 1, s), at(r, s + 1));
      add(at(r, s + 1), at(r + 1, s), at(r + 1, s + 1));
    }
}

// The sphere at z = 5 under one directional light plus the ambient state; each
// sample pixel's colour is worked out from the sphere normal it shows.
TEST_F(GfxPixel, LitSphereUnderDirectionalLightAndAmbient) {
  std::vector<MeshVertex> vertices;
  std::vector<uint32_t> indices;
  BuildSphere(vertices, indices);
  const MeshId sphere = D().CreateMesh(vertices, indices, {{0, static_cast<uint32_t>(indices.size())}});
  ASSERT_NE(sphere, 0u);

  const Matrix projection = Perspective(0.7853982f, 1.0f, 100.0f);
  Matrix world;
  MatrixTranslation(&world, 0, 0, 5);
  D().SetTransform(Transform::Projection, projection);
  D().SetTransform(Transform::World, world);
  D().SetRenderState(RenderState::Lighting, 1);
  D().SetRenderState(RenderState::SpecularEnable, 0);
  D().SetRenderState(RenderState::Ambient, Argb(0, 64, 64, 64));
  Material material;
  material.diffuse = {1, 1, 1, 1};
  material.ambient = {1, 1, 1, 1};
  D().SetMaterial(material);

  struct Case {
    const char* name;
    bool setLight;
    Vec3 direction;
    ColorValue diffuse;
  } cases[] = {
      {"coloured light travelling +x", true, {1, 0, 0}, {1, 0.5f, 0.25f, 1}},
      {"coloured light from above", true, {0, -1, 0}, {0.25f, 1, 0.5f, 1}},
      {"light enabled without being set", false, {0, 0, 1}, {1, 1, 1, 1}},
  };
  uint32_t index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (uint32_t i = 0; i < 8; ++i) D().LightEnable(i, false);
    ++index;  // a fresh index each time, so the unset one is really never set
    if (c.setLight) {
      Light light;
      light.direction = c.direction;
      light.diffuse = c.diffuse;
      D().SetLight(index, light);
    }
    D().LightEnable(index, true);
    D().Clear(ClearTarget | ClearZBuffer, 0, 1.0f);
    D().DrawMeshSubset(sphere, 0);
    Read();
    // Screen pixel -> view ray -> first hit on the sphere -> its normal.
    const float yScale = projection.m[1][1], xScale = projection.m[0][0];
    const Vec3 toLight{-c.direction.x, -c.direction.y, -c.direction.z};
    const int samples[][2] = {{320, 240}, {290, 240}, {350, 240}, {320, 210}, {320, 270}, {300, 225}};
    for (const auto& s : samples) {
      const float dx = ((s[0] - 320.0f) / 320.0f) / xScale, dy = -((s[1] - 240.0f) / 240.0f) / yScale;
      const float a = dx * dx + dy * dy + 1, b = -10, cc = 25 - 1;
      const float t = (-b - std::sqrt(b * b - 4 * a * cc)) / (2 * a);
      const Vec3 n{dx * t, dy * t, t - 5};
      const float lambert = std::max(0.0f, n.x * toLight.x + n.y * toLight.y + n.z * toLight.z);
      auto channel = [&](float light) {
        return static_cast<int>(std::lround(std::min(1.0f, 64 / 255.0f + lambert * light) * 255));
      };
      EXPECT_TRUE(Near(At(s[0], s[1]), {channel(c.diffuse.r), channel(c.diffuse.g), channel(c.diffuse.b)}, 6))
          << "at " << s[0] << ", " << s[1];
    }
    // Outside the sphere nothing is drawn.
    EXPECT_TRUE(Near(At(100, 100), {0, 0, 0}, 0));
  }
}

// Lit vertices of the coloured 3D format have no normal: lights add nothing,
// the colour is the material's ambient under the ambient state plus its
// emissive, and the vertex gives only the alpha (its colour stands in for the
// diffuse material).
TEST_F(GfxPixel, LitColouredVerticesTakeAmbientAndEmissiveOnly) {
  D().SetTransform(Transform::Projection, Perspective(0.7853982f, 1.0f, 100.0f));
  D().SetRenderState(RenderState::Lighting, 1);
  D().SetRenderState(RenderState::Ambient, 0xFFFFFFFF);
  D().LightEnable(0, true);
  Material material;
  material.diffuse = {1, 1, 1, 1};
  material.ambient = {0.5f, 0.25f, 1, 1};
  material.emissive = {0.1f, 0, 0, 0};
  D().SetMaterial(material);
  Blend(BlendFactor::SrcAlpha, BlendFactor::InvSrcAlpha);
  D().Clear(ClearTarget | ClearZBuffer, 0, 1.0f);
  const Color c = Argb(128, 255, 0, 0);
  const Vertex3D quad[4] = {{-1, 1, 5, c, 0, 0}, {1, 1, 5, c, 0, 0}, {-1, -1, 5, c, 0, 0}, {1, -1, 5, c, 0, 0}};
  D().DrawPrimitive3D(Primitive::TriangleStrip, 2, quad);
  Read();
  EXPECT_TRUE(Near(At(320, 240), {77, 32, 128}, 2));
}

// A highlight from a light behind the camera: white at the sphere's centre
// only while specular light is enabled.
TEST_F(GfxPixel, SpecularHighlightFollowsItsSwitch) {
  std::vector<MeshVertex> vertices;
  std::vector<uint32_t> indices;
  BuildSphere(vertices, indices);
  const MeshId sphere = D().CreateMesh(vertices, indices, {{0, static_cast<uint32_t>(indices.size())}});
  Matrix world;
  MatrixTranslation(&world, 0, 0, 5);
  D().SetTransform(Transform::Projection, Perspective(0.7853982f, 1.0f, 100.0f));
  D().SetTransform(Transform::World, world);
  D().SetRenderState(RenderState::Lighting, 1);
  D().SetRenderState(RenderState::Ambient, 0);
  Light light;
  light.direction = {0, 0, 1};
  light.diffuse = {0, 0, 0, 1};
  light.specular = {1, 1, 1, 1};
  D().SetLight(0, light);
  D().LightEnable(0, true);
  Material material;
  material.diffuse = {0, 0, 0, 1};
  material.specular = {1, 1, 1, 1};
  material.power = 40;
  D().SetMaterial(material);
  struct Case {
    uint32_t specular;
    int centre;
  } cases[] = {{1, 255}, {0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.specular);
    D().SetRenderState(RenderState::SpecularEnable, c.specular);
    D().Clear(ClearTarget | ClearZBuffer, 0, 1.0f);
    D().DrawMeshSubset(sphere, 0);
    Read();
    EXPECT_TRUE(Near(At(320, 240), {c.centre, c.centre, c.centre}, 6));
    // Far off the highlight (normal about 45 degrees away) stays dark.
    EXPECT_LT(At(320 + 60, 240).r, 40);
  }
}

// Glowing balls (lit, textured, added on, no depth writes) overlapping at
// several places, sizes and alphas: drawn as instances of one draw they give
// every pixel exactly as drawn one by one, and leave the same world transform
// and material set.
TEST_F(GfxPixel, InstancedMeshDrawsMatchDrawsOneByOne) {
  std::vector<MeshVertex> vertices;
  std::vector<uint32_t> indices;
  BuildSphere(vertices, indices);
  for (size_t i = 0; i < vertices.size(); ++i) {
    vertices[i].u = static_cast<float>(i % 7) / 3;
    vertices[i].v = static_cast<float>(i % 5) / 2;
  }
  const MeshId sphere = D().CreateMesh(vertices, indices, {{0, static_cast<uint32_t>(indices.size())}});
  ASSERT_NE(sphere, 0u);
  std::vector<uint8_t> texels(8 * 8 * 4);
  for (size_t i = 0; i < texels.size(); ++i) texels[i] = static_cast<uint8_t>((i * 37) % 251);
  D().SetTexture(D().CreateTexture(8, 8, texels.data(), false));
  D().SetTextureStageState(TextureStageState::MagFilter, static_cast<uint32_t>(TextureFilter::Linear));
  D().SetTransform(Transform::Projection, Perspective(0.7853982f, 1.0f, 100.0f));
  D().SetRenderState(RenderState::Lighting, 1);
  D().SetRenderState(RenderState::Ambient, 0xFFFFFFFF);
  D().SetRenderState(RenderState::ZWriteEnable, 0);
  D().SetRenderState(RenderState::CullMode, static_cast<uint32_t>(CullMode::None));
  Light light;
  light.direction = {0.3f, -0.8f, 0.5f};
  light.diffuse = {0.9f, 0.7f, 0.5f, 1};
  D().SetLight(0, light);
  D().LightEnable(0, true);
  Blend(BlendFactor::SrcAlpha, BlendFactor::One);
  Material material;
  material.diffuse = {0.3f, 0.5f, 0.7f, 1};
  material.ambient = {0.3f, 0.5f, 0.7f, 1};
  std::vector<MeshInstance> balls;
  for (int i = 0; i < 6; ++i) {
    Matrix scale, turn, move, world;
    MatrixScaling(&scale, 0.5f + 0.3f * i, 0.7f + 0.1f * i, 0.6f + 0.2f * i);
    MatrixRotationZ(&turn, 0.4f * i);
    MatrixTranslation(&move, -1.5f + 0.6f * i, 0.3f * (i % 3) - 0.3f, 6.0f + 0.5f * i);
    MatrixMultiply(&world, &scale, &turn);
    MatrixMultiply(&world, &world, &move);
    balls.push_back({world, 0.15f + 0.17f * i});
  }
  auto draw = [&](bool together) {
    D().Clear(ClearTarget | ClearZBuffer, Argb(0, 40, 20, 10), 1.0f);
    if (together) {
      D().DrawMeshInstances(sphere, 0, material, balls.data(), static_cast<uint32_t>(balls.size()));
    } else {
      for (const MeshInstance& ball : balls) {
        Material m = material;
        m.diffuse.a = m.ambient.a = ball.alpha;
        D().SetTransform(Transform::World, ball.world);
        D().SetMaterial(m);
        D().DrawMeshSubset(sphere, 0);
      }
    }
    return Read();
  };
  const std::vector<uint8_t> oneByOne = draw(false);
  // Something was drawn, bright enough to saturate where the balls pile up.
  EXPECT_GT(At(320, 240).g, 60);
  D().SetTransform(Transform::World, Matrix{});
  const std::vector<uint8_t> together = draw(true);
  size_t differing = 0;
  for (size_t i = 0; i < together.size(); ++i) differing += together[i] != oneByOne[i];
  EXPECT_EQ(differing, 0u);
  const Matrix world = D().GetTransform(Transform::World);
  EXPECT_EQ(std::memcmp(&world, &balls.back().world, sizeof world), 0);
}

// Quadrants red, green, blue, white and a one-pixel magenta marker; copied into
// a 1024x512 render target and drawn back with texel-centre coordinates.
TEST_F(GfxPixel, BackBufferCopyDrawnBackKeepsOrientation) {
  D().SetRenderState(RenderState::ZEnable, 0);
  D().Clear(ClearTarget, Argb(0, 255, 0, 0), 1.0f);
  D().SetTexture(0);
  Quad(320, 0, 320, 240, Argb(255, 0, 255, 0));
  Quad(0, 240, 320, 240, Argb(255, 0, 0, 255));
  Quad(320, 240, 320, 240, Argb(255, 255, 255, 255));
  Quad(5, 7, 1, 1, Argb(255, 255, 0, 255));

  const TextureId screen = D().CreateRenderTarget(1024, 512);
  ASSERT_NE(screen, 0u);
  D().CopyBackBuffer({0, 0, 640, 480}, screen, 0, 0);
  // The lower-left quadrant again, into the texture's spare room at (700, 20).
  D().CopyBackBuffer({0, 240, 320, 480}, screen, 700, 20);

  D().Clear(ClearTarget, 0, 1.0f);
  Sprite(0, 0, 640, 480, screen, 1024, 512, 0, 0, 640, 480);
  Read();
  EXPECT_TRUE(Near(At(100, 100), {255, 0, 0}, 0));
  EXPECT_TRUE(Near(At(500, 100), {0, 255, 0}, 0));
  EXPECT_TRUE(Near(At(100, 400), {0, 0, 255}, 0));
  EXPECT_TRUE(Near(At(500, 400), {255, 255, 255}, 0));
  EXPECT_TRUE(Near(At(5, 7), {255, 0, 255}, 0));
  EXPECT_TRUE(Near(At(6, 7), {255, 0, 0}, 0));
  EXPECT_TRUE(Near(At(5, 8), {255, 0, 0}, 0));
  EXPECT_TRUE(Near(At(4, 7), {255, 0, 0}, 0));

  D().Clear(ClearTarget, 0, 1.0f);
  Sprite(0, 0, 320, 240, screen, 1024, 512, 700, 20, 320, 240);
  Read();
  EXPECT_TRUE(Near(At(10, 10), {0, 0, 255}, 0));
  EXPECT_TRUE(Near(At(310, 230), {0, 0, 255}, 0));

  // Copies into the picture's own texture size are clipped, never a fault.
  D().CopyBackBuffer({600, 400, 700, 520}, screen, 1000, 500);
}

uint32_t LittleU32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

// The saved picture is 640x480, 24-bit, and its top-left is the picture's top-left.
TEST_F(GfxPixel, SavedBackBufferHasSizeAndOrientation) {
  D().SetRenderState(RenderState::ZEnable, 0);
  D().Clear(ClearTarget, Argb(0, 0, 0, 0), 1.0f);
  D().SetTexture(0);
  Quad(0, 0, 10, 10, Argb(255, 255, 0, 0));      // top left
  Quad(630, 470, 10, 10, Argb(255, 0, 0, 255));  // bottom right
  Read();
  const ScratchFolder scratch("pixel");
  const std::string path = (scratch / "shot.bmp").string();
  ASSERT_TRUE(WriteBmp(path, kBackBufferWidth, kBackBufferHeight, pixels_.data()));
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::remove(path.c_str());
  ASSERT_EQ(file.size(), 54u + 640u * 480u * 3u);
  EXPECT_EQ(LittleU32(file, 18), 640u);
  EXPECT_EQ(LittleU32(file, 22), 480u);
  // Rows are stored bottom-up, pixels as blue, green, red.
  auto stored = [&](int x, int y) {
    const size_t at = 54 + (static_cast<size_t>(479 - y) * 640 + x) * 3;
    return Rgb{file[at + 2], file[at + 1], file[at]};
  };
  EXPECT_TRUE(Near(stored(2, 2), {255, 0, 0}, 0));
  EXPECT_TRUE(Near(stored(637, 477), {0, 0, 255}, 0));
  EXPECT_TRUE(Near(stored(637, 2), {0, 0, 0}, 0));
}

// The pipeline warm-up at start leaves nothing behind: a device that warmed up
// hands out the same ids, reports the same states and draws the same first
// frame (default states first, then blending, a lit mesh, a copy of the picture
// drawn back) as one that did not.
TEST(GfxWarmUpPixel, LeavesStatesIdsAndPictureAsWithout) {
  struct Run {
    std::vector<uint32_t> seen;  // states, ids and the error count
    std::vector<uint8_t> pixels;
  };
  auto draw = [](const char* warm, Run& run) {
    setenv("NIMBREL_GL_WARM_UP", warm, 1);
    std::string error;
    std::unique_ptr<Device> device = CreateOffscreenGLDevice(&error);
    unsetenv("NIMBREL_GL_WARM_UP");
    if (!device) return false;
    Device& d = *device;
    for (size_t i = 0; i < kRenderStateCount; ++i) run.seen.push_back(d.GetRenderState(static_cast<RenderState>(i)));
    for (size_t i = 0; i < kTextureStageStateCount; ++i)
      run.seen.push_back(d.GetTextureStageState(static_cast<TextureStageState>(i)));
    const Matrix world = d.GetTransform(Transform::World);
    uint32_t bits[16];
    std::memcpy(bits, &world.m[0][0], sizeof bits);
    run.seen.insert(run.seen.end(), bits, bits + 16);
    auto quad = [&d](float x, float y, float w, float h, Color c) {
      const Vertex2D v[4] = {{x, y, 0.5f, 1, c, 0, 0}, {x + w, y, 0.5f, 1, c, 1, 0},
                             {x, y + h, 0.5f, 1, c, 0, 1}, {x + w, y + h, 0.5f, 1, c, 1, 1}};
      d.DrawPrimitive2D(Primitive::TriangleStrip, 2, v);
    };
    d.BeginScene();
    d.Clear(ClearTarget | ClearZBuffer, Argb(255, 20, 40, 60), 1.0f);
    quad(10, 10, 200, 200, Argb(100, 200, 50, 10));  // the device's own defaults: opaque, no texture
    std::vector<uint8_t> checker(4 * 4 * 4);
    for (size_t i = 0; i < checker.size(); ++i) checker[i] = static_cast<uint8_t>(i % 8 < 4 ? 40 * i : 255 - 9 * i);
    const TextureId texture = d.CreateTexture(4, 4, checker.data(), false);
    d.SetTexture(texture);
    d.SetRenderState(RenderState::AlphaBlendEnable, 1);
    d.SetRenderState(RenderState::SrcBlend, static_cast<uint32_t>(BlendFactor::SrcAlpha));
    d.SetRenderState(RenderState::DestBlend, static_cast<uint32_t>(BlendFactor::InvSrcAlpha));
    quad(100, 100, 200, 150, Argb(200, 255, 255, 255));
    d.SetRenderState(RenderState::DestBlend, static_cast<uint32_t>(BlendFactor::One));
    quad(250, 50, 100, 300, Argb(128, 90, 200, 255));
    const std::vector<MeshVertex> corners = {{-0.9f, -0.9f, 0.5f, 0, 0, -1, 0, 0}, {0.1f, -0.9f, 0.5f, 0, 0, -1, 1, 0},
                                             {-0.9f, 0.1f, 0.5f, 0, 0, -1, 0, 1}};
    const MeshId mesh = d.CreateMesh(corners, {0, 1, 2}, {{0, 3}});
    d.SetRenderState(RenderState::AlphaBlendEnable, 0);
    d.SetRenderState(RenderState::Lighting, 1);
    d.SetRenderState(RenderState::Ambient, Argb(255, 120, 160, 80));
    d.SetMaterial({{1, 1, 1, 1}, {1, 1, 1, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0});
    d.DrawMeshSubset(mesh, 0);
    const TextureId copy = d.CreateRenderTarget(256, 256);
    d.CopyBackBuffer({0, 0, 256, 256}, copy, 0, 0);
    d.SetRenderState(RenderState::Lighting, 0);
    d.SetTexture(copy);
    quad(400, 250, 200, 200, Argb(255, 255, 255, 255));
    d.EndScene();
    d.ReadBackBuffer(run.pixels);
    run.seen.insert(run.seen.end(), {texture, mesh, copy, GLDeviceErrorCount(d)});
    return true;
  };
  Run warmed, cold;
  if (!draw("1", warmed) || !draw("0", cold)) GTEST_SKIP() << "no OpenGL context can be created here";
  EXPECT_EQ(warmed.seen, cold.seen);
  EXPECT_TRUE(warmed.pixels == cold.pixels) << "the first frame differs after the warm-up";
  EXPECT_EQ(warmed.seen.back(), 0u);
}

// A device on a window the shell made: frames present without errors, and a
// missing window is a clear error instead of a crash.
TEST(GfxWindowDevice, PresentsIntoItsWindow) {
  std::string error;
  EXPECT_EQ(CreateGLDevice(nullptr, &error), nullptr);
  EXPECT_FALSE(error.empty());
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << "no video: " << SDL_GetError();
  SDL_Window* window = SDL_CreateWindow("gfx test", 0, 0, 800, 500, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (!window) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    GTEST_SKIP() << "no window: " << SDL_GetError();
  }
  {
    auto device = CreateGLDevice(window, &error);
    ASSERT_NE(device, nullptr) << error;
    for (int frame = 0; frame < 3; ++frame) {
      device->BeginScene();
      device->Clear(ClearTarget | ClearZBuffer, 0xFF336699, 1.0f);
      device->EndScene();
      EXPECT_TRUE(device->Present());
    }
    EXPECT_TRUE(device->Reset());
    std::vector<uint8_t> rgba;
    device->ReadBackBuffer(rgba);
    ASSERT_EQ(rgba.size(), 640u * 480u * 4u);
    EXPECT_EQ(rgba[0], 0x33);
    EXPECT_EQ(GLDeviceErrorCount(*device), 0u);
  }
  SDL_DestroyWindow(window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

TEST(GfxLetterbox, LargestCentredFourByThree) {
  struct Case {
    int w, h;
    PresentRect want;
  } cases[] = {
      {640, 480, {0, 0, 640, 480}},      {1280, 960, {0, 0, 1280, 960}}, {1920, 1080, {240, 0, 1440, 1080}},
      {800, 700, {0, 50, 800, 600}},     {1366, 768, {171, 0, 1024, 768}},
  };
  for (const Case& c : cases) {
    const PresentRect r = LetterboxRect(c.w, c.h);
    EXPECT_EQ(r.x, c.want.x) << c.w << "x" << c.h;
    EXPECT_EQ(r.y, c.want.y) << c.w << "x" << c.h;
    EXPECT_EQ(r.width, c.want.width) << c.w << "x" << c.h;
    EXPECT_EQ(r.height, c.want.height) << c.w << "x" << c.h;
  }
}

}  // namespace
}  // namespace nimbrel
