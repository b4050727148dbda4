// Sprites and rectangles on the OpenGL device: a loaded image drawn 1:1 lands
// texel for texel, and mode 6 inverts what lies behind a rectangle.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "archive_fixture.h"
#include "platform/gl/gl_device.h"
#include "render/device.h"
#include "render/texture.h"
#include "render_texture_images.h"

namespace nimbrel {
namespace {

class TexturePixel : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    std::string error;
    device = CreateOffscreenGLDevice(&error);
    if (!device) GTEST_SKIP() << "no OpenGL context can be created here: " << error;
    ASSERT_EQ(CreateRenderDevice(device.get(), false), 1);
  }
  void TearDown() override {
    if (device) ReleaseRenderDevice();
  }
  uint32_t At(int x, int y) const {
    const uint8_t* p = &pixels[(static_cast<size_t>(y) * 640 + x) * 4];
    return static_cast<uint32_t>(p[0]) << 16 | p[1] << 8 | p[2];
  }
  void Finish() {
    device->EndScene();
    device->ReadBackBuffer(pixels);
    ASSERT_EQ(pixels.size(), 640u * 480u * 4u);
  }

  std::unique_ptr<gfx::Device> device;
  std::vector<uint8_t> pixels;
};

TEST_F(TexturePixel, LoadedImageDrawnOneToOneIsExact) {
  testing::ScratchDir dir;
  // A 4 x 4 image of 16 different opaque colours, drawn with the baseline's
  // linear filtering: sampling at texel centres keeps every texel crisp.
  std::vector<uint8_t> rgba(4 * 4 * 4);
  for (int i = 0; i < 16; ++i) {
    rgba[i * 4] = static_cast<uint8_t>(i * 16);
    rgba[i * 4 + 1] = static_cast<uint8_t>(255 - i * 16);
    rgba[i * 4 + 2] = static_cast<uint8_t>((i * 97) & 0xFF);
    rgba[i * 4 + 3] = 255;
  }
  testing::ScratchDir::Write("SPRITE.PNG", testing::EncodePng(4, 4, rgba));
  Texture* t = LoadTexture("sprite");
  ASSERT_NE(t, nullptr);
  device->Clear(gfx::ClearTarget | gfx::ClearZBuffer, 0xFF000000u, 1.0f);
  device->BeginScene();
  DrawSpriteBlend(10, 20, 4, 4, t, 0, 0, 4, 4, 16, 0xFFFFFFFFu);
  Finish();
  FreeTexture(t);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      const uint8_t* s = &rgba[(y * 4 + x) * 4];
      const uint32_t want = static_cast<uint32_t>(s[0]) << 16 | s[1] << 8 | s[2];
      EXPECT_EQ(At(10 + x, 20 + y), want) << x << "," << y;
    }
  }
  EXPECT_EQ(At(9, 20), 0u);
  EXPECT_EQ(At(14, 23), 0u);
  EXPECT_EQ(At(10, 24), 0u);
}

TEST_F(TexturePixel, InvertingRectangle) {
  device->Clear(gfx::ClearTarget | gfx::ClearZBuffer, 0xFF204080u, 1.0f);
  device->BeginScene();
  DrawRect(100, 100, 50, 40, 6, 0xFFFFFFFFu);
  Finish();
  EXPECT_EQ(At(100, 100), 0xDFBF7Fu);
  EXPECT_EQ(At(149, 139), 0xDFBF7Fu);
  EXPECT_EQ(At(150, 120), 0x204080u);
  EXPECT_EQ(At(120, 140), 0x204080u);
}

}  // namespace
}  // namespace nimbrel
