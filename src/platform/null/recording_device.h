// A graphics device that draws nothing: it keeps the whole device state and logs
// every draw with the state in force and a copy of its vertices, so tests can
// check exactly what a drawing operation asked for. The headless tool runs long
// games on it with logging switched off.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "platform/gfx.h"

namespace nimbrel {

enum class DrawKind : uint32_t { Primitive2D, Primitive3D, MeshSubset };

struct RecordedLight {
  uint32_t index;
  gfx::Light light;
};

// One draw call and everything that decided how it would look.
struct RecordedDraw {
  uint64_t sequence = 0;  // order among draws, clears and copies
  DrawKind kind = DrawKind::Primitive2D;
  gfx::Primitive primitive = gfx::Primitive::TriangleList;
  uint32_t primitiveCount = 0;
  std::vector<gfx::Vertex2D> vertices2D;  // Primitive2D
  std::vector<gfx::Vertex3D> vertices3D;  // Primitive3D
  gfx::MeshId mesh = 0;                   // MeshSubset
  uint32_t subset = 0;
  gfx::TextureId texture = 0;
  std::array<uint32_t, gfx::kRenderStateCount> renderStates{};
  std::array<uint32_t, gfx::kTextureStageStateCount> stageStates{};
  Matrix world{}, view{}, projection{};
  gfx::Material material{};
  std::vector<RecordedLight> lights;  // the enabled lights, by index
  bool inScene = false;               // between BeginScene and EndScene

  uint32_t State(gfx::RenderState s) const { return renderStates[static_cast<size_t>(s)]; }
  float StateFloat(gfx::RenderState s) const { return gfx::BitsFloat(State(s)); }
  uint32_t Stage(gfx::TextureStageState s) const { return stageStates[static_cast<size_t>(s)]; }
  bool Blending() const { return State(gfx::RenderState::AlphaBlendEnable) != 0; }
  gfx::BlendFactor SrcBlend() const { return static_cast<gfx::BlendFactor>(State(gfx::RenderState::SrcBlend)); }
  gfx::BlendFactor DestBlend() const { return static_cast<gfx::BlendFactor>(State(gfx::RenderState::DestBlend)); }
  size_t VertexCount() const { return kind == DrawKind::Primitive2D ? vertices2D.size() : vertices3D.size(); }
};

struct RecordedClear {
  uint64_t sequence;
  uint32_t flags;
  gfx::Color color;
  float z;
};

struct RecordedCopy {
  uint64_t sequence;
  gfx::Rect source;
  gfx::TextureId target;
  int dstX, dstY;
};

struct RecordedTexture {
  int width = 0, height = 0;
  bool mipmaps = false;
  bool renderTarget = false;
  std::vector<uint8_t> rgba;  // the top level as created (kept only while logging)
};

struct RecordedMesh {
  std::vector<gfx::MeshVertex> vertices;
  std::vector<uint32_t> indices;
  std::vector<gfx::MeshSubset> subsets;
};

class RecordingDevice final : public gfx::Device {
 public:
  RecordingDevice();

  // --- what tests read ---
  const std::vector<RecordedDraw>& Draws() const { return draws_; }
  const std::vector<RecordedClear>& Clears() const { return clears_; }
  const std::vector<RecordedCopy>& Copies() const { return copies_; }
  // Forgets the logged draws, clears and copies; the state stays.
  void ClearLog();
  // With logging off nothing is logged (long headless games); state is still kept.
  void SetLogging(bool on) { logging_ = on; }
  bool Logging() const { return logging_; }

  int BeginSceneCount() const { return beginScenes_; }
  int EndSceneCount() const { return endScenes_; }
  int PresentCount() const { return presents_; }
  int ResetCount() const { return resets_; }
  bool InScene() const { return inScene_; }
  // Makes the next presents report failure (the lost-device path).
  void SetPresentFails(bool fails) { presentFails_ = fails; }
  void SetSupportsVertexFog(bool supports) { vertexFog_ = supports; }

  gfx::TextureId CurrentTexture() const { return texture_; }
  const gfx::Material& CurrentMaterial() const { return material_; }
  // The light stored at an index (the default light when never set) and whether it is on.
  gfx::Light LightAt(uint32_t index) const;
  bool LightEnabled(uint32_t index) const;
  const RecordedTexture* FindTexture(gfx::TextureId texture) const;
  const RecordedMesh* FindMesh(gfx::MeshId mesh) const;
  size_t LiveTextureCount() const { return textures_.size(); }
  size_t LiveMeshCount() const { return meshes_.size(); }

  // --- gfx::Device ---
  bool SupportsVertexFog() const override { return vertexFog_; }
  void BeginScene() override;
  void EndScene() override;
  void Clear(uint32_t flags, gfx::Color color, float z) override;
  bool Present() override;
  bool Reset() override;
  void SetRenderState(gfx::RenderState state, uint32_t value) override;
  uint32_t GetRenderState(gfx::RenderState state) const override;
  void SetTextureStageState(gfx::TextureStageState state, uint32_t value) override;
  uint32_t GetTextureStageState(gfx::TextureStageState state) const override;
  void SetTexture(gfx::TextureId texture) override {
    texture_ = texture;
    ++counters_.stateChanges;
  }
  void SetTransform(gfx::Transform which, const Matrix& m) override;
  Matrix GetTransform(gfx::Transform which) const override;
  void SetLight(uint32_t index, const gfx::Light& light) override;
  void LightEnable(uint32_t index, bool enable) override;
  void SetMaterial(const gfx::Material& material) override {
    material_ = material;
    ++counters_.stateChanges;
  }
  void DrawPrimitive2D(gfx::Primitive type, uint32_t count, const gfx::Vertex2D* vertices) override;
  void DrawPrimitive3D(gfx::Primitive type, uint32_t count, const gfx::Vertex3D* vertices) override;
  gfx::MeshId CreateMesh(const std::vector<gfx::MeshVertex>& vertices, const std::vector<uint32_t>& indices,
                         const std::vector<gfx::MeshSubset>& subsets) override;
  void DrawMeshSubset(gfx::MeshId mesh, uint32_t subset) override;
  void ReleaseMesh(gfx::MeshId mesh) override;
  gfx::TextureId CreateTexture(int width, int height, const uint8_t* rgba, bool mipmaps) override;
  gfx::TextureId CreateRenderTarget(int width, int height) override;
  void ReleaseTexture(gfx::TextureId texture) override;
  bool TextureSize(gfx::TextureId texture, int& width, int& height) const override;
  void FillTexture(gfx::TextureId texture, gfx::Color color) override;
  void CopyBackBuffer(const gfx::Rect& source, gfx::TextureId target, int dstX, int dstY) override;
  // The picture is the colour of the last target clear (opaque); nothing is drawn.
  void ReadBackBuffer(std::vector<uint8_t>& rgba) override;
  // Every draw that reached the device and every state set, since the last Present.
  gfx::FrameCounters Counters() const override { return counters_; }

 private:
  RecordedDraw& LogDraw(DrawKind kind);

  bool logging_ = true;
  bool vertexFog_ = true;
  bool presentFails_ = false;
  bool inScene_ = false;
  int beginScenes_ = 0, endScenes_ = 0, presents_ = 0, resets_ = 0;
  uint64_t sequence_ = 0;

  std::array<uint32_t, gfx::kRenderStateCount> renderStates_{};
  std::array<uint32_t, gfx::kTextureStageStateCount> stageStates_{};
  gfx::TextureId texture_ = 0;
  Matrix transforms_[3]{};
  gfx::Material material_{};
  std::map<uint32_t, gfx::Light> lights_;  // set lights
  std::map<uint32_t, bool> lightOn_;
  gfx::Color lastClearColor_ = 0;
  gfx::FrameCounters counters_;

  uint32_t nextId_ = 1;
  std::map<gfx::TextureId, RecordedTexture> textures_;
  std::map<gfx::MeshId, RecordedMesh> meshes_;

  std::vector<RecordedDraw> draws_;
  std::vector<RecordedClear> clears_;
  std::vector<RecordedCopy> copies_;
};

}  // namespace nimbrel
