#include "effects/effect2d.h"

namespace nimbrel {

const Effect2DScript effect2DScripts[kEffect2DScriptCount] = {};
Effect2D effects2D[kEffect2DCount];

void ClearEffects2D() {}
void ClearEffect2D(Effect2D*) {}
Effect2D* SpawnEffect2D(int16_t, float, float, int32_t) { return nullptr; }
Effect2D* SpawnEffect2DCell(int16_t, float, float, float, uint8_t, uint8_t, int32_t) { return nullptr; }
Effect2D* FindEffect2D(int16_t) { return nullptr; }
void RestartEffect2D(Effect2D*, uint8_t) {}
void ClearEffects2DByOwner(uint32_t) {}
void ClearEffects2DByScript(int16_t) {}
void UpdateEffects2D() {}
void DrawEffects2D(int32_t) {}
int32_t Effect2DLayer(const Effect2DStep&) { return -1; }

}  // namespace nimbrel
