#include "render/model.h"

namespace nimbrel {

Model* LoadModel(const std::string& directory, const std::string& file) { return nullptr; }
void FreeModel(Model* model) { delete model; }
void SetModelPosition(Model* model, float x, float y, float z) {}
void SetModelRotation(Model* model, float x, float y, float z) {}
void SetModelScale(Model* model, float x, float y, float z) {}
void UpdateModelMatrix(Model* model) {}
void DrawModel(Model* model, int32_t mode, float alpha) {}
int32_t RayHitModel(const Model* model, Vec3* out, const Vec3* origin, const Vec3* direction, float* distance) {
  return 0;
}
void DrawPrimitive3D(int32_t lit, const gfx::Vertex3D* vertices, int32_t count, const Texture* texture, int32_t mode,
                     int32_t type) {}
void DrawCircle3D(const Vec3* centre, float radius, uint32_t color) {}
void DrawLine3D(const Vec3* a, const Vec3* b, uint32_t colorA, uint32_t colorB) {}
void ResetModelTextureCache() {}

}  // namespace nimbrel
