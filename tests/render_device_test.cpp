/*
 * Drives the render device layer against a recording device and checks the states, transforms,
 * lights, textures and draws that reach it. The fixture creates the layer around its own device
 * before a test and releases it afterwards, while the fog test builds a fresh device for each
 * capability it tries. Render states are plain 32-bit values on the device, so enums are cast and
 * floats are read back from their bits. Tests that look at draws clear the log first, since it
 * would otherwise still hold earlier work.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "archive_fixture.h"
#include "common/math.h"
#include "platform/null/recording_device.h"
#include "render/device.h"
#include "render/fade.h"
#include "render/texture.h"

namespace nimbrel {
namespace {

using gfx::RenderState;
using gfx::TextureStageState;

// Scoped enums neither convert to integers nor stream into a failure message by themselves, so
// both uses go through this cast.
template <typename E>
uint32_t U(E e) {
  return static_cast<uint32_t>(e);
}

// The device is a member, so it outlives TearDown: the layer lets go of it before it is destroyed.
class RenderDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(CreateRenderDevice(&dev, false), 1); }
  void TearDown() override { ReleaseRenderDevice(); }
  RecordingDevice dev;
};

// An eps of 0 demands equal elements. The message gives row and column of the element that
// differs.
void ExpectMatrixNear(const Matrix& a, const Matrix& b, float eps) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(a.m[r][c], b.m[r][c], eps) << r << "," << c;
}

TEST_F(RenderDeviceTest, CreationSetsTheBaseline) {
  // NotEqual against a reference of 0 makes the alpha test drop just the pixels whose alpha is 0.
  // Blending starts off, so drawing code has to switch it on for itself.
  const struct {
    RenderState state;
    uint32_t value;
  } states[] = {
      {RenderState::CullMode, U(gfx::CullMode::CounterClockwise)},
      {RenderState::FillMode, U(gfx::FillMode::Solid)},
      {RenderState::ShadeMode, U(gfx::ShadeMode::Gouraud)},
      {RenderState::ZEnable, 1},
      {RenderState::AlphaBlendEnable, 0},
      {RenderState::AlphaTestEnable, 1},
      {RenderState::AlphaFunc, U(gfx::CompareFunc::NotEqual)},
      {RenderState::AlphaRef, 0},
      {RenderState::SpecularEnable, 1},
      {RenderState::Ambient, 0x20202020u},
      {RenderState::Lighting, 1},
  };
  for (const auto& s : states) EXPECT_EQ(dev.GetRenderState(s.state), s.value) << U(s.state);
  const struct {
    TextureStageState state;
    uint32_t value;
  } stages[] = {
      {TextureStageState::ColorOp, U(gfx::TextureOp::Modulate)},
      {TextureStageState::ColorArg1, U(gfx::TextureArg::Texture)},
      {TextureStageState::ColorArg2, U(gfx::TextureArg::Current)},
      {TextureStageState::AlphaOp, U(gfx::TextureOp::Modulate)},
      {TextureStageState::AlphaArg1, U(gfx::TextureArg::Texture)},
      {TextureStageState::AlphaArg2, U(gfx::TextureArg::Current)},
      {TextureStageState::MipFilter, U(gfx::TextureFilter::None)},
      {TextureStageState::MinFilter, U(gfx::TextureFilter::Linear)},
      {TextureStageState::MagFilter, U(gfx::TextureFilter::Linear)},
      {TextureStageState::AddressU, U(gfx::TextureAddress::Wrap)},
      {TextureStageState::AddressV, U(gfx::TextureAddress::Wrap)},
  };
  for (const auto& s : stages) EXPECT_EQ(dev.GetTextureStageState(s.state), s.value) << U(s.state);

  Matrix identity;
  MatrixIdentity(&identity);
  ExpectMatrixNear(dev.GetTransform(gfx::Transform::View), identity, 0.0f);
  // The default projection: 45 degrees, near 10, far 1500, 4:3.
  const Matrix p = dev.GetTransform(gfx::Transform::Projection);
  // The vertical scale is 1 / tan(45 / 2 degrees) = 2.4142.
  EXPECT_NEAR(p.m[1][1], 2.4142135f, 1e-5f);
  // The horizontal scale is the vertical one divided by the 4:3 aspect, hence the factor 0.75.
  EXPECT_NEAR(p.m[0][0], 2.4142135f * 0.75f, 1e-5f);
  // Depth maps near to 0 and far to 1: far / (far - near) here, and -near * far / (far - near) in
  // the translation row. At z = 10 the two terms cancel.
  EXPECT_NEAR(p.m[2][2], 1500.0f / 1490.0f, 1e-6f);
  // This 1 copies view z into w for the perspective divide. The positive sign means a left-handed
  // view that looks along +z.
  EXPECT_EQ(p.m[2][3], 1.0f);
  EXPECT_NEAR(p.m[3][2], -10.0f * 1500.0f / 1490.0f, 1e-5f);
  EXPECT_EQ(p.m[3][3], 0.0f);

  // A sine reaches 1 at a quarter turn, so this entry also pins the scale of the table's index.
  EXPECT_EQ(SineTable[4096], 1.0f);  // the sine table is built
  ASSERT_NE(screenFade.snapshotTexture, nullptr);
  const RecordedTexture* snap = dev.FindTexture(screenFade.snapshotTexture->texture);
  ASSERT_NE(snap, nullptr);
  // It has to be a render target because the back buffer is copied into it when a snapshot fade
  // starts. 1024 x 512 are the next powers of two that hold a 640 x 480 picture.
  EXPECT_TRUE(snap->renderTarget);
  EXPECT_EQ(snap->width, 1024);
  EXPECT_EQ(snap->height, 512);

  // Released here to inspect what is left behind. TearDown releases again, so a second call with
  // no device must be harmless.
  ReleaseRenderDevice();
  EXPECT_EQ(GetDevice(), nullptr);
  EXPECT_EQ(dev.LiveTextureCount(), 0u);  // fade and debug-font textures are gone
}

// Runs without the fixture, whose SetUp insists that creation succeeds. A failed creation must
// leave no current device.
TEST(RenderDeviceCreateTest, NoDeviceFails) {
  EXPECT_EQ(CreateRenderDevice(nullptr, false), 0);
  EXPECT_EQ(GetDevice(), nullptr);
}

TEST_F(RenderDeviceTest, AmbientColourTruncatesEachComponent) {
  const struct {
    float a, r, g, b;
    uint32_t packed;
  } cases[] = {
      {0.5f, 0.3f, 0.3f, 0.3f, 0x7F4C4C4Cu},
      {1.0f, 1.0f, 1.0f, 1.0f, 0xFFFFFFFFu},
      {0.0f, 0.0f, 0.0f, 0.0f, 0x00000000u},
      {0.0f, 1.0f, 0.5f, 0.25f, 0x00FF7F3Fu},
  };
  for (const auto& c : cases) {
    SetAmbientColor(c.a, c.r, c.g, c.b);
    EXPECT_EQ(dev.GetRenderState(RenderState::Ambient), c.packed);
  }
}

// Fog goes to the vertex mode if the device supports it and to the table mode otherwise. The mode
// not used must read None, so that fog is not set up in both places.
TEST(RenderDeviceFogTest, ModeAndParametersByCapability) {
  const struct {
    bool vertexFog;
    gfx::FogMode mode;
    gfx::FogMode vertexMode, tableMode;
    float start, end, density;  // the values expected afterwards
  } cases[] = {
      {true, gfx::FogMode::Linear, gfx::FogMode::Linear, gfx::FogMode::None, 400.0f, 2800.0f, 1.0f},
      {false, gfx::FogMode::Linear, gfx::FogMode::None, gfx::FogMode::Linear, 400.0f, 2800.0f, 1.0f},
      // Exponential modes take the density from the start argument, start and end stay.
      {true, gfx::FogMode::Exp, gfx::FogMode::Exp, gfx::FogMode::None, 0.0f, 1.0f, 400.0f},
      {false, gfx::FogMode::Exp2, gfx::FogMode::None, gfx::FogMode::Exp2, 0.0f, 1.0f, 400.0f},
  };
  for (const auto& c : cases) {
    // A new device for each case starts from default fog parameters. With a shared one, values
    // left by a linear case would hide whether an exponential case leaves start and end alone.
    RecordingDevice dev;
    dev.SetSupportsVertexFog(c.vertexFog);
    ASSERT_EQ(CreateRenderDevice(&dev, false), 1);
    SetFog(c.mode, 400.0f, 2800.0f, 0xFF112233u);
    EXPECT_EQ(dev.GetRenderState(RenderState::FogEnable), 1u);
    EXPECT_EQ(dev.GetRenderState(RenderState::FogColor), 0xFF112233u);
    EXPECT_EQ(dev.GetRenderState(RenderState::FogVertexMode), U(c.vertexMode));
    EXPECT_EQ(dev.GetRenderState(RenderState::FogTableMode), U(c.tableMode));
    // The state holds the float's bit pattern, so a numeric cast of the integer would give a wrong
    // value.
    EXPECT_EQ(gfx::BitsFloat(dev.GetRenderState(RenderState::FogStart)), c.start);
    EXPECT_EQ(gfx::BitsFloat(dev.GetRenderState(RenderState::FogEnd)), c.end);
    EXPECT_EQ(gfx::BitsFloat(dev.GetRenderState(RenderState::FogDensity)), c.density);
    // Must come before the end of the loop body, where the device goes out of scope.
    ReleaseRenderDevice();
  }
}

TEST_F(RenderDeviceTest, ViewCameraTiltTurnsTheWorldAboutX) {
  const Vec3 eye{3, 4, -20}, at{1, 2, 3}, up{0, 1, 0};
  Matrix look;
  MatrixLookAtLH(&look, &eye, &at, &up);

  // With no tilt the view is the plain look-at matrix.
  SetViewCamera(eye, at, up, 0.0f);
  ExpectMatrixNear(dev.GetTransform(gfx::Transform::View), look, 1e-6f);

  // The tilt is applied to world points before the look-at. A 90 degree turn about x carries (0,
  // 1, 0) to (0, 0, 1), so the tilted view of the first point must equal the plain view of the
  // second.
  SetViewCamera(eye, at, up, 90.0f);
  const Matrix view = dev.GetTransform(gfx::Transform::View);
  Vec3 tilted, plain;
  const Vec3 p{0, 1, 0}, q{0, 0, 1};
  Vec3TransformPoint(&tilted, &view, &p);
  Vec3TransformPoint(&plain, &look, &q);
  EXPECT_NEAR(tilted.x, plain.x, 1e-5f);
  EXPECT_NEAR(tilted.y, plain.y, 1e-5f);
  EXPECT_NEAR(tilted.z, plain.z, 1e-5f);

  Matrix product, identity;
  // The stored inverse has to include the tilt as well. If it were made from the look-at alone,
  // the product would not be the identity.
  const Matrix inverse = GetInverseView();
  MatrixMultiply(&product, &view, &inverse);
  MatrixIdentity(&identity);
  ExpectMatrixNear(product, identity, 1e-5f);
}

TEST_F(RenderDeviceTest, CameraAndProjectionFeedTheScreenProjection) {
  // The angle is in radians: 0.7853982 is 45 degrees.
  SetProjection(0.7853982f, 0.1f, 3000.0f);
  const Vec3 eye{0, 5, -30}, at{2, 1, 0}, up{0, 1, 0};
  SetViewCamera(eye, at, up, 0.0f);
  int32_t screen[2];
  // The camera's target lies on the view axis, so it lands in the middle of the 640 x 480 screen
  // whatever the field of view.
  WorldToScreen(screen, &at);
  EXPECT_EQ(screen[0], 320);
  EXPECT_EQ(screen[1], 240);
  const Vec3 above{2, 2, 0};  // a point above the target shows higher up
  WorldToScreen(screen, &above);
  // Screen y grows downwards, so higher up means a smaller value.
  EXPECT_LT(screen[1], 240);
}

TEST_F(RenderDeviceTest, DirectionalLightIsSetAndEnabled) {
  // After the direction come diffuse red, green and blue, then one grey level for ambient and one
  // for specular.
  SetDirectionalLight(1, Vec3{-5, -1, -5}, 1.0f, 0.5f, 0.25f, 0.15f, 0.25f);
  ASSERT_TRUE(dev.LightEnabled(1));
  const gfx::Light l = dev.LightAt(1);
  EXPECT_EQ(l.type, gfx::LightType::Directional);
  EXPECT_EQ(l.diffuse.r, 1.0f);
  EXPECT_EQ(l.diffuse.g, 0.5f);
  EXPECT_EQ(l.diffuse.b, 0.25f);
  EXPECT_EQ(l.diffuse.a, 1.0f);
  EXPECT_EQ(l.ambient.r, 0.15f);
  EXPECT_EQ(l.ambient.a, 1.0f);
  EXPECT_EQ(l.specular.g, 0.25f);
  // The direction is passed on as given, not scaled to unit length.
  EXPECT_EQ(l.direction.x, -5.0f);
  EXPECT_EQ(l.direction.z, -5.0f);
  EXPECT_EQ(l.range, 0.0f);
}

TEST_F(RenderDeviceTest, DebugTextBreaksWordsAndTurnsFogOn) {
  // The two states are treated differently: depth testing returns to the caller's value, whereas
  // fog ends up on even though it was off here.
  dev.SetRenderState(RenderState::ZEnable, 0);  // whatever the caller had stays
  dev.SetRenderState(RenderState::FogEnable, 0);
  dev.ClearLog();
  // Four columns of 8 pixels: "ab cd" needs five, so it breaks at the space; a
  // word longer than a line is cut.
  DrawDebugText("ab cd\nlongword", 10, 20, 32, 100, 0xFFFF0000u);
  std::vector<std::pair<float, float>> corners;
  // There is one draw per visible glyph. The space where the line breaks and the line feed produce
  // none.
  for (const RecordedDraw& d : dev.Draws()) {
    EXPECT_EQ(d.State(RenderState::FogEnable), 0u);
    EXPECT_TRUE(d.Blending());
    EXPECT_EQ(d.vertices2D[0].color, 0xFFFF0000u);
    corners.push_back({d.vertices2D[0].x, d.vertices2D[0].y});
  }
  const std::vector<std::pair<float, float>> expected = {
      {10, 20}, {18, 20},                       // ab
      {10, 36}, {18, 36},                       // cd
      {10, 52}, {18, 52}, {26, 52}, {34, 52},   // long
      {10, 68}, {18, 68}, {26, 68}, {34, 68}};  // word
  EXPECT_EQ(corners, expected);
  EXPECT_EQ(dev.GetRenderState(RenderState::FogEnable), 1u);
  EXPECT_EQ(dev.GetRenderState(RenderState::ZEnable), 0u);
  EXPECT_EQ(dev.GetRenderState(RenderState::AlphaBlendEnable), 0u);
  // The filter must be back at the creation baseline, or textures drawn after debug text would be
  // sampled differently.
  EXPECT_EQ(dev.GetTextureStageState(TextureStageState::MinFilter), U(gfx::TextureFilter::Linear));

  // Lines below the rectangle are not drawn.
  dev.ClearLog();
  // The lines start at y 0, 16 and 32 in a rectangle 20 high. The second is drawn although its 16
  // pixels reach past the bottom, because its top is inside; the third starts below.
  DrawDebugText("a\nb\nc", 0, 0, 64, 20, 0xFFFFFFFFu);
  EXPECT_EQ(dev.Draws().size(), 2u);
}

TEST_F(RenderDeviceTest, SaveBackBufferWritesTheWholePicture) {
  testing::ScratchDir dir;
  dev.Clear(gfx::ClearTarget, 0xFF102030u, 1.0f);
  // Saving ends the scene once, which a caller in the middle of a frame has to allow for.
  const int ends = dev.EndSceneCount();
  ASSERT_TRUE(SaveBackBuffer("ScreenShot0000.bmp"));
  EXPECT_EQ(dev.EndSceneCount(), ends + 1);
  const std::string bmp = testing::ScratchDir::Read("ScreenShot0000.bmp");
  // 54 bytes of headers, then three bytes per pixel. A row is 1920 bytes, already a multiple of
  // four, so BMP row padding adds nothing.
  ASSERT_EQ(bmp.size(), 54u + 640u * 480u * 3u);
  EXPECT_EQ(bmp.substr(0, 2), "BM");
  // Bottom-up rows of blue, green, red.
  EXPECT_EQ(static_cast<uint8_t>(bmp[54]), 0x30);
  EXPECT_EQ(static_cast<uint8_t>(bmp[55]), 0x20);
  EXPECT_EQ(static_cast<uint8_t>(bmp[56]), 0x10);
  // A path that cannot be opened is reported through the result.
  EXPECT_FALSE(SaveBackBuffer("no/such/folder/shot.bmp"));
}

}  // namespace
}  // namespace nimbrel
