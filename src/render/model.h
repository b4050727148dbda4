// Models: an X-file mesh with its materials and textures, placed by position,
// rotation and scale; drawn in blend modes for normal, glowing, darkening and
// silhouette looks; ray tests against its triangles; coloured 3D lines and strips.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/math.h"
#include "platform/gfx.h"

namespace nimbrel {

struct Texture;

struct Model {
  gfx::MeshId mesh;
  uint32_t materialCount;  // number of subsets
  std::vector<gfx::Material> materials;
  std::vector<Texture*> textures;  // one per subset; may be none
  std::vector<uint8_t> selfLit;    // 1: drawn additively in mode 0
  Vec3 position;
  Vec3 rotation;  // radians about X (pitch), Y (yaw), Z (roll)
  Vec3 scale;
  Matrix world;  // scale x rotation x translation
  // The mesh's own vertex positions and 16-bit triangle indices, kept readable
  // for ray tests.
  std::vector<Vec3> positions;
  std::vector<uint16_t> indices;
  // Textures the full model-texture cache could not take; freed with the model.
  std::vector<Texture*> ownedTextures;
};

// DrawModel modes; every other value draws with whatever state is current.
enum ModelDrawMode : int32_t {
  ModelDrawNormal = 0,       // alpha blend
  ModelDrawGlow = 2,         // additive, full ambient, no depth writes, no fog
  ModelDrawDarken = 3,       // multiply by the inverse source colour
  ModelDrawBrighten = 4,     // dest colour / inverse dest colour; fog on afterwards
  ModelDrawNoDepthWrite = 8, // alpha blend without depth writes
  ModelDrawBlack = 20,       // opaque black silhouette
  ModelDrawInvert = 30,      // inverts what lies behind, unlit
};

// Primitive type codes of DrawPrimitive3D.
enum PrimitiveType : int32_t {
  PrimitivePointList = 1,
  PrimitiveLineList = 2,
  PrimitiveLineStrip = 3,
  PrimitiveTriangleList = 4,
  PrimitiveTriangleStrip = 5,
  PrimitiveTriangleFan = 6,
};

// Slots of the process-wide model-texture cache.
constexpr int kModelTextureCacheSize = 128;
constexpr int kModelTextureNameMax = 127;

// directory ends with a path separator ("\" or "/"); none when the file cannot be
// read as a mesh.
Model* LoadModel(const std::string& directory, const std::string& file);
void FreeModel(Model* model);
void SetModelPosition(Model* model, float x, float y, float z);
void SetModelRotation(Model* model, float x, float y, float z);
void SetModelScale(Model* model, float x, float y, float z);
void UpdateModelMatrix(Model* model);
// alpha -1 keeps the alpha stored by an earlier draw in the modes that honour it.
void DrawModel(Model* model, int32_t mode, float alpha);
// DrawModel in glow mode for each placement in turn (world and alpha; alpha
// never -1), subset by subset: every subset of every placement is drawn as
// DrawModel draws it, but a subset's draws go to the device together, so the
// order of the draws changes. That leaves the picture as it was only because
// glow draws add up the same in any order. The model's world is not touched.
void DrawModelGlows(Model* model, const gfx::MeshInstance* placements, uint32_t count);
// Nearest front-facing triangle hit within *distance of origin along direction, in
// the mesh's own coordinates. *distance becomes the hit's ray parameter (1,000,000
// without a hit).
int32_t RayHitModel(const Model* model, Vec3* out, const Vec3* origin, const Vec3* direction, float* distance);
// lit bit 0 keeps lighting on; type is a PrimitiveType code.
void DrawPrimitive3D(int32_t lit, const gfx::Vertex3D* vertices, int32_t count, const Texture* texture, int32_t mode,
                     int32_t type);
void DrawCircle3D(const Vec3* centre, float radius, uint32_t color);
void DrawLine3D(const Vec3* a, const Vec3* b, uint32_t colorA, uint32_t colorB);

// Empties the model-texture cache; the render device calls it when it is created.
void ResetModelTextureCache();

}  // namespace nimbrel
