// DrawText on the OpenGL device: a synthetic glyph sheet drawn through the real
// rasteriser gives the picture the layout rules predict.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/gl/gl_device.h"
#include "render/device.h"
#include "render/font.h"

namespace nimbrel {
namespace {

// Sheet 0 cells of "A" (row 1, column 5) and "B" (row 1, column 6): A's left half
// is opaque red, B's top half opaque green, everything else fully transparent.
std::vector<uint8_t> GlyphSheet() {
  std::vector<uint8_t> rgba(512 * 512 * 4, 0);
  auto fill = [&](int x0, int y0, int w, int h, uint8_t r, uint8_t g) {
    for (int y = y0; y < y0 + h; ++y)
      for (int x = x0; x < x0 + w; ++x) {
        uint8_t* p = &rgba[(static_cast<size_t>(y) * 512 + x) * 4];
        p[0] = r, p[1] = g, p[2] = 0, p[3] = 255;
      }
  };
  fill(5 * 24, 24, 12, 24, 255, 0);
  fill(6 * 24, 24, 24, 12, 0, 255);
  return rgba;
}

struct Region {
  int x0, y0, x1, y1;  // half-open
  int r, g, b;
};

TEST(FontPixel, DrawTextMatchesTheExpectedPicture) {
  if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
  std::string error;
  std::unique_ptr<gfx::Device> device = CreateOffscreenGLDevice(&error);
  if (!device) GTEST_SKIP() << "no OpenGL context can be created here: " << error;
  ASSERT_EQ(CreateRenderDevice(device.get(), false), 1);
  const std::vector<uint8_t> sheet = GlyphSheet();
  Texture glyphs;
  glyphs.texture = device->CreateTexture(512, 512, sheet.data(), true);
  glyphs.width = glyphs.height = 512;
  fontSheets[0] = &glyphs;

  device->Clear(gfx::ClearTarget | gfx::ClearZBuffer, 0xFF000000u, 1.0f);
  device->BeginScene();
  // Characters 0 and 1 in full, two line feeds, then character 4 half revealed.
  DrawText("AB\n\nA", 100, 50, 1.0f, 16, 0xFFFFFFFFu, 7.0f);
  device->EndScene();
  std::vector<uint8_t> pixels;
  device->ReadBackBuffer(pixels);
  fontSheets[0] = nullptr;
  device->ReleaseTexture(glyphs.texture);
  ReleaseRenderDevice();
  ASSERT_EQ(pixels.size(), 640u * 480u * 4u);

  // The 20-pixel glyphs: A at (100, 50), B at (110, 50), the second A at (100, 86).
  const Region regions[] = {
      {100, 50, 110, 70, 255, 0, 0},
      {110, 50, 130, 60, 0, 255, 0},
      {100, 86, 110, 106, 127, 0, 0},
  };
  int mismatches = 0;
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      int want[3] = {0, 0, 0};
      bool edge = false;
      for (const Region& r : regions) {
        const bool inside = x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1;
        const bool near = x >= r.x0 - 1 && x <= r.x1 && y >= r.y0 - 1 && y <= r.y1;
        if (inside) want[0] = r.r, want[1] = r.g, want[2] = r.b;
        // Filtering may soften a glyph's outline by a pixel.
        if (near && !(x > r.x0 && x < r.x1 - 1 && y > r.y0 && y < r.y1 - 1)) edge = true;
      }
      if (edge) continue;
      const uint8_t* p = &pixels[(static_cast<size_t>(y) * 640 + x) * 4];
      for (int k = 0; k < 3; ++k) {
        if (std::abs(p[k] - want[k]) > 4) {
          if (++mismatches <= 5)
            ADD_FAILURE() << "pixel (" << x << ", " << y << ") channel " << k << " is " << int(p[k]) << ", want "
                          << want[k];
        }
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
}  // namespace nimbrel
