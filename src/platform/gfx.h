// The fixed-function graphics device the game draws through. States persist
// until changed; every value below is this codebase's own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "common/math.h"

namespace nimbrel::gfx {

using Color = uint32_t;      // 0xAARRGGBB
using TextureId = uint32_t;  // 0 = no texture
using MeshId = uint32_t;     // 0 = no mesh

constexpr int kBackBufferWidth = 640;
constexpr int kBackBufferHeight = 480;

enum class RenderState : uint32_t {
  ZEnable,           // 0/1
  ZWriteEnable,      // 0/1
  AlphaBlendEnable,  // 0/1
  SrcBlend,          // BlendFactor
  DestBlend,         // BlendFactor
  AlphaTestEnable,   // 0/1
  AlphaFunc,         // CompareFunc
  AlphaRef,          // 0..255
  CullMode,          // CullMode
  FillMode,          // FillMode
  ShadeMode,         // ShadeMode
  Lighting,          // 0/1
  SpecularEnable,    // 0/1
  Ambient,           // Color
  FogEnable,         // 0/1
  FogColor,          // Color
  FogVertexMode,     // FogMode
  FogTableMode,      // FogMode
  FogStart,          // float bits
  FogEnd,            // float bits
  FogDensity,        // float bits
  Count
};

enum class TextureStageState : uint32_t {
  ColorOp,    // TextureOp
  ColorArg1,  // TextureArg
  ColorArg2,  // TextureArg
  AlphaOp,    // TextureOp
  AlphaArg1,  // TextureArg
  AlphaArg2,  // TextureArg
  MinFilter,  // TextureFilter
  MagFilter,  // TextureFilter
  MipFilter,  // TextureFilter
  AddressU,   // TextureAddress
  AddressV,   // TextureAddress
  Count
};

enum class BlendFactor : uint32_t {
  Zero = 1, One, SrcColor, InvSrcColor, SrcAlpha, InvSrcAlpha,
  DestAlpha, InvDestAlpha, DestColor, InvDestColor
};
enum class CompareFunc : uint32_t { Never = 1, Less, Equal, LessEqual, Greater, NotEqual, GreaterEqual, Always };
enum class CullMode : uint32_t { None = 1, Clockwise, CounterClockwise };
enum class FillMode : uint32_t { Point = 1, Wireframe, Solid };
enum class ShadeMode : uint32_t { Flat = 1, Gouraud };
enum class FogMode : uint32_t { None = 0, Exp, Exp2, Linear };
enum class TextureOp : uint32_t { Disable = 1, SelectArg1, SelectArg2, Modulate, Modulate2x, Add };
enum class TextureArg : uint32_t { Diffuse = 0, Current = 1, Texture = 2 };
enum class TextureFilter : uint32_t { None = 0, Point, Linear };
enum class TextureAddress : uint32_t { Wrap = 1, Mirror, Clamp };
enum class Transform : uint32_t { World, View, Projection };
enum class Primitive : uint32_t { PointList, LineList, LineStrip, TriangleList, TriangleStrip, TriangleFan };

// Vertices read for `count` primitives of a type (none for a count of 0).
inline uint32_t PrimitiveVertexCount(Primitive type, uint32_t count) {
  if (count == 0) return 0;
  switch (type) {
    case Primitive::PointList: return count;
    case Primitive::LineList: return count * 2;
    case Primitive::LineStrip: return count + 1;
    case Primitive::TriangleList: return count * 3;
    case Primitive::TriangleStrip:
    case Primitive::TriangleFan: return count + 2;
  }
  return 0;
}

inline uint32_t FloatBits(float f) {
  uint32_t u;
  __builtin_memcpy(&u, &f, 4);
  return u;
}
inline float BitsFloat(uint32_t u) {
  float f;
  __builtin_memcpy(&f, &u, 4);
  return f;
}

// The values every state holds on a freshly created device, before the render
// device sets its own baseline.
inline uint32_t DefaultRenderState(RenderState state) {
  switch (state) {
    case RenderState::ZEnable: return 1;
    case RenderState::ZWriteEnable: return 1;
    case RenderState::AlphaBlendEnable: return 0;
    case RenderState::SrcBlend: return static_cast<uint32_t>(BlendFactor::One);
    case RenderState::DestBlend: return static_cast<uint32_t>(BlendFactor::Zero);
    case RenderState::AlphaTestEnable: return 0;
    case RenderState::AlphaFunc: return static_cast<uint32_t>(CompareFunc::Always);
    case RenderState::AlphaRef: return 0;
    case RenderState::CullMode: return static_cast<uint32_t>(CullMode::CounterClockwise);
    case RenderState::FillMode: return static_cast<uint32_t>(FillMode::Solid);
    case RenderState::ShadeMode: return static_cast<uint32_t>(ShadeMode::Gouraud);
    case RenderState::Lighting: return 1;
    case RenderState::SpecularEnable: return 0;
    case RenderState::Ambient: return 0;
    case RenderState::FogEnable: return 0;
    case RenderState::FogColor: return 0;
    case RenderState::FogVertexMode: return static_cast<uint32_t>(FogMode::None);
    case RenderState::FogTableMode: return static_cast<uint32_t>(FogMode::None);
    case RenderState::FogStart: return FloatBits(0.0f);
    case RenderState::FogEnd: return FloatBits(1.0f);
    case RenderState::FogDensity: return FloatBits(1.0f);
    case RenderState::Count: break;
  }
  return 0;
}

inline uint32_t DefaultTextureStageState(TextureStageState state) {
  switch (state) {
    case TextureStageState::ColorOp: return static_cast<uint32_t>(TextureOp::Modulate);
    case TextureStageState::ColorArg1: return static_cast<uint32_t>(TextureArg::Texture);
    case TextureStageState::ColorArg2: return static_cast<uint32_t>(TextureArg::Current);
    case TextureStageState::AlphaOp: return static_cast<uint32_t>(TextureOp::SelectArg1);
    case TextureStageState::AlphaArg1: return static_cast<uint32_t>(TextureArg::Texture);
    case TextureStageState::AlphaArg2: return static_cast<uint32_t>(TextureArg::Current);
    case TextureStageState::MinFilter: return static_cast<uint32_t>(TextureFilter::Point);
    case TextureStageState::MagFilter: return static_cast<uint32_t>(TextureFilter::Point);
    case TextureStageState::MipFilter: return static_cast<uint32_t>(TextureFilter::None);
    case TextureStageState::AddressU: return static_cast<uint32_t>(TextureAddress::Wrap);
    case TextureStageState::AddressV: return static_cast<uint32_t>(TextureAddress::Wrap);
    case TextureStageState::Count: break;
  }
  return 0;
}

constexpr size_t kRenderStateCount = static_cast<size_t>(RenderState::Count);
constexpr size_t kTextureStageStateCount = static_cast<size_t>(TextureStageState::Count);

// Pre-transformed screen vertex: pixel position, depth 0..1, reciprocal w.
struct Vertex2D {
  float x, y, z, rhw;
  Color color;
  float u, v;
};

// Untransformed vertex with a colour, drawn unlit or lit by material only.
struct Vertex3D {
  float x, y, z;
  Color color;
  float u, v;
};

// Mesh vertex with a normal, for lit models.
struct MeshVertex {
  float x, y, z;
  float nx, ny, nz;
  float u, v;
};

// Callers hand these arrays straight to the device, so the layouts are fixed.
static_assert(sizeof(Vertex2D) == 28);
static_assert(sizeof(Vertex3D) == 24);
static_assert(sizeof(MeshVertex) == 32);

// A range of a mesh's index list drawn with one material.
struct MeshSubset {
  uint32_t firstIndex;
  uint32_t indexCount;  // a multiple of 3 (triangle list)
};

struct ColorValue {
  float r, g, b, a;
};

struct Material {
  ColorValue diffuse{};
  ColorValue ambient{};
  ColorValue specular{};
  ColorValue emissive{};
  float power = 0.0f;
};

// One placement of a mesh among several drawn with one material.
struct MeshInstance {
  Matrix world;
  float alpha;  // the material's diffuse and ambient alpha for this placement
};

enum class LightType : uint32_t { Point = 1, Spot, Directional };

struct Light {
  LightType type = LightType::Directional;
  ColorValue diffuse{1, 1, 1, 0};
  ColorValue specular{};
  ColorValue ambient{};
  Vec3 position{};
  Vec3 direction{0, 0, 1};
  float range = 0, falloff = 0, attenuation0 = 0, attenuation1 = 0, attenuation2 = 0, theta = 0, phi = 0;
};

enum ClearFlags : uint32_t { ClearTarget = 1, ClearZBuffer = 2 };

struct Rect {
  int left, top, right, bottom;
};

// How Present shows the picture in the window. The defaults are the original
// look: linear scaling to fit, 4:3 kept, synchronised to the display.
enum class PresentFilter : uint32_t { Smooth = 0, SharpFit, SharpInteger };
struct PresentSettings {
  PresentFilter filter = PresentFilter::Smooth;
  bool vsync = true;
  // The picture is drawn at this multiple of 640x480 (1..4). Every coordinate the
  // game passes stays in 640x480 units; copies and reads scale with it.
  int internalScale = 1;
};

// What the device was asked to do since the last Present.
struct FrameCounters {
  uint32_t drawCalls = 0;     // primitive and mesh draws handed to the driver
  uint32_t stateChanges = 0;  // render, stage, texture, transform, light and material changes
};

class Device {
 public:
  virtual ~Device() = default;

  // Capabilities.
  virtual bool SupportsVertexFog() const = 0;

  // Frame.
  virtual void BeginScene() = 0;
  virtual void EndScene() = 0;
  virtual void Clear(uint32_t flags, Color color, float z) = 0;
  virtual bool Present() = 0;  // false when the picture could not be shown
  virtual bool Reset() = 0;

  // State.
  virtual void SetRenderState(RenderState state, uint32_t value) = 0;
  virtual uint32_t GetRenderState(RenderState state) const = 0;
  virtual void SetTextureStageState(TextureStageState state, uint32_t value) = 0;
  virtual uint32_t GetTextureStageState(TextureStageState state) const = 0;
  virtual void SetTexture(TextureId texture) = 0;

  // Transforms, lights, material.
  virtual void SetTransform(Transform which, const Matrix& m) = 0;
  virtual Matrix GetTransform(Transform which) const = 0;
  virtual void SetLight(uint32_t index, const Light& light) = 0;
  virtual void LightEnable(uint32_t index, bool enable) = 0;
  virtual void SetMaterial(const Material& material) = 0;

  // Primitives from the caller's memory; count is the number of primitives.
  virtual void DrawPrimitive2D(Primitive type, uint32_t count, const Vertex2D* vertices) = 0;
  virtual void DrawPrimitive3D(Primitive type, uint32_t count, const Vertex3D* vertices) = 0;

  // Meshes: triangle lists with normals, drawn subset by subset with the current
  // material, texture and world transform.
  virtual MeshId CreateMesh(const std::vector<MeshVertex>& vertices, const std::vector<uint32_t>& indices,
                            const std::vector<MeshSubset>& subsets) = 0;
  virtual void DrawMeshSubset(MeshId mesh, uint32_t subset) = 0;
  // One subset drawn once per instance, in order, with `material` under each
  // instance's alpha and with its world transform: the same picture and the same
  // states afterwards as setting those two and drawing the subset for each in
  // turn, which is what a device without a faster way does.
  virtual void DrawMeshInstances(MeshId mesh, uint32_t subset, const Material& material,
                                 const MeshInstance* instances, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
      Material m = material;
      m.diffuse.a = instances[i].alpha;
      m.ambient.a = instances[i].alpha;
      SetTransform(Transform::World, instances[i].world);
      SetMaterial(m);
      DrawMeshSubset(mesh, subset);
    }
  }
  virtual void ReleaseMesh(MeshId mesh) = 0;

  // Textures. Pixels are RGBA8, row 0 at the top. A texture with mipmaps gets its
  // whole chain built from the top level.
  virtual TextureId CreateTexture(int width, int height, const uint8_t* rgba, bool mipmaps) = 0;
  virtual TextureId CreateRenderTarget(int width, int height) = 0;
  virtual void ReleaseTexture(TextureId texture) = 0;
  virtual bool TextureSize(TextureId texture, int& width, int& height) const = 0;
  // Fills a texture's whole top level with one colour (render targets included).
  virtual void FillTexture(TextureId texture, Color color) = 0;

  // Copies a rectangle of the back buffer into a texture at (dstX, dstY), same size.
  virtual void CopyBackBuffer(const Rect& source, TextureId target, int dstX, int dstY) = 0;
  // The whole back buffer as RGBA8, 640x480, row 0 at the top; a picture drawn
  // at a higher internal scale comes filtered down to that size.
  virtual void ReadBackBuffer(std::vector<uint8_t>& rgba) = 0;
  // The whole back buffer at the size it is drawn (640x480 times the internal
  // scale), RGBA8, row 0 at the top: what a screenshot saves.
  virtual void ReadPicture(std::vector<uint8_t>& rgba, int& width, int& height) {
    ReadBackBuffer(rgba);
    width = kBackBufferWidth;
    height = kBackBufferHeight;
  }

  // Display settings (the player's options); a device without a window keeps
  // them and draws as before.
  virtual void SetPresentSettings(const PresentSettings& s) { presentSettings_ = s; }
  virtual PresentSettings GetPresentSettings() const { return presentSettings_; }
  virtual FrameCounters Counters() const { return {}; }

 private:
  PresentSettings presentSettings_;
};

}  // namespace nimbrel::gfx
