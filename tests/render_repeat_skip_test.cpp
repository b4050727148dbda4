// Frames that repeat the picture on screen are left out, on the recording device:
// what reaches the real device, and everything that makes a frame count as new.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/null/recording_device.h"
#include "render/repeat_skip.h"

namespace nimbrel {
namespace {

using namespace gfx;

class RepeatSkipTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto inner = std::make_unique<RecordingDevice>();
    real_ = inner.get();
    device_ = std::make_unique<RepeatSkipDevice>(std::move(inner));
  }

  // A frame as the scenes draw one: whole clear, a state, one triangle.
  void Draw(Color color, const std::function<void()>& inside = {}) {
    device_->BeginScene();
    device_->Clear(ClearTarget | ClearZBuffer, 0, 1.0f);
    device_->SetRenderState(RenderState::AlphaBlendEnable, 1);
    const Vertex2D v[3] = {{0, 0, 0, 1, color, 0, 0}, {10, 0, 0, 1, color, 1, 0}, {0, 10, 0, 1, color, 0, 1}};
    device_->DrawPrimitive2D(Primitive::TriangleList, 1, v);
    if (inside) inside();
    device_->EndScene();
    device_->Present();
  }

  RecordingDevice* real_ = nullptr;
  std::unique_ptr<RepeatSkipDevice> device_;
};

TEST_F(RepeatSkipTest, AFrameLikeTheLastIsNeitherDrawnNorPresentedAndANewOneIs) {
  // The second frame starts from the blend state the first one left: drawn too.
  for (int i = 0; i < 4; ++i) Draw(0xFF00FF00);
  EXPECT_EQ(real_->PresentCount(), 2);
  EXPECT_EQ(real_->Draws().size(), 2u);
  EXPECT_TRUE(device_->LastFrame().skipped);
  EXPECT_EQ(device_->LastFrame().counters.drawCalls, 0u);
  EXPECT_EQ(device_->SkippedFrames(), 2u);

  // A frame that differs only in its last vertex colour gets all its calls, in order.
  Draw(0xFF0000FF);
  EXPECT_EQ(real_->PresentCount(), 3);
  ASSERT_EQ(real_->Draws().size(), 3u);
  EXPECT_EQ(real_->Draws()[2].vertices2D[2].color, 0xFF0000FFu);
  EXPECT_EQ(real_->Draws()[2].State(RenderState::AlphaBlendEnable), 1u);
  EXPECT_EQ(real_->Clears().size(), 3u);
  EXPECT_FALSE(device_->LastFrame().skipped);
  EXPECT_EQ(device_->LastFrame().counters.drawCalls, 1u);
  EXPECT_EQ(device_->LastFrame().counters.stateChanges, 1u);
  EXPECT_EQ(device_->Presents(), 5u);
}

TEST_F(RepeatSkipTest, ChangesOutsideTheCallsMakeTheNextFrameShowAgain) {
  const TextureId texture = device_->CreateTexture(2, 2, nullptr, false);
  struct Case {
    const char* what;
    std::function<void()> between;     // after the first frame
    std::function<void()> inside;      // in the second frame
  };
  const Case cases[] = {
      {"texture filled", [&] { device_->FillTexture(texture, 0xFFFFFFFF); }, {}},
      {"texture made", [&] { device_->CreateTexture(4, 4, nullptr, false); }, {}},
      {"texture freed", [&] { device_->ReleaseTexture(device_->CreateTexture(4, 4, nullptr, false)); }, {}},
      {"back buffer copied in the frame", {}, [&] { device_->CopyBackBuffer({0, 0, 2, 2}, texture, 0, 0); }},
      {"window shown again", [&] { device_->RedrawNextFrame(); }, {}},
      {"present settings", [&] { device_->SetPresentSettings({PresentFilter::SharpFit, true, 1}); }, {}},
      {"device reset", [&] { device_->Reset(); }, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Draw(0xFF112233, c.inside);
    Draw(0xFF112233, c.inside);  // copied into a texture in the frame before: drawn again
    const int presents = real_->PresentCount();
    if (c.between) c.between();
    Draw(0xFF112233, c.inside);
    EXPECT_EQ(real_->PresentCount(), presents + 1);
    if (!c.inside) {
      // Nothing changed since: the picture repeats.
      Draw(0xFF112233);
      EXPECT_EQ(real_->PresentCount(), presents + 1);
    }
    Draw(0xFF000000);  // a fresh start for the next case
  }
}

// Instanced mesh draws: their instances are part of the frame (one alpha more
// makes it new), they reach the real device whole, and the device answers with
// the world transform and material they leave.
TEST_F(RepeatSkipTest, InstancedDrawsCountWithTheirInstances) {
  const MeshId mesh = device_->CreateMesh({{0, 0, 0, 0, 0, 1, 0, 0}, {1, 0, 0, 0, 0, 1, 1, 0}, {0, 1, 0, 0, 0, 1, 0, 1}},
                                          {0, 1, 2}, {{0, 3}});
  Material material;
  material.diffuse = {0.5f, 0.25f, 1, 1};
  std::vector<MeshInstance> balls(3);
  for (size_t i = 0; i < balls.size(); ++i) {
    MatrixTranslation(&balls[i].world, static_cast<float>(i), 0, 5);
    balls[i].alpha = 0.25f;
  }
  auto frame = [&] {
    Draw(0xFF102030, [&] { device_->DrawMeshInstances(mesh, 0, material, balls.data(), 3); });
  };
  frame();
  frame();
  const size_t draws = real_->Draws().size();
  frame();
  EXPECT_EQ(real_->Draws().size(), draws);  // skipped
  balls[1].alpha = 0.5f;
  frame();
  ASSERT_EQ(real_->Draws().size(), draws + 4);
  const RecordedDraw& middle = real_->Draws()[draws + 2];
  EXPECT_EQ(middle.kind, DrawKind::MeshSubset);
  EXPECT_EQ(middle.material.diffuse.a, 0.5f);
  EXPECT_EQ(middle.material.diffuse.b, 1.0f);
  EXPECT_EQ(middle.world.m[3][0], 1.0f);
  EXPECT_EQ(device_->LastFrame().counters.drawCalls, 2u);
  EXPECT_EQ(device_->GetTransform(Transform::World).m[3][0], 2.0f);
}

TEST_F(RepeatSkipTest, TheStatesAFrameStartsFromAndAMissingClearCountToo) {
  // The same calls after a frame that left another texture bound draw differently.
  Draw(0xFF445566, [&] { device_->SetTexture(0); });
  Draw(0xFF445566, [&] { device_->SetTexture(7); });
  Draw(0xFF445566, [&] { device_->SetTexture(7); });
  EXPECT_EQ(real_->PresentCount(), 3);
  Draw(0xFF445566, [&] { device_->SetTexture(7); });
  EXPECT_EQ(real_->PresentCount(), 3);

  // A frame drawing on what was there before never repeats the picture.
  auto uncleared = [&] {
    device_->BeginScene();
    const Vertex2D v[3] = {{0, 0, 0, 1, 0xFFFFFFFF, 0, 0}, {1, 0, 0, 1, 0, 0, 0}, {0, 1, 0, 1, 0, 0, 0}};
    device_->DrawPrimitive2D(Primitive::TriangleList, 1, v);
    device_->Clear(ClearTarget | ClearZBuffer, 0, 1.0f);
    device_->EndScene();
    device_->Present();
  };
  uncleared();
  uncleared();
  uncleared();
  EXPECT_EQ(real_->PresentCount(), 6);
}

TEST_F(RepeatSkipTest, HeldFramesAnswerFromTheirOwnStatesAndReadsSeeTheLastPicture) {
  Draw(0xFF00FF00);
  Draw(0xFF00FF00);
  device_->BeginScene();
  device_->Clear(ClearTarget | ClearZBuffer, 0, 1.0f);
  device_->SetRenderState(RenderState::AlphaBlendEnable, 1);
  // Held back while the frame repeats the last one so far.
  EXPECT_EQ(real_->Clears().size(), 2u);
  EXPECT_EQ(device_->GetRenderState(RenderState::AlphaBlendEnable), 1u);
  // A read inside the frame needs what was drawn so far: the calls go out first.
  std::vector<uint8_t> rgba;
  device_->ReadBackBuffer(rgba);
  EXPECT_EQ(real_->Clears().size(), 3u);
  EXPECT_EQ(real_->GetRenderState(RenderState::AlphaBlendEnable), 1u);
  device_->EndScene();
  device_->Present();
  EXPECT_EQ(real_->PresentCount(), 3);

  // Skipping off: every frame is drawn.
  device_->SetSkipping(false);
  Draw(0xFF00FF00);
  Draw(0xFF00FF00);
  EXPECT_EQ(real_->PresentCount(), 5);
}

TEST_F(RepeatSkipTest, DiscardedFramesReachNothingButTexturesAndTheStatesCatchUpAfter) {
  Draw(0xFF00FF00);
  Draw(0xFF00FF00);
  device_->SetDiscarding(true);
  Draw(0xFF0000FF, [&] {
    device_->SetRenderState(RenderState::AlphaBlendEnable, 0);
    device_->SetTexture(device_->CreateTexture(2, 2, nullptr, false));
  });
  EXPECT_EQ(real_->PresentCount(), 2);
  EXPECT_EQ(real_->Draws().size(), 2u);
  EXPECT_EQ(real_->LiveTextureCount(), 1u);
  EXPECT_EQ(real_->GetRenderState(RenderState::AlphaBlendEnable), 1u);
  EXPECT_EQ(device_->GetRenderState(RenderState::AlphaBlendEnable), 0u);

  device_->SetDiscarding(false);
  EXPECT_EQ(real_->GetRenderState(RenderState::AlphaBlendEnable), 0u);
  EXPECT_NE(real_->CurrentTexture(), 0u);
  // The first frame shown again is drawn even when it repeats the last one drawn.
  Draw(0xFF00FF00);
  EXPECT_EQ(real_->PresentCount(), 3);
}

}  // namespace
}  // namespace nimbrel
