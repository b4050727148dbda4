// The present on the offscreen device's present target: each filter's scaling
// and bars, and the frame counters.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/gl/gl_device.h"

namespace nimbrel {
namespace {

using namespace gfx;

// A 640x480 picture of one-pixel red and blue checks, presented into a target
// of the given size with the given filter.
struct Presented {
  std::vector<uint8_t> rgba;
  int width = 0, height = 0;
  uint32_t Pixel(int x, int y) const {
    const uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
    return static_cast<uint32_t>(p[0]) << 16 | p[1] << 8 | p[2];
  }
};

constexpr uint32_t kRed = 0xFF0000, kBlue = 0x0000FF;

bool PresentChecker(PresentFilter filter, int w, int h, Presented* out, std::string* error) {
  auto device = CreateOffscreenGLDevice(error, GLApi::Auto, w, h);
  if (!device) return false;
  PresentSettings s;
  s.filter = filter;
  device->SetPresentSettings(s);
  std::vector<uint8_t> checker(640 * 480 * 4);
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      uint8_t* p = &checker[(static_cast<size_t>(y) * 640 + x) * 4];
      const bool red = (x + y) % 2 == 0;
      p[0] = red ? 255 : 0;
      p[2] = red ? 0 : 255;
      p[3] = 255;
    }
  const TextureId tex = device->CreateTexture(640, 480, checker.data(), false);
  device->SetRenderState(RenderState::ZEnable, 0);
  device->SetRenderState(RenderState::Lighting, 0);
  device->SetTexture(tex);
  device->BeginScene();
  const Vertex2D v[4] = {{-0.5f, -0.5f, 0, 1, 0xFFFFFFFF, 0, 0},
                         {639.5f, -0.5f, 0, 1, 0xFFFFFFFF, 1, 0},
                         {-0.5f, 479.5f, 0, 1, 0xFFFFFFFF, 0, 1},
                         {639.5f, 479.5f, 0, 1, 0xFFFFFFFF, 1, 1}};
  device->DrawPrimitive2D(Primitive::TriangleStrip, 2, v);
  device->EndScene();
  EXPECT_TRUE(device->Present());
  EXPECT_TRUE(ReadPresentTarget(*device, out->rgba, out->width, out->height));
  EXPECT_EQ(GLDeviceErrorCount(*device), 0u);
  return true;
}

TEST(PresentPixel, EachFilterScalesAndLetterboxesAsItSays) {
  struct Case {
    const char* name;
    PresentFilter filter;
    int w, h;
    PresentRect picture;  // where the checks must be; black elsewhere
    bool blended;         // colours between red and blue appear
  } cases[] = {
      // Whole multiples: every 2x2 block is one check, nothing blended.
      {"integer 1280x960", PresentFilter::SharpInteger, 1280, 960, {0, 0, 1280, 960}, false},
      // The largest whole multiple that fits is 1: bars all round.
      {"integer 1000x900", PresentFilter::SharpInteger, 1000, 900, {180, 210, 640, 480}, false},
      {"sharp fit 1000x750", PresentFilter::SharpFit, 1000, 750, {0, 0, 1000, 750}, false},
      {"sharp fit, wide", PresentFilter::SharpFit, 1200, 600, {200, 0, 800, 600}, false},
      {"smooth 1000x750", PresentFilter::Smooth, 1000, 750, {0, 0, 1000, 750}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Presented p;
    std::string error;
    if (!PresentChecker(c.filter, c.w, c.h, &p, &error)) GTEST_SKIP() << "no OpenGL context: " << error;
    ASSERT_EQ(p.width, c.w);
    ASSERT_EQ(p.height, c.h);
    const PresentRect r = PresentRectFor(c.filter, c.w, c.h);
    EXPECT_EQ(r.x, c.picture.x);
    EXPECT_EQ(r.y, c.picture.y);
    EXPECT_EQ(r.width, c.picture.width);
    EXPECT_EQ(r.height, c.picture.height);
    std::set<uint32_t> inside;
    bool barsBlack = true;
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) {
        const bool in = x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
        if (in)
          inside.insert(p.Pixel(x, y));
        else
          barsBlack = barsBlack && p.Pixel(x, y) == 0;
      }
    EXPECT_TRUE(barsBlack);
    EXPECT_EQ(inside.size() > 2, c.blended) << inside.size() << " colours";
    EXPECT_TRUE(inside.count(kRed) && inside.count(kBlue));
    // The picture's top-left check is red and stays at the top left.
    EXPECT_EQ(p.Pixel(r.x, r.y), kRed);
    if (c.filter == PresentFilter::SharpInteger) {
      const int n = r.width / 640;
      for (int y = 0; y < r.height; y += n)
        for (int x = 0; x < r.width; x += n) {
          const uint32_t want = ((x / n + y / n) % 2 == 0) ? kRed : kBlue;
          for (int dy = 0; dy < n; ++dy)
            for (int dx = 0; dx < n; ++dx)
              if (p.Pixel(r.x + x + dx, r.y + y + dy) != want) {
                ADD_FAILURE() << "block at " << x << "," << y << " is not one check";
                return;
              }
        }
    }
  }
}

// The present draws with its own program, texture and states: the next frame,
// drawn with the same calls (the texture and states already set stay set),
// must come out exactly as the first.
TEST(PresentPixel, AFrameAfterAPresentDrawsAsTheFirst) {
  std::string error;
  auto device = CreateOffscreenGLDevice(&error, GLApi::Auto, 1000, 750);
  if (!device) GTEST_SKIP() << "no OpenGL context: " << error;
  std::vector<uint8_t> px(64 * 64 * 4);
  for (size_t i = 0; i < px.size(); i += 4) {
    px[i] = static_cast<uint8_t>(i * 7);
    px[i + 1] = static_cast<uint8_t>(i >> 5);
    px[i + 2] = 200;
    px[i + 3] = static_cast<uint8_t>(i % 255);
  }
  const TextureId tex = device->CreateTexture(64, 64, px.data(), false);
  device->SetTexture(tex);
  device->SetRenderState(RenderState::AlphaBlendEnable, 1);
  device->SetRenderState(RenderState::SrcBlend, static_cast<uint32_t>(BlendFactor::SrcAlpha));
  device->SetRenderState(RenderState::DestBlend, static_cast<uint32_t>(BlendFactor::InvSrcAlpha));
  device->SetRenderState(RenderState::Lighting, 0);
  auto frame = [&] {
    device->BeginScene();
    device->Clear(ClearTarget | ClearZBuffer, 0xFF336699, 1.0f);
    for (int i = 0; i < 3; ++i) {
      const float x = 40.0f + 150.0f * i, z = 0.2f * i;
      const Vertex2D quad[4] = {{x, 40, z, 1, 0xC0FFFFFF, 0, 0},
                                {x + 300, 60, z, 1, 0xC0FF8080, 1, 0},
                                {x, 400, 0.9f - z, 1, 0xC080FF80, 0, 1},
                                {x + 280, 420, 0.9f - z, 1, 0xC08080FF, 1, 1}};
      device->DrawPrimitive2D(Primitive::TriangleStrip, 2, quad);
    }
    device->EndScene();
    std::vector<uint8_t> picture;
    device->ReadBackBuffer(picture);
    EXPECT_TRUE(device->Present());
    return picture;
  };
  const std::vector<uint8_t> first = frame();
  EXPECT_TRUE(frame() == first);
  EXPECT_EQ(GLDeviceErrorCount(*device), 0u);
}

// Draws and state changes are counted from one Present to the next; draws of
// equal state merge into one.
TEST(PresentPixel, CountersCoverOneFrame) {
  std::string error;
  auto device = CreateOffscreenGLDevice(&error);
  if (!device) GTEST_SKIP() << "no OpenGL context: " << error;
  const Vertex2D quad[4] = {{0, 0, 0, 1, 0xFFFFFFFF, 0, 0},
                            {10, 0, 0, 1, 0xFFFFFFFF, 1, 0},
                            {0, 10, 0, 1, 0xFFFFFFFF, 0, 1},
                            {10, 10, 0, 1, 0xFFFFFFFF, 1, 1}};
  device->BeginScene();
  device->DrawPrimitive2D(Primitive::TriangleStrip, 2, quad);
  device->DrawPrimitive2D(Primitive::TriangleStrip, 2, quad);  // same state: merged
  device->SetRenderState(RenderState::AlphaBlendEnable, 1);
  device->SetRenderState(RenderState::AlphaBlendEnable, 1);  // no change
  device->DrawPrimitive2D(Primitive::TriangleStrip, 2, quad);
  device->EndScene();
  FrameCounters c = device->Counters();
  EXPECT_EQ(c.drawCalls, 2u);
  EXPECT_EQ(c.stateChanges, 1u);
  device->Present();
  c = device->Counters();
  EXPECT_EQ(c.drawCalls, 0u);
  EXPECT_EQ(c.stateChanges, 0u);
}

}  // namespace
}  // namespace nimbrel
