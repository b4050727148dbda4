#include "effects/effect3d.h"

namespace nimbrel {

const Effect3DScript effect3DScripts[kEffect3DScriptCount] = {};
Model* effectMeshes[kEffectMeshSlots];
Effect3D effects3D[kEffect3DCount];

void LoadEffectMeshes() {}
void FreeEffectMeshes() {}
void ClearEffects3D() {}
void ClearEffect3D(Effect3D*) {}
Effect3D* SpawnEffect3D(int32_t, int32_t, int32_t, const Vec3*) { return nullptr; }
Effect3D* SpawnEffect3DTurned(int32_t, int32_t, int32_t, const Vec3*, Vec3) { return nullptr; }
Effect3D* SpawnEffect3DFacing(int32_t, int32_t, int32_t, const Vec3*, Vec3) { return nullptr; }
Effect3D* SpawnEffect3DFramed(int32_t, int32_t, int32_t, const Vec3*, const Matrix*) { return nullptr; }
void UpdateEffects3D() {}
bool DrawEffect3D(Effect3D*, int32_t) { return false; }
void SetPlayerAnimationSource(AnimationIdSource) {}

}  // namespace nimbrel
