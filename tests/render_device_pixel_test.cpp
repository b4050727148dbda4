// Debug text on the OpenGL device: each glyph texel becomes a crisp 1 x 2 block.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/gl/gl_device.h"
#include "render/device.h"

namespace nimbrel {
namespace {

TEST(DeviceDebugTextPixel, GlyphTexelsLandOnWholePixels) {
  if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
  std::string error;
  std::unique_ptr<gfx::Device> device = CreateOffscreenGLDevice(&error);
  if (!device) GTEST_SKIP() << "no OpenGL context can be created here: " << error;
  ASSERT_EQ(CreateRenderDevice(device.get(), false), 1);
  device->Clear(gfx::ClearTarget | gfx::ClearZBuffer, 0xFF000000u, 1.0f);
  device->BeginScene();
  DrawDebugText("H!", 10, 20, 100, 16, 0xFFFFFFFFu);
  device->EndScene();
  std::vector<uint8_t> pixels;
  device->ReadBackBuffer(pixels);
  ReleaseRenderDevice();
  ASSERT_EQ(pixels.size(), 640u * 480u * 4u);

  // "H" then "!", five columns from one pixel into each 8-pixel cell.
  const char* const rows[7] = {
      ".#...#.....#....",
      ".#...#.....#....",
      ".#...#.....#....",
      ".#####.....#....",
      ".#...#.....#....",
      ".#...#..........",
      ".#...#.....#....",
  };
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      const bool lit = y < 14 && rows[y / 2][x] == '#';
      const uint8_t* p = &pixels[(static_cast<size_t>(20 + y) * 640 + 10 + x) * 4];
      EXPECT_EQ(p[0], lit ? 255 : 0) << "pixel (" << x << ", " << y << ")";
    }
  }
}

}  // namespace
}  // namespace nimbrel
