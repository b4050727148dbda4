// A device that passes everything to another one but, while drawing is off,
// drops the frame's drawing: clears, draws, back-buffer copies and presents.
// States, textures and meshes still reach the device, so the first frame drawn
// again starts from the same state. The headless tool uses it to draw only the
// frames just before a saved picture of a long run.
#pragma once

#include <memory>

#include "platform/gfx.h"

namespace nimbrel {

// Forwards each call to the device it owns, and the calls that would put pixels on the back buffer
// first test one flag. The flag is read at the moment of each call, so flipping it in mid-scene
// keeps part of a frame and drops the rest. No render state is mirrored here: setters and getters
// both go to the inner device, so what a caller reads back is right whether drawing is on or off.
class ShotWindowDevice final : public gfx::Device {
 public:
  // Takes ownership. The pointer must not be null, since every forwarded call dereferences it
  // unchecked.
  explicit ShotWindowDevice(std::unique_ptr<gfx::Device> inner) : inner_(std::move(inner)) {}
  // Calls made through this reference bypass the drawing switch. It is valid only as long as this
  // object lives.
  gfx::Device& inner() { return *inner_; }
  // Nothing dropped earlier is replayed when drawing comes back on.
  void SetDrawing(bool on) { drawing_ = on; }

  bool SupportsVertexFog() const override { return inner_->SupportsVertexFog(); }
  // Scenes open and close even while drawing is off, so the inner device sees matched pairs
  // wherever the switch changes.
  void BeginScene() override { inner_->BeginScene(); }
  void EndScene() override { inner_->EndScene(); }
  void Clear(uint32_t flags, gfx::Color color, float z) override {
    if (drawing_) inner_->Clear(flags, color, z);
  }
  // A dropped present reports success, so the caller's loop carries on as after a shown frame.
  bool Present() override { return drawing_ ? inner_->Present() : true; }
  bool Reset() override { return inner_->Reset(); }
  void SetRenderState(gfx::RenderState s, uint32_t v) override { inner_->SetRenderState(s, v); }
  uint32_t GetRenderState(gfx::RenderState s) const override { return inner_->GetRenderState(s); }
  void SetTextureStageState(gfx::TextureStageState s, uint32_t v) override { inner_->SetTextureStageState(s, v); }
  uint32_t GetTextureStageState(gfx::TextureStageState s) const override { return inner_->GetTextureStageState(s); }
  void SetTexture(gfx::TextureId t) override { inner_->SetTexture(t); }
  void SetTransform(gfx::Transform w, const Matrix& m) override { inner_->SetTransform(w, m); }
  Matrix GetTransform(gfx::Transform w) const override { return inner_->GetTransform(w); }
  void SetLight(uint32_t i, const gfx::Light& l) override { inner_->SetLight(i, l); }
  void LightEnable(uint32_t i, bool e) override { inner_->LightEnable(i, e); }
  void SetMaterial(const gfx::Material& m) override { inner_->SetMaterial(m); }
  void DrawPrimitive2D(gfx::Primitive t, uint32_t n, const gfx::Vertex2D* v) override {
    if (drawing_) inner_->DrawPrimitive2D(t, n, v);
  }
  void DrawPrimitive3D(gfx::Primitive t, uint32_t n, const gfx::Vertex3D* v) override {
    if (drawing_) inner_->DrawPrimitive3D(t, n, v);
  }
  // Meshes are made even while drawing is off, because the caller keeps the id and may draw with
  // it later.
  gfx::MeshId CreateMesh(const std::vector<gfx::MeshVertex>& v, const std::vector<uint32_t>& i,
                         const std::vector<gfx::MeshSubset>& s) override {
    return inner_->CreateMesh(v, i, s);
  }
  void DrawMeshSubset(gfx::MeshId m, uint32_t s) override {
    if (drawing_) inner_->DrawMeshSubset(m, s);
  }
  void DrawMeshInstances(gfx::MeshId m, uint32_t s, const gfx::Material& material, const gfx::MeshInstance* i,
                         uint32_t n) override {
    // Not drawing, the one-by-one form still hands the states on.
    if (drawing_) inner_->DrawMeshInstances(m, s, material, i, n);
    else gfx::Device::DrawMeshInstances(m, s, material, i, n);
  }
  void ReleaseMesh(gfx::MeshId m) override { inner_->ReleaseMesh(m); }
  gfx::TextureId CreateTexture(int w, int h, const uint8_t* rgba, bool mips) override {
    return inner_->CreateTexture(w, h, rgba, mips);
  }
  gfx::TextureId CreateRenderTarget(int w, int h) override { return inner_->CreateRenderTarget(w, h); }
  void ReleaseTexture(gfx::TextureId t) override { inner_->ReleaseTexture(t); }
  bool TextureSize(gfx::TextureId t, int& w, int& h) const override { return inner_->TextureSize(t, w, h); }
  // Not gated, unlike CopyBackBuffer: the fill changes a texture that later frames may sample.
  void FillTexture(gfx::TextureId t, gfx::Color c) override { inner_->FillTexture(t, c); }
  void CopyBackBuffer(const gfx::Rect& r, gfx::TextureId t, int x, int y) override {
    if (drawing_) inner_->CopyBackBuffer(r, t, x, y);
  }
  // Reads are not gated either; while drawing is off they return what the inner device holds,
  // without the dropped draws.
  void ReadBackBuffer(std::vector<uint8_t>& rgba) override { inner_->ReadBackBuffer(rgba); }
  void ReadPicture(std::vector<uint8_t>& rgba, int& w, int& h) override { inner_->ReadPicture(rgba, w, h); }
  void SetPresentSettings(const gfx::PresentSettings& s) override { inner_->SetPresentSettings(s); }
  gfx::PresentSettings GetPresentSettings() const override { return inner_->GetPresentSettings(); }
  gfx::FrameCounters Counters() const override { return inner_->Counters(); }

 private:
  std::unique_ptr<gfx::Device> inner_;
  // Starts on, so the wrapper changes nothing until SetDrawing(false).
  bool drawing_ = true;
};

}  // namespace nimbrel
