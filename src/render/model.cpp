#include "render/model.h"

#include <cmath>
#include <cstring>

#include "fs/file_system.h"
#include "platform/mesh.h"
#include "render/device.h"
#include "render/texture.h"

namespace nimbrel {

namespace {

using gfx::BlendFactor;
using gfx::RenderState;

struct CachedTexture {
  char name[kModelTextureNameMax + 1];
  Texture* texture;  // in use while not none
};

CachedTexture modelTextureCache[kModelTextureCacheSize];

// Paths compare without regard to case, and "\" and "/" are one separator, as the
// file system resolves them.
char FoldPathChar(char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 'a');
  return c == '\\' ? '/' : c;
}

bool SameTextureName(const char* a, const std::string& b) {
  size_t i = 0;
  for (; a[i] != '\0' && i < b.size(); ++i) {
    if (FoldPathChar(a[i]) != FoldPathChar(b[i])) return false;
  }
  return a[i] == '\0' && i == b.size();
}

// A texture through the model-texture cache. With every slot taken, or a name too
// long for a slot, the texture is loaded on its own and handed to the model,
// which frees it with itself (*owned is set).
Texture* LoadCachedTexture(const std::string& path, bool* owned) {
  *owned = false;
  int freeSlot = -1;
  for (int i = 0; i < kModelTextureCacheSize; ++i) {
    CachedTexture& slot = modelTextureCache[i];
    if (slot.texture == nullptr) {
      if (freeSlot < 0) freeSlot = i;
      continue;
    }
    if (SameTextureName(slot.name, path)) return slot.texture;
  }
  Texture* texture = LoadTextureFile(path);
  if (texture == nullptr) return nullptr;
  if (freeSlot < 0 || path.size() > static_cast<size_t>(kModelTextureNameMax)) {
    *owned = true;
    return texture;
  }
  CachedTexture& slot = modelTextureCache[freeSlot];
  std::memcpy(slot.name, path.data(), path.size());
  slot.name[path.size()] = '\0';
  slot.texture = texture;
  return texture;
}

void SetBlend(gfx::Device* device, BlendFactor src, BlendFactor dest) {
  device->SetRenderState(RenderState::AlphaBlendEnable, 1);
  device->SetRenderState(RenderState::SrcBlend, static_cast<uint32_t>(src));
  device->SetRenderState(RenderState::DestBlend, static_cast<uint32_t>(dest));
}

gfx::Material FlatMaterial(float level) {
  gfx::Material m{};
  m.diffuse = {level, level, level, 1.0f};
  m.ambient = {level, level, level, 1.0f};
  return m;
}

bool ToPrimitive(int32_t type, gfx::Primitive* out) {
  switch (type) {
    case PrimitivePointList: *out = gfx::Primitive::PointList; return true;
    case PrimitiveLineList: *out = gfx::Primitive::LineList; return true;
    case PrimitiveLineStrip: *out = gfx::Primitive::LineStrip; return true;
    case PrimitiveTriangleList: *out = gfx::Primitive::TriangleList; return true;
    case PrimitiveTriangleStrip: *out = gfx::Primitive::TriangleStrip; return true;
    case PrimitiveTriangleFan: *out = gfx::Primitive::TriangleFan; return true;
    default: return false;
  }
}

}  // namespace

void ResetModelTextureCache() {
  // The handles are cleared, not released: they belong to the device being
  // replaced. Models still holding them keep valid records (retired, never freed),
  // so a stale model draws with a dead handle instead of freed memory.
  static auto* retired = new std::vector<Texture*>;  // outlives exit-time destructors
  for (CachedTexture& slot : modelTextureCache) {
    if (slot.texture != nullptr) retired->push_back(slot.texture);
    slot.texture = nullptr;
    slot.name[0] = '\0';
  }
}

Model* LoadModel(const std::string& directory, const std::string& file) {
  gfx::Device* device = GetDevice();
  if (device == nullptr) return nullptr;
  MeshData mesh;
  std::string why;
  if (!LoadMeshFile(directory + file, mesh, &why)) {
    // A missing model is an empty slot; one that is there but unusable is named.
    if (FileExists(directory + file)) ReportRefusedFile(directory + file, why);
    return nullptr;
  }
  // The mesh keeps 16-bit indices, so it holds at most 65,535 vertices.
  if (mesh.vertices.size() > 0xFFFF) {
    ReportRefusedFile(directory + file, "it has more than 65,535 vertices");
    return nullptr;
  }

  auto* model = new Model{};
  model->mesh = device->CreateMesh(mesh.vertices, mesh.indices, mesh.subsets);
  if (model->mesh == 0) {
    delete model;
    return nullptr;
  }
  model->materialCount = static_cast<uint32_t>(mesh.subsets.size());
  model->materials.resize(model->materialCount);
  model->textures.assign(model->materialCount, nullptr);
  model->selfLit.assign(model->materialCount, 0);
  for (uint32_t i = 0; i < model->materialCount; ++i) {
    gfx::Material& m = model->materials[i];
    m = mesh.materials[i].material;
    m.ambient.r = m.diffuse.r;
    m.ambient.g = m.diffuse.g;
    m.ambient.b = m.diffuse.b;
    if (!mesh.materials[i].textureFile.empty()) {
      bool owned = false;
      model->textures[i] = LoadCachedTexture(directory + mesh.materials[i].textureFile, &owned);
      if (owned) model->ownedTextures.push_back(model->textures[i]);
    }
    // An emissive red equal to the diffuse red marks a subset that glows.
    if (m.emissive.r == m.diffuse.r) {
      model->selfLit[i] = 1;
      m.emissive = {0, 0, 0, 0};
    }
  }
  model->positions.reserve(mesh.vertices.size());
  for (const gfx::MeshVertex& v : mesh.vertices) model->positions.push_back({v.x, v.y, v.z});
  model->indices.reserve(mesh.indices.size());
  for (uint32_t index : mesh.indices) model->indices.push_back(static_cast<uint16_t>(index));

  model->position = {0, 0, 0};
  model->rotation = {0, 0, 0};
  model->scale = {1, 1, 1};
  UpdateModelMatrix(model);
  return model;
}

void FreeModel(Model* model) {
  if (model == nullptr) return;
  gfx::Device* device = GetDevice();
  if (device != nullptr && model->mesh != 0) device->ReleaseMesh(model->mesh);
  for (Texture* texture : model->ownedTextures) FreeTexture(texture);
  delete model;
}

void SetModelPosition(Model* model, float x, float y, float z) {
  if (model == nullptr) return;
  model->position = {x, y, z};
  UpdateModelMatrix(model);
}

void SetModelRotation(Model* model, float x, float y, float z) {
  if (model == nullptr) return;
  model->rotation = {x, y, z};
  UpdateModelMatrix(model);
}

void SetModelScale(Model* model, float x, float y, float z) {
  if (model == nullptr) return;
  model->scale = {x, y, z};
  UpdateModelMatrix(model);
}

void UpdateModelMatrix(Model* model) {
  if (model == nullptr) return;
  const float sp = std::sin(model->rotation.x), cp = std::cos(model->rotation.x);
  const float sy = std::sin(model->rotation.y), cy = std::cos(model->rotation.y);
  const float sr = std::sin(model->rotation.z), cr = std::cos(model->rotation.z);
  // Yaw-pitch-roll for row vectors: R = Rz(roll) x Rx(pitch) x Ry(yaw).
  const float r[3][3] = {
      {cr * cy + sr * sp * sy, sr * cp, sr * sp * cy - cr * sy},
      {cr * sp * sy - sr * cy, cr * cp, sr * sy + cr * sp * cy},
      {cp * sy, -sp, cp * cy},
  };
  const float s[3] = {model->scale.x, model->scale.y, model->scale.z};
  Matrix& w = model->world;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) w.m[i][j] = s[i] * r[i][j];
    w.m[i][3] = 0.0f;
  }
  w.m[3][0] = model->position.x;
  w.m[3][1] = model->position.y;
  w.m[3][2] = model->position.z;
  w.m[3][3] = 1.0f;
}

void DrawModel(Model* model, int32_t mode, float alpha) {
  gfx::Device* device = GetDevice();
  if (model == nullptr || device == nullptr) return;
  device->SetTransform(gfx::Transform::World, model->world);
  for (uint32_t i = 0; i < model->materialCount; ++i) {
    const int32_t m = (model->selfLit[i] != 0 && mode == ModelDrawNormal) ? ModelDrawGlow : mode;
    const uint32_t savedAmbient = device->GetRenderState(RenderState::Ambient);
    gfx::Material& material = model->materials[i];
    // The alpha stays in the material, so a later draw with -1 reuses it.
    auto writeAlpha = [&](bool always) {
      if (always || alpha != -1.0f) {
        material.diffuse.a = alpha;
        material.ambient.a = alpha;
      }
    };
    auto useOwn = [&]() {
      device->SetMaterial(material);
      BindTexture(model->textures[i]);
    };
    switch (m) {
      case ModelDrawNormal:
        writeAlpha(true);
        SetBlend(device, BlendFactor::SrcAlpha, BlendFactor::InvSrcAlpha);
        useOwn();
        break;
      case ModelDrawGlow:
      case ModelDrawDarken:
      case ModelDrawBrighten:
        writeAlpha(false);
        if (m == ModelDrawGlow) SetBlend(device, BlendFactor::SrcAlpha, BlendFactor::One);
        if (m == ModelDrawDarken) SetBlend(device, BlendFactor::Zero, BlendFactor::InvSrcColor);
        if (m == ModelDrawBrighten) SetBlend(device, BlendFactor::DestColor, BlendFactor::InvDestColor);
        device->SetRenderState(RenderState::Ambient, 0xFFFFFFFF);
        device->SetRenderState(RenderState::ZWriteEnable, 0);
        if (m != ModelDrawBrighten) device->SetRenderState(RenderState::FogEnable, 0);
        useOwn();
        break;
      case ModelDrawNoDepthWrite:
        writeAlpha(true);
        SetBlend(device, BlendFactor::SrcAlpha, BlendFactor::InvSrcAlpha);
        device->SetRenderState(RenderState::ZWriteEnable, 0);
        useOwn();
        break;
      case ModelDrawBlack:
        device->SetRenderState(RenderState::AlphaBlendEnable, 0);
        device->SetMaterial(FlatMaterial(0.0f));
        BindTexture(nullptr);
        break;
      case ModelDrawInvert:
        SetBlend(device, BlendFactor::InvDestColor, BlendFactor::Zero);
        device->SetRenderState(RenderState::Lighting, 0);
        device->SetRenderState(RenderState::ZWriteEnable, 0);
        device->SetMaterial(FlatMaterial(1.0f));
        BindTexture(nullptr);
        break;
      default:
        break;  // whatever material, texture and blend are current
    }
    device->DrawMeshSubset(model->mesh, i);
    device->SetRenderState(RenderState::AlphaBlendEnable, 0);
    device->SetRenderState(RenderState::ZWriteEnable, 1);
    device->SetRenderState(RenderState::FogEnable, 1);
    device->SetRenderState(RenderState::Lighting, 1);
    device->SetRenderState(RenderState::Ambient, savedAmbient);
  }
}

void DrawModelGlows(Model* model, const gfx::MeshInstance* placements, uint32_t count) {
  gfx::Device* device = GetDevice();
  if (model == nullptr || device == nullptr || count == 0) return;
  for (uint32_t i = 0; i < model->materialCount; ++i) {
    const uint32_t savedAmbient = device->GetRenderState(RenderState::Ambient);
    SetBlend(device, BlendFactor::SrcAlpha, BlendFactor::One);
    device->SetRenderState(RenderState::Ambient, 0xFFFFFFFF);
    device->SetRenderState(RenderState::ZWriteEnable, 0);
    device->SetRenderState(RenderState::FogEnable, 0);
    BindTexture(model->textures[i]);
    device->DrawMeshInstances(model->mesh, i, model->materials[i], placements, count);
    // The alpha stays in the material, as the last placement's draw left it.
    model->materials[i].diffuse.a = placements[count - 1].alpha;
    model->materials[i].ambient.a = placements[count - 1].alpha;
    device->SetRenderState(RenderState::AlphaBlendEnable, 0);
    device->SetRenderState(RenderState::ZWriteEnable, 1);
    device->SetRenderState(RenderState::FogEnable, 1);
    device->SetRenderState(RenderState::Lighting, 1);
    device->SetRenderState(RenderState::Ambient, savedAmbient);
  }
}

int32_t RayHitModel(const Model* model, Vec3* out, const Vec3* origin, const Vec3* direction, float* distance) {
  if (model == nullptr || out == nullptr || origin == nullptr || direction == nullptr || distance == nullptr) return 0;
  // The vector operations are spelled out (same operations, same order as the
  // shared helpers) so the loop stays free of calls.
  auto sub = [](const Vec3& p, const Vec3& q) { return Vec3{p.x - q.x, p.y - q.y, p.z - q.z}; };
  auto cross = [](const Vec3& p, const Vec3& q) {
    return Vec3{p.y * q.z - p.z * q.y, p.z * q.x - p.x * q.z, p.x * q.y - p.y * q.x};
  };
  auto dot = [](const Vec3& p, const Vec3& q) { return p.x * q.x + p.y * q.y + p.z * q.z; };
  const Vec3 o = *origin, dir = *direction;
  float best = 1000000.0f;
  int32_t hit = 0;
  const float limit2 = *distance * *distance;
  const Vec3* pos = model->positions.data();
  const size_t vertexCount = model->positions.size();
  const size_t faceCount = model->indices.size() / 3;
  for (size_t f = 0; f < faceCount; ++f) {
    const uint16_t* face = &model->indices[f * 3];
    if (face[0] >= vertexCount || face[1] >= vertexCount || face[2] >= vertexCount) continue;
    const Vec3& a = pos[face[0]];
    const Vec3& b = pos[face[1]];
    const Vec3& c = pos[face[2]];
    // Faces whose centroid lies beyond the distance are rejected before the
    // plane test.
    const Vec3 centroid{(a.x + b.x + c.x) * 0.33333334f, (a.y + b.y + c.y) * 0.33333334f,
                        (a.z + b.z + c.z) * 0.33333334f};
    const Vec3 toCentroid = sub(centroid, o);
    if (dot(toCentroid, toCentroid) > limit2) continue;
    const Vec3 n = cross(sub(b, a), sub(c, a));
    const float d = dot(n, dir);
    if (d > 0.0f) continue;  // turned away from the ray
    const float t = dot(n, sub(a, o)) / d;
    if (t < 0.0f || t > best) continue;
    const Vec3 p{o.x + t * dir.x, o.y + t * dir.y, o.z + t * dir.z};
    // Inside when no edge's cross product points against the normal; points on
    // an edge count.
    if (dot(cross(sub(b, a), sub(p, a)), n) >= 0.0f && dot(cross(sub(c, b), sub(p, b)), n) >= 0.0f &&
        dot(cross(sub(a, c), sub(p, c)), n) >= 0.0f) {
      *out = p;
      hit = 1;
      best = t;
    }
  }
  *distance = best;
  return hit;
}

void DrawPrimitive3D(int32_t lit, const gfx::Vertex3D* vertices, int32_t count, const Texture* texture, int32_t mode,
                     int32_t type) {
  gfx::Device* device = GetDevice();
  gfx::Primitive primitive;
  if (device == nullptr || vertices == nullptr || count <= 0 || !ToPrimitive(type, &primitive)) return;
  if (mode != 0) device->SetRenderState(RenderState::AlphaBlendEnable, 1);
  bool depthWritesOff = false, ambientSaved = false;
  uint32_t savedAmbient = 0;
  auto factors = [&](BlendFactor src, BlendFactor dest) {
    device->SetRenderState(RenderState::SrcBlend, static_cast<uint32_t>(src));
    device->SetRenderState(RenderState::DestBlend, static_cast<uint32_t>(dest));
  };
  switch (mode & 15) {
    case 0: factors(BlendFactor::SrcAlpha, BlendFactor::InvSrcAlpha); break;
    case 1:
      factors(BlendFactor::SrcAlpha, BlendFactor::One);
      savedAmbient = device->GetRenderState(RenderState::Ambient);
      ambientSaved = true;
      device->SetRenderState(RenderState::Ambient, 0xFFFFFFFF);
      depthWritesOff = true;
      break;
    case 2: factors(BlendFactor::Zero, BlendFactor::InvSrcColor); depthWritesOff = true; break;
    case 4: factors(BlendFactor::DestColor, BlendFactor::Zero); break;
    case 5: factors(BlendFactor::DestColor, BlendFactor::One); depthWritesOff = true; break;
    case 8: factors(BlendFactor::SrcAlpha, BlendFactor::InvSrcAlpha); depthWritesOff = true; break;
    default: break;  // factors left as the previous draw set them
  }
  if (depthWritesOff) device->SetRenderState(RenderState::ZWriteEnable, 0);
  Matrix identity;
  MatrixIdentity(&identity);
  device->SetTransform(gfx::Transform::World, identity);
  BindTexture(texture);
  if ((lit & 1) == 0) device->SetRenderState(RenderState::Lighting, 0);
  device->DrawPrimitive3D(primitive, static_cast<uint32_t>(count), vertices);
  device->SetRenderState(RenderState::AlphaBlendEnable, 0);
  if (depthWritesOff) device->SetRenderState(RenderState::ZWriteEnable, 1);
  if (ambientSaved) device->SetRenderState(RenderState::Ambient, savedAmbient);
  device->SetRenderState(RenderState::Lighting, 1);
}

void DrawCircle3D(const Vec3* centre, float radius, uint32_t color) {
  gfx::Device* device = GetDevice();
  if (device == nullptr || centre == nullptr) return;
  device->SetRenderState(RenderState::FogEnable, 0);
  // Offsets in the view plane, turned into world space so the circle faces the camera.
  const Matrix inverseView = GetInverseView();
  gfx::Vertex3D points[17];
  for (int i = 0; i < 16; ++i) {
    const float a = 22.5f * static_cast<float>(i);
    const Vec3 offset{radius * SinDeg(a), radius * CosDeg(a), 0.0f};
    Vec3 world;
    Vec3TransformNormal(&world, &inverseView, &offset);
    points[i] = {centre->x + world.x, centre->y + world.y, centre->z + world.z, color, 0.0f, 0.0f};
  }
  points[16] = points[0];
  DrawPrimitive3D(0, points, 16, nullptr, 16, PrimitiveLineStrip);
}

void DrawLine3D(const Vec3* a, const Vec3* b, uint32_t colorA, uint32_t colorB) {
  gfx::Device* device = GetDevice();
  if (device == nullptr || a == nullptr || b == nullptr) return;
  device->SetRenderState(RenderState::FogEnable, 0);
  const gfx::Vertex3D points[2] = {{a->x, a->y, a->z, colorA, 0.0f, 0.0f}, {b->x, b->y, b->z, colorB, 0.0f, 0.0f}};
  DrawPrimitive3D(0, points, 1, nullptr, 16, PrimitiveLineStrip);
}

}  // namespace nimbrel
