// A refracting ring on the OpenGL device: over a picture whose colour encodes
// its own pixel position, the ring shows the copied frame scaled about its
// centre by its refraction, and nothing outside its band.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "global_records.h"
#include "platform/gl/gl_device.h"
#include "polyfx/polyfx.h"
#include "render/device.h"
#include "render/texture.h"

namespace nimbrel {
namespace {

// Draws a picture through OpenGL, copies it to ScreenTexture, clears the frame and draws one
// refracting ring, then compares single pixels with the colours that scaled sampling should give.
// The order matters: the copy must be taken before the clear, and pixels_ is valid only once the
// finished frame has been read back. Where no context can be made, the test is skipped.
struct Rgb {
  int r, g, b;
};

class PolyPixel : public GlobalRecordsTest {
 protected:
  void SetUp() override {
    // SDL reads this variable when its video starts, so it must be set before the device is
    // created. A driver chosen by the user is kept.
    if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    std::string error;
    device_ = CreateOffscreenGLDevice(&error);
    if (!device_) GTEST_SKIP() << "no OpenGL context can be created here: " << error;
    ASSERT_EQ(CreateRenderDevice(device_.get(), false), 1);
    SetProjection(0.7853982f, 1.0f, 100.0f);
    SetViewCamera({0, 0, -10}, {0, 0, 0}, {0, 1, 0}, 0.0f);
    ScreenTexture = CreateRenderTexture(1024, 512);
    ASSERT_NE(ScreenTexture, nullptr);
    ClearPolyEffects();
  }
  void TearDown() override {
    // TearDown also runs after a skipped SetUp, when there is no device and no texture to free.
    if (!device_) return;
    ClearPolyEffects();
    FreeTexture(ScreenTexture);
    ReleaseRenderDevice();
  }

  // Red is x / 4 and green y / 2 of each pixel of the 640x480 frame.
  void DrawPositionPicture() {
    std::vector<uint8_t> rgba(1024 * 512 * 4, 0);
    for (int y = 0; y < 480; ++y) {
      for (int x = 0; x < 640; ++x) {
        uint8_t* p = &rgba[(static_cast<size_t>(y) * 1024 + x) * 4];
        // The largest values, 639 / 4 = 159 and 479 / 2 = 239, fit a byte without wrapping.
        p[0] = static_cast<uint8_t>(x / 4);
        p[1] = static_cast<uint8_t>(y / 2);
        p[3] = 255;
      }
    }
    Texture picture{0, device_->CreateTexture(1024, 512, rgba.data(), false), 1024, 512};
    device_->BeginScene();
    device_->Clear(gfx::ClearTarget | gfx::ClearZBuffer, 0xFF000000u, 1.0f);
    DrawSpriteBlend(0, 0, 640, 480, &picture, 0, 0, 640, 480, 16, 0xFFFFFFFFu);
    device_->EndScene();
    device_->ReleaseTexture(picture.texture);
  }

  Rgb At(int x, int y) const {
    const uint8_t* p = &pixels_[(static_cast<size_t>(y) * 640 + x) * 4];
    return {p[0], p[1], p[2]};
  }

  std::unique_ptr<gfx::Device> device_;
  std::vector<uint8_t> pixels_;
};

TEST_F(PolyPixel, RefractingRingSamplesTheCopiedFrameAboutItsCentre) {
  struct Probe {
    int x, y;
  };
  // Inside the band: the ring spans about 29 to 174 pixels from the centre.
  const Probe band[] = {{420, 240}, {220, 240}, {320, 150}, {390, 310}};
  // The first two lie 10 and 8 pixels from the centre, in the hole; the others lie 200 and about
  // 261 away, past the outer edge.
  const Probe outside[] = {{330, 240}, {320, 232}, {520, 240}, {100, 100}};
  const float refractions[] = {1.0f, 1.5f, 0.5f};
  for (float refraction : refractions) {
    SCOPED_TRACE(refraction);
    // The back buffer still holds the previous ring, so the picture is drawn anew for each
    // refraction.
    DrawPositionPicture();
    CopyBackBufferToTexture(0, 0, 640, 480, ScreenTexture, 0, 0);

    ClearPolyEffects();
    RingParams p{};
    p.flags = PolyRefract | PolyFaceCamera;
    p.blend = 1;
    p.texture = ScreenTexture;
    p.segments = 64;
    p.innerRadius0 = p.innerRadius1 = 0.5f;
    p.outerRadius0 = p.outerRadius1 = 3.0f;
    // White at full strength, added to a black frame, leaves the sampled colour unchanged, so
    // pixels can be compared directly.
    p.innerColor = p.outerColor = 0xFFFFFFFFu;
    p.refraction = refraction;
    p.hold = 10;
    p.repeat = 1;
    SpawnRing(p);
    UpdatePolyEffects();

    device_->BeginScene();
    device_->Clear(gfx::ClearTarget | gfx::ClearZBuffer, 0xFF000000u, 1.0f);
    DrawEffects(1);
    device_->EndScene();
    device_->ReadBackBuffer(pixels_);
    ASSERT_EQ(pixels_.size(), 640u * 480u * 4u);

    // At refraction 1.5 the scale is 0.5: pixel x 420 samples 320 + 100 * 0.5 = 370, a red of
    // about 92.5. The tolerance of 2 covers the picture's integer division.
    const float scale = 2.0f - refraction;
    for (const Probe& q : band) {
      SCOPED_TRACE(testing::Message() << q.x << "," << q.y);
      const float sx = 320.0f + (q.x - 320.0f) * scale;
      const float sy = 240.0f + (q.y - 240.0f) * scale;
      const Rgb got = At(q.x, q.y);
      EXPECT_NEAR(got.r, sx / 4.0f, 2.0f);
      EXPECT_NEAR(got.g, sy / 2.0f, 2.0f);
      EXPECT_EQ(got.b, 0);
    }
    for (const Probe& q : outside) {
      const Rgb got = At(q.x, q.y);
      EXPECT_EQ(got.r + got.g + got.b, 0) << q.x << "," << q.y;
    }
  }
}

}  // namespace
}  // namespace nimbrel
