// A device in front of the real one that leaves out frames that would only show
// the picture already on screen: every call between two presents is recorded,
// and a frame whose record matches the last one's byte for byte (the states it
// starts from included), that clears the whole picture before drawing, and in
// which no texture or mesh was made, filled, copied into or freed since the last
// frame, is neither drawn nor presented. Calls are held back only while the
// frame still matches; from the first difference on they go straight through.
// It also times each frame's drawing and present for the frame-time log.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "platform/gfx.h"

namespace nimbrel {

// What one frame cost, from its first call to the end of its present.
struct FrameReport {
  bool skipped = false;       // identical to the frame before: neither drawn nor presented
  double drawCpuMs = 0;       // process CPU time (every thread) of the drawing calls
  double drawWallMs = 0;
  double presentCpuMs = 0;
  double presentWallMs = 0;
  gfx::FrameCounters counters;  // the calls handed to the real device
};

class RepeatSkipDevice final : public gfx::Device {
 public:
  explicit RepeatSkipDevice(std::unique_ptr<gfx::Device> inner);

  gfx::Device& Inner() { return *inner_; }
  // The frame the last Present ended.
  const FrameReport& LastFrame() const { return last_; }
  uint64_t SkippedFrames() const { return skippedFrames_; }
  // Calls of Present so far, skipped frames included.
  uint64_t Presents() const { return presents_; }
  // The next frame is drawn and presented whatever it holds (the window was
  // shown again, exposed or resized).
  void RedrawNextFrame() { dirty_ = true; }
  // Off: every frame is drawn (the counters and times are still kept).
  void SetSkipping(bool on) { skipping_ = on; }
  // On while nothing would be seen (a minimised window): the game draws as ever,
  // so whatever its drawing code counts stays the same, but no call reaches the
  // real device except those that make, fill or free textures and meshes. Off
  // again, the real device gets every state the game set meanwhile, and the next
  // frame is drawn in full.
  void SetDiscarding(bool on);
  bool Discarding() const { return discarding_; }

  bool SupportsVertexFog() const override { return inner_->SupportsVertexFog(); }
  void BeginScene() override;
  void EndScene() override;
  void Clear(uint32_t flags, gfx::Color color, float z) override;
  bool Present() override;
  bool Reset() override;
  void SetRenderState(gfx::RenderState state, uint32_t value) override;
  uint32_t GetRenderState(gfx::RenderState state) const override;
  void SetTextureStageState(gfx::TextureStageState state, uint32_t value) override;
  uint32_t GetTextureStageState(gfx::TextureStageState state) const override;
  void SetTexture(gfx::TextureId texture) override;
  void SetTransform(gfx::Transform which, const Matrix& m) override;
  Matrix GetTransform(gfx::Transform which) const override;
  void SetLight(uint32_t index, const gfx::Light& light) override;
  void LightEnable(uint32_t index, bool enable) override;
  void SetMaterial(const gfx::Material& material) override;
  void DrawPrimitive2D(gfx::Primitive type, uint32_t count, const gfx::Vertex2D* vertices) override;
  void DrawPrimitive3D(gfx::Primitive type, uint32_t count, const gfx::Vertex3D* vertices) override;
  gfx::MeshId CreateMesh(const std::vector<gfx::MeshVertex>& vertices, const std::vector<uint32_t>& indices,
                         const std::vector<gfx::MeshSubset>& subsets) override;
  void DrawMeshSubset(gfx::MeshId mesh, uint32_t subset) override;
  void DrawMeshInstances(gfx::MeshId mesh, uint32_t subset, const gfx::Material& material,
                         const gfx::MeshInstance* instances, uint32_t count) override;
  void ReleaseMesh(gfx::MeshId mesh) override;
  gfx::TextureId CreateTexture(int width, int height, const uint8_t* rgba, bool mipmaps) override;
  gfx::TextureId CreateRenderTarget(int width, int height) override;
  void ReleaseTexture(gfx::TextureId texture) override;
  bool TextureSize(gfx::TextureId texture, int& width, int& height) const override;
  void FillTexture(gfx::TextureId texture, gfx::Color color) override;
  void CopyBackBuffer(const gfx::Rect& source, gfx::TextureId target, int dstX, int dstY) override;
  void ReadBackBuffer(std::vector<uint8_t>& rgba) override;
  void ReadPicture(std::vector<uint8_t>& rgba, int& width, int& height) override;
  void SetPresentSettings(const gfx::PresentSettings& s) override;
  gfx::PresentSettings GetPresentSettings() const override { return inner_->GetPresentSettings(); }
  // The calls handed to the real device since the last Present.
  gfx::FrameCounters Counters() const override { return counters_; }

 private:
  enum class Op : uint32_t;
  // Records a call; true when the caller must hand it to the real device itself.
  bool Record(Op op, const void* payload, size_t size, const void* extra = nullptr, size_t extraSize = 0);
  void StartFrame();
  void Release();  // gives the held calls to the real device and holds no more this frame
  void Changed();  // a texture or mesh changed: this frame and the next are drawn
  void Forward(const uint8_t* call, Op op);
  void Count(Op op);

  std::unique_ptr<gfx::Device> inner_;
  bool skipping_ = true;
  bool discarding_ = false;

  // The states as the game set them (the real device may not have them yet).
  std::array<uint32_t, gfx::kRenderStateCount> renderStates_{};
  std::array<uint32_t, gfx::kTextureStageStateCount> stageStates_{};
  Matrix transforms_[3]{};
  gfx::TextureId texture_ = 0;
  gfx::Material material_{};
  std::vector<std::pair<uint32_t, gfx::Light>> lights_;
  std::vector<std::pair<uint32_t, uint32_t>> lightOn_;

  std::vector<uint8_t> record_, previous_;
  bool previousUsable_ = false;
  bool frameStarted_ = false;
  bool matching_ = true;    // the record so far equals the previous frame's start
  bool holding_ = true;     // calls are held back (not yet given to the real device)
  bool overflow_ = false;   // the record grew too large to keep
  bool clearedFirst_ = false;
  bool drewBeforeClear_ = false;  // anything drawn or copied so far this frame
  bool changedMidFrame_ = false;
  bool dirty_ = true;       // a resource changed since the last present
  uint64_t skippedFrames_ = 0;
  uint64_t presents_ = 0;

  gfx::FrameCounters counters_;
  FrameReport last_;
  bool timing_ = false;
  double startCpuMs_ = 0, startWallMs_ = 0;  // when the frame's drawing began
};

}  // namespace nimbrel
