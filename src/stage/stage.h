// The stage: sky sphere, the day's stage model drawn three times, the floor model
// the characters stand on, the sun with its lens flare, and the day's tint.
#pragma once

#include <cstdint>

#include "common/math.h"

namespace nimbrel {

struct Model;
struct Texture;

enum StageFlag : uint32_t {
  StageDrawSky = 0x1,
  StageDrawModel = 0x2,
  StageDrawSun = 0x4,
};

constexpr int kStageModelSlots = 12;

// Slots of the stage model table (10 and 11 stay empty).
enum StageModelSlot : int32_t {
  StageModelSun = 0,
  StageModelSky = 1,
  StageModelStage1 = 2,
  StageModelFloor1 = 3,
  StageModelStage2 = 4,
  StageModelFloor2 = 5,
  StageModelStage3 = 6,
  StageModelFloor3 = 7,
  StageModelStage4 = 8,
  StageModelFloor4 = 9,
};

struct Stage {
  uint32_t flags;
  Model* sunModel;
  Texture* flareTexture;
  Vec3 sunPosition;
  int32_t sunScreen[2];
  uint16_t flareAlpha;     // 255 at the screen centre, 0 from 320 pixels
  float flareIntensity;    // 0..1
  Model* stageModel;
  Model* skyModel;
  Model* floorModel;       // never drawn; the ground of the characters' ray tests
  Vec3 skyPosition;
  Vec3 skyRotation;
  float skyLight[4];       // red, green, blue, alpha factors
  float stageLight[4];
  float tint[4];           // current tint
  float tintTarget[4];
};

extern Stage stage;
extern Model* stageModels[kStageModelSlots];

void StageInit();
void StageFree();
void StageSetup(int32_t set);
void SetStageTint(float r, float g, float b, float a);
// The sun's place at battle frame t.
void SetSunByTime(int32_t t);
void StageUpdate();
void StageDraw();
// The sun's brightness at a scene frame: a flicker around 0.7, defined at any frame.
float SunFlicker(int32_t sceneFrame);
void SunDraw();

}  // namespace nimbrel
