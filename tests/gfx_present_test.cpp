// The present on the offscreen device's present target: each filter's scaling
// and bars, the internal scales, and the frame counters.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <SDL.h>

#include "platform/gl/cpu_present.h"
#include "platform/gl/gl_device.h"

namespace nimbrel {
namespace {

using namespace gfx;

// A picture read back (RGB of RGBA8 rows, row 0 at the top).
struct Picture {
  std::vector<uint8_t> rgba;
  int width = 0, height = 0;
  uint32_t Pixel(int x, int y) const {
    const uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
    return static_cast<uint32_t>(p[0]) << 16 | p[1] << 8 | p[2];
  }
};

constexpr uint32_t kRed = 0xFF0000, kBlue = 0x0000FF;

// A 640x480 picture of one-pixel red and blue checks drawn at an internal
// scale, presented into a target of the given size with the given filter.
bool PresentChecker(PresentFilter filter, int scale, int w, int h, GLPresentPath path, Picture* out,
                    std::string* error, bool varied = false, Picture* drawn = nullptr) {
  auto device = CreateOffscreenGLDevice(error, GLApi::Auto, w, h, path);
  if (!device) return false;
  GLPresentPath used = GLPresentPath::Auto;
  EXPECT_TRUE(GLDevicePresentPath(*device, &used));
  if (used != path) {
    *error = "this context cannot show the picture that way";
    return false;
  }
  PresentSettings s;
  s.filter = filter;
  s.internalScale = scale;
  device->SetPresentSettings(s);
  EXPECT_EQ(device->GetPresentSettings().internalScale, scale);
  std::vector<uint8_t> checker(640 * 480 * 4);
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      uint8_t* p = &checker[(static_cast<size_t>(y) * 640 + x) * 4];
      const bool red = (x + y) % 2 == 0;
      p[0] = red ? 255 : 0;
      p[2] = red ? 0 : 255;
      p[3] = 255;
      if (varied) {  // smooth gradients with a few hard edges
        p[0] = static_cast<uint8_t>(x * 255 / 639);
        p[1] = static_cast<uint8_t>((x / 40 + y / 40) % 2 ? 200 : 30);
        p[2] = static_cast<uint8_t>(y * 255 / 479);
      }
    }
  const TextureId tex = device->CreateTexture(640, 480, checker.data(), false);
  device->SetRenderState(RenderState::ZEnable, 0);
  device->SetRenderState(RenderState::Lighting, 0);
  device->SetTexture(tex);
  device->BeginScene();
  // As the game draws a sprite: corners on whole pixels, texel centres.
  const float u0 = 0.5f / 640, u1 = 640.5f / 640, v0 = 0.5f / 480, v1 = 480.5f / 480;
  const Vertex2D v[4] = {{0, 0, 0, 1, 0xFFFFFFFF, u0, v0},
                         {640, 0, 0, 1, 0xFFFFFFFF, u1, v0},
                         {0, 480, 0, 1, 0xFFFFFFFF, u0, v1},
                         {640, 480, 0, 1, 0xFFFFFFFF, u1, v1}};
  device->DrawPrimitive2D(Primitive::TriangleStrip, 2, v);
  device->EndScene();
  EXPECT_TRUE(device->Present());
  EXPECT_TRUE(ReadPresentTarget(*device, out->rgba, out->width, out->height));
  if (drawn) device->ReadPicture(drawn->rgba, drawn->width, drawn->height);
  EXPECT_EQ(GLDeviceErrorCount(*device), 0u);
  return true;
}

TEST(PresentPixel, EachFilterScalesAndLetterboxesAsItSays) {
  struct Case {
    const char* name;
    PresentFilter filter;
    int scale;  // the internal scale the checks are drawn at
    int w, h;
    PresentRect picture;  // where the checks must be; black elsewhere
    bool blended;         // colours between red and blue appear
  } cases[] = {
      // Whole multiples: every 2x2 block is one check, nothing blended.
      {"integer 1280x960", PresentFilter::SharpInteger, 1, 1280, 960, {0, 0, 1280, 960}, false},
      // The largest whole multiple that fits is 1: bars all round.
      {"integer 1000x900", PresentFilter::SharpInteger, 1, 1000, 900, {180, 210, 640, 480}, false},
      {"sharp fit 1000x750", PresentFilter::SharpFit, 1, 1000, 750, {0, 0, 1000, 750}, false},
      {"sharp fit, wide", PresentFilter::SharpFit, 1, 1200, 600, {200, 0, 800, 600}, false},
      {"smooth 1000x750", PresentFilter::Smooth, 1, 1000, 750, {0, 0, 1000, 750}, true},
      // A picture drawn larger: the multiple still counts in 640x480 units, and
      // the sharp filters still show each check whole, scaled up or down.
      {"integer 1280x960, drawn at 2x", PresentFilter::SharpInteger, 2, 1280, 960, {0, 0, 1280, 960}, false},
      {"integer 1000x900, drawn at 3x", PresentFilter::SharpInteger, 3, 1000, 900, {180, 210, 640, 480}, false},
      {"sharp fit 1000x750, drawn at 4x", PresentFilter::SharpFit, 4, 1000, 750, {0, 0, 1000, 750}, false},
      {"smooth 1000x750, drawn at 2x", PresentFilter::Smooth, 2, 1000, 750, {0, 0, 1000, 750}, true},
  };
  for (const Case& c : cases)
    for (GLPresentPath path : {GLPresentPath::OpenGL, GLPresentPath::Cpu}) {
    SCOPED_TRACE(std::string(c.name) + (path == GLPresentPath::Cpu ? ", through the CPU" : ", by OpenGL"));
    Picture p;
    std::string error;
    if (!PresentChecker(c.filter, c.scale, c.w, c.h, path, &p, &error)) GTEST_SKIP() << "no OpenGL context: " << error;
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

// Both ways of showing the picture put the same pixels in the same places.
// Sharp: each pixel of either is the drawn pixel under its centre or, where
// the centre falls exactly on an edge between two (OpenGL's float coordinates
// round either way), the one before. Smooth: within a step of rounding.
TEST(PresentPixel, TheCpuShowsWhatOpenGLShows) {
  struct Case {
    const char* name;
    PresentFilter filter;
    int scale, w, h;
  } cases[] = {
      {"smooth 1920x1080", PresentFilter::Smooth, 1, 1920, 1080},
      {"smooth 1000x750, drawn at 2x", PresentFilter::Smooth, 2, 1000, 750},
      {"smooth 640x480", PresentFilter::Smooth, 1, 640, 480},
      {"sharp fit 1920x1080", PresentFilter::SharpFit, 1, 1920, 1080},
      {"sharp fit 500x375, drawn at 3x", PresentFilter::SharpFit, 3, 500, 375},
      {"sharp fit 1000x750, drawn at 2x", PresentFilter::SharpFit, 2, 1000, 750},
      {"integer 1920x1080", PresentFilter::SharpInteger, 1, 1920, 1080},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Picture gl, cpu, drawn;
    std::string error;
    if (!PresentChecker(c.filter, c.scale, c.w, c.h, GLPresentPath::OpenGL, &gl, &error, true, &drawn) ||
        !PresentChecker(c.filter, c.scale, c.w, c.h, GLPresentPath::Cpu, &cpu, &error, true))
      GTEST_SKIP() << error;
    ASSERT_EQ(gl.rgba.size(), cpu.rgba.size());
    size_t off = 0;
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) {
        const uint32_t want = cpu.Pixel(x, y);
        bool same;
        if (c.filter == PresentFilter::Smooth) {
          const uint32_t got = gl.Pixel(x, y);
          same = true;
          for (int shift : {0, 8, 16}) same = same && std::abs(int(want >> shift & 255) - int(got >> shift & 255)) <= 1;
        } else {
          const PresentRect r = PresentRectFor(c.filter, c.w, c.h);
          if (x < r.x || y < r.y || x >= r.x + r.width || y >= r.y + r.height) {
            same = want == 0 && gl.Pixel(x, y) == 0;
          } else {
            // The drawn pixels a centre may take, one way or the other.
            auto under = [](int i, int from, int to, int* first) {
              const int64_t n = (2 * int64_t(i) + 1) * from, d = 2 * int64_t(to);
              *first = int(n / d) - (n % d == 0 && n > 0 ? 1 : 0);
              return int(n / d);
            };
            int x0, y0;
            const int x1 = under(x - r.x, drawn.width, r.width, &x0), y1 = under(y - r.y, drawn.height, r.height, &y0);
            auto shownBy = [&](uint32_t shown) {
              for (int sy : {y0, y1})
                for (int sx : {x0, x1})
                  if (drawn.Pixel(sx, sy) == shown) return true;
              return false;
            };
            same = shownBy(want) && shownBy(gl.Pixel(x, y));
          }
        }
        if (!same && off++ == 0) ADD_FAILURE() << "first difference at " << x << "," << y;
      }
    EXPECT_EQ(off, 0u);
  }
}

// The stretch shared out in bands between threads gives the same pixels as one
// thread alone, at sizes whose bands start on every kind of row (between two
// source rows, on one, on the first and the last); the bars are cleared when
// the rectangle moves and are left alone when it does not.
TEST(PresentPixel, TheStretchInBandsIsTheStretchInOne) {
  struct Case {
    int w, h;  // the surface; the picture goes in its letterbox
    bool linear;
  } cases[] = {{1920, 1080, true}, {1920, 1080, false}, {1001, 733, true}, {1001, 733, false}, {300, 200, true},
               {640, 480, true}, {2560, 1920, false}};
  std::vector<uint32_t> picture(640 * 480);
  uint32_t seed = 12345;
  for (uint32_t& p : picture) p = (seed = seed * 1103515245u + 12345u) >> 8 | 0xFF000000u;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + (c.linear ? " linear" : " nearest"));
    const PresentRect r = LetterboxRect(c.w, c.h);
    std::vector<uint32_t> shown[2];
    for (int helpers : {0, 3}) {
      CpuPresenter presenter(helpers);
      std::copy(picture.begin(), picture.end(), presenter.Picture(640, 480));
      SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, c.w, c.h, 32, SDL_PIXELFORMAT_RGB888);
      ASSERT_NE(s, nullptr);
      SDL_FillRect(s, nullptr, 0x123456);
      ASSERT_TRUE(presenter.Show(s, r.x, r.y, r.width, r.height, c.linear));
      // Paint the bars: a second frame at the same place keeps them as they are.
      const SDL_Rect corner{0, 0, 1, 1};
      SDL_FillRect(s, &corner, 0x00FF00);
      ASSERT_TRUE(presenter.Show(s, r.x, r.y, r.width, r.height, c.linear));
      auto& out = shown[helpers ? 1 : 0];
      for (int y = 0; y < c.h; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch);
        out.insert(out.end(), row, row + c.w);
      }
      const bool barred = r.width != c.w || r.height != c.h;
      EXPECT_EQ(out[0] & 0xFFFFFF, barred ? 0x00FF00u : out[0] & 0xFFFFFF);
      if (barred) EXPECT_EQ(out.back() & 0xFFFFFF, 0u);
      SDL_FreeSurface(s);
    }
    EXPECT_TRUE(shown[0] == shown[1]);
  }
}

// The present draws with its own program, texture and states: the next frame,
// drawn with the same calls (the texture and states already set stay set),
// must come out exactly as the first, at every internal scale.
void FrameAfterPresent(int scale) {
  std::string error;
  auto device = CreateOffscreenGLDevice(&error, GLApi::Auto, 1000, 750);
  if (!device) GTEST_SKIP() << "no OpenGL context: " << error;
  PresentSettings settings = device->GetPresentSettings();
  settings.internalScale = scale;
  device->SetPresentSettings(settings);
  ASSERT_EQ(device->GetPresentSettings().internalScale, scale);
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

TEST(PresentPixel, AFrameAfterAPresentDrawsAsTheFirst) {
  for (int scale : {1, 2}) {
    SCOPED_TRACE(scale);
    FrameAfterPresent(scale);
  }
}

// ---- Internal scale --------------------------------------------------------


Picture ReadDrawn(Device& d) {
  Picture p;
  d.ReadPicture(p.rgba, p.width, p.height);
  return p;
}

void SetScale(Device& d, int scale) {
  PresentSettings s = d.GetPresentSettings();
  s.internalScale = scale;
  d.SetPresentSettings(s);
}

void Plain(Device& d) {
  d.SetRenderState(RenderState::ZEnable, 0);
  d.SetRenderState(RenderState::Lighting, 0);
  d.SetRenderState(RenderState::CullMode, static_cast<uint32_t>(CullMode::None));
  d.SetTextureStageState(TextureStageState::MinFilter, static_cast<uint32_t>(TextureFilter::Point));
  d.SetTextureStageState(TextureStageState::MagFilter, static_cast<uint32_t>(TextureFilter::Point));
  d.SetTexture(0);
}

// A thin bar turned by 20 degrees, drawn as the game draws a turned sprite:
// corners on whole pixels, texel centres, a transparent rim in the texture.
void ThinTurnedBar(Device& d) {
  constexpr int kW = 64, kH = 4;
  std::vector<uint8_t> texels(kW * kH * 4, 0);
  for (int y = 1; y < kH - 1; ++y)
    for (int x = 1; x < kW - 1; ++x)
      for (int k = 0; k < 4; ++k) texels[(y * kW + x) * 4 + k] = 255;
  const TextureId bar = d.CreateTexture(kW, kH, texels.data(), false);
  d.SetTexture(bar);
  d.SetRenderState(RenderState::AlphaTestEnable, 1);
  d.SetRenderState(RenderState::AlphaFunc, static_cast<uint32_t>(CompareFunc::NotEqual));
  const float c = std::cos(0.35f), s = std::sin(0.35f);
  auto at = [&](float x, float y, float u, float v) {
    return Vertex2D{320 + (x * c - y * s) * 2, 240 + (x * s + y * c) * 2, 0, 1, 0xFFFFFFFF, u / kW, v / kH};
  };
  const Vertex2D v[4] = {at(-32, -2, 0.5f, 0.5f), at(32, -2, 64.5f, 0.5f), at(-32, 2, 0.5f, 4.5f),
                         at(32, 2, 64.5f, 4.5f)};
  d.DrawPrimitive2D(Primitive::TriangleStrip, 2, v);
  d.ReleaseTexture(bar);
  d.SetTexture(0);
  d.SetRenderState(RenderState::AlphaTestEnable, 0);
}

// A triangle of the 3D pass, seen through a perspective camera.
void WorldTriangle(Device& d) {
  Matrix identity, projection{};
  MatrixIdentity(&identity);
  const float yScale = 1.0f / std::tan(0.5f), q = 100.0f / (100.0f - 1.0f);
  projection.m[0][0] = yScale * 0.75f;
  projection.m[1][1] = yScale;
  projection.m[2][2] = q;
  projection.m[2][3] = 1.0f;
  projection.m[3][2] = -q;
  d.SetTransform(Transform::World, identity);
  d.SetTransform(Transform::View, identity);
  d.SetTransform(Transform::Projection, projection);
  const Vertex3D v[3] = {{-2.0f, -1.3f, 5, 0xFFFFFFFF, 0, 0}, {2.1f, -0.4f, 5, 0xFFFFFFFF, 0, 0},
                         {0.3f, 1.9f, 5, 0xFFFFFFFF, 0, 0}};
  d.DrawPrimitive3D(Primitive::TriangleList, 1, v);
}

// A point is one pixel of the 640x480 picture.
void OnePoint(Device& d) {
  const Vertex2D v = {101, 57, 0, 1, 0xFFFFFFFF, 0, 0};
  d.DrawPrimitive2D(Primitive::PointList, 1, &v);
}

struct Coverage {
  double pixels = 0, cx = 0, cy = 0;  // white pixels and their centre, in 640x480 units
  int mixedBlocks = 0;                // scale x scale blocks of more than one colour
};

Coverage Measure(const Picture& p, int scale) {
  Coverage c;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x)
      if (p.Pixel(x, y) == 0xFFFFFF) {
        c.pixels += 1;
        c.cx += (x + 0.5) / scale;
        c.cy += (y + 0.5) / scale;
      }
  if (c.pixels > 0) {
    c.cx /= c.pixels;
    c.cy /= c.pixels;
  }
  c.pixels /= scale * scale;
  for (int y = 0; y < p.height; y += scale)
    for (int x = 0; x < p.width; x += scale) {
      bool mixed = false;
      for (int dy = 0; dy < scale && !mixed; ++dy)
        for (int dx = 0; dx < scale && !mixed; ++dx) mixed = p.Pixel(x + dx, y + dy) != p.Pixel(x, y);
      c.mixedBlocks += mixed;
    }
  return c;
}

// The same drawing at 2x, 3x and 4x lands where it does at 1x, with its area,
// and slanted edges get pixels of their own instead of 640x480 steps; what is
// read at 640x480 stays 640x480.
TEST(InternalScalePixel, DrawsTheSamePictureFiner) {
  struct Case {
    const char* name;
    void (*draw)(Device&);
    bool slanted;
  } cases[] = {
      {"thin turned bar", ThinTurnedBar, true},
      {"3D triangle", WorldTriangle, true},
      {"point", OnePoint, false},
  };
  std::string error;
  auto device = CreateOffscreenGLDevice(&error);
  if (!device) GTEST_SKIP() << "no OpenGL context: " << error;
  Device& d = *device;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Coverage base;
    for (int scale : {1, 2, 3, 4}) {
      SCOPED_TRACE("scale " + std::to_string(scale));
      SetScale(d, scale);
      ASSERT_EQ(d.GetPresentSettings().internalScale, scale);
      Plain(d);
      d.BeginScene();
      d.Clear(ClearTarget, 0, 1.0f);
      c.draw(d);
      d.EndScene();
      const Picture p = ReadDrawn(d);
      ASSERT_EQ(p.width, 640 * scale);
      ASSERT_EQ(p.height, 480 * scale);
      std::vector<uint8_t> small;
      d.ReadBackBuffer(small);
      EXPECT_EQ(small.size(), size_t{640} * 480 * 4);
      const Coverage got = Measure(p, scale);
      ASSERT_GT(got.pixels, 0);
      if (scale == 1) {
        base = got;
        continue;
      }
      EXPECT_NEAR(got.pixels, base.pixels, base.pixels * 0.03 + 0.01);
      EXPECT_NEAR(got.cx, base.cx, 0.25);
      EXPECT_NEAR(got.cy, base.cy, 0.25);
      if (c.slanted)
        EXPECT_GT(got.mixedBlocks, 100) << "the edges step in whole 640x480 pixels";
      else
        EXPECT_EQ(got.mixedBlocks, 0);
    }
  }
  EXPECT_EQ(GLDeviceErrorCount(d), 0u);
}

// The screen texture: a copy of the picture drawn back over it gives the same
// picture at every scale, and a change of scale keeps the picture and what the
// render targets hold.
TEST(InternalScalePixel, ScreenTextureRoundTripsAndSurvivesAChange) {
  std::string error;
  auto device = CreateOffscreenGLDevice(&error);
  if (!device) GTEST_SKIP() << "no OpenGL context: " << error;
  Device& d = *device;
  const TextureId screen = d.CreateRenderTarget(1024, 512);
  ASSERT_NE(screen, 0u);
  // The screen texture drawn back as the game draws it, a sprite of its 640x480
  // corner.
  const float u0 = 0.5f / 1024, u1 = 640.5f / 1024, v0 = 0.5f / 512, v1 = 480.5f / 512;
  const Vertex2D back[4] = {{0, 0, 0, 1, 0xFFFFFFFF, u0, v0},
                            {640, 0, 0, 1, 0xFFFFFFFF, u1, v0},
                            {0, 480, 0, 1, 0xFFFFFFFF, u0, v1},
                            {640, 480, 0, 1, 0xFFFFFFFF, u1, v1}};
  const Vertex2D red[4] = {{100, 100, 0, 1, 0xFFFF0000, 0, 0},
                           {200, 100, 0, 1, 0xFFFF0000, 0, 0},
                           {100, 200, 0, 1, 0xFFFF0000, 0, 0},
                           {200, 200, 0, 1, 0xFFFF0000, 0, 0}};
  auto drawBack = [&] {
    Plain(d);
    d.BeginScene();
    d.Clear(ClearTarget, 0, 1.0f);
    d.SetTexture(screen);
    d.DrawPrimitive2D(Primitive::TriangleStrip, 2, back);
    d.EndScene();
    return ReadDrawn(d);
  };
  for (int scale : {2, 3, 1}) {
    SCOPED_TRACE("scale " + std::to_string(scale));
    SetScale(d, scale);
    Plain(d);
    d.BeginScene();
    d.Clear(ClearTarget, 0xFF203040, 1.0f);
    d.DrawPrimitive2D(Primitive::TriangleStrip, 2, red);
    ThinTurnedBar(d);
    d.EndScene();
    const Picture drawn = ReadDrawn(d);
    d.CopyBackBuffer({0, 0, 640, 480}, screen, 0, 0);
    const Picture again = drawBack();
    ASSERT_EQ(again.width, 640 * scale);
    EXPECT_TRUE(again.rgba == drawn.rgba) << "the copy drawn back differs from the picture";
  }
  // From 1x to 4x without drawing: the picture and the render target come along.
  SetScale(d, 4);
  const Picture kept = ReadDrawn(d);
  ASSERT_EQ(kept.width, 2560);
  EXPECT_EQ(kept.Pixel(150 * 4, 150 * 4), 0xFF0000u);
  EXPECT_EQ(kept.Pixel(20 * 4, 20 * 4), 0x203040u);
  const Picture fromTarget = drawBack();
  EXPECT_EQ(fromTarget.Pixel(150 * 4, 150 * 4), 0xFF0000u);
  EXPECT_EQ(fromTarget.Pixel(20 * 4, 20 * 4), 0x203040u);
  int w = 0, h = 0;
  ASSERT_TRUE(d.TextureSize(screen, w, h));
  EXPECT_EQ(w, 1024) << "the game's sizes stay in 640x480 units";
  EXPECT_EQ(h, 512);
  EXPECT_EQ(GLDeviceErrorCount(d), 0u);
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
