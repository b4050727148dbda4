#include "stage/stage.h"

namespace nimbrel {

Stage stage;
Model* stageModels[kStageModelSlots];

void StageInit() {}
void StageFree() {}
void StageSetup(int32_t) {}
void SetStageTint(float, float, float, float) {}
void SetSunByTime(int32_t) {}
void StageUpdate() {}
void StageDraw() {}
void SunDraw() {}

}  // namespace nimbrel
