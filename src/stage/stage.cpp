/*
 * Loads the stage's models, keeps the sun, sky and tint moving, and draws them. StageInit fills
 * the model table, and StageSetup points the shared stage state at one set's entries. StageUpdate
 * works from the camera's current view and leaves the sun's screen position and flare strength in
 * that state for SunDraw, so the order is camera update, stage update, then drawing.
 */
#include "stage/stage.h"

#include <cmath>
#include <cstring>

#include "archive/pac_archive.h"
#include "effects/scene_link.h"
#include "render/device.h"
#include "render/model.h"
#include "render/texture.h"
#include "stage/camera.h"

namespace nimbrel {

Stage stage;
// Owns the loaded models; the model pointers inside stage only refer to entries here.
Model* stageModels[kStageModelSlots];

namespace {

struct StageModelFile {
  const char* directory;
  const char* file;
};

// The index is the slot in stageModels, so the order must match StageModelSlot: entry 6, STAGE3.X,
// is StageModelStage3.
constexpr StageModelFile kStageModelFiles[] = {
    {"DATA/IMAGE/STAGE/00\\", "SUN.X"},
    {"DATA/IMAGE/STAGE/01\\", "SPHERE.X"},
    {"DATA/IMAGE/STAGE/01\\", "STAGE1.X"},
    {"DATA/IMAGE/STAGE/01\\", "FLOOR1.X"},
    {"DATA/IMAGE/STAGE/01\\", "STAGE2.X"},
    {"DATA/IMAGE/STAGE/01\\", "FLOOR2.X"},
    {"DATA/IMAGE/STAGE/01\\", "STAGE3.X"},
    {"DATA/IMAGE/STAGE/01\\", "FLOOR3.X"},
    {"DATA/IMAGE/STAGE/01\\", "STAGE4.X"},
    {"DATA/IMAGE/STAGE/01\\", "FLOOR4.X"},
};

// The lens flare: sprites strung along the line from the sun through the screen
// centre, at fraction t of the way to the opposite point.
struct FlareSprite {
  float t;
  int size;
  int srcX, srcY, srcW, srcH;
  uint32_t rgb;
};

constexpr FlareSprite kFlare[] = {
    {0.1f,  192,   0,   0, 128, 128, 0x2020FF},
    {0.3f,   96,   0,   0, 128, 128, 0xFF00FF},
    {0.75f, 160,   0,   0, 128, 128, 0x008000},
    {0.9f,   80,   0,   0, 128, 128, 0xC04000},
    {1.0f,  384, 128, 128, 128, 128, 0xFFFFFF},
};

void EnableSceneLights(bool on) {
  if (gfx::Device* device = GetDevice()) {
    device->LightEnable(0, on);
    device->LightEnable(1, on);
  }
}

void SetFogEnabled(bool on) {
  if (gfx::Device* device = GetDevice()) device->SetRenderState(gfx::RenderState::FogEnable, on ? 1 : 0);
}

void SetLitAmbient(const float light[4]) {
  SetAmbientColor(light[3] * stage.tint[3], light[0] * stage.tint[0], light[1] * stage.tint[1],
                  light[2] * stage.tint[2]);
}

// The camera looks toward +z: the sun and its flare are behind it otherwise.
bool LooksAlongZ(const Matrix& inverseView) {
  // The third row of the inverse view is the camera's forward axis in world space.
  Vec3 forward{inverseView.m[2][0], inverseView.m[2][1], inverseView.m[2][2]};
  Vec3 up{0, 1, 0};
  Vec3 side;
  Vec3Cross(&side, &forward, &up);
  return forward.z >= 0 && side.x <= 0;
}

}  // namespace

void StageInit() {
  {
    PacArchive archive("DATA/Image.pac");
    archive.Extract("\\Stage\\00\\*.*");
    archive.Extract("\\Stage\\00\\texture\\*.*");
    archive.Extract("\\Stage\\01\\*.*");
    archive.Extract("\\Stage\\01\\texture\\*.*");
    // The old pointers are cleared, not freed, so a second call needs StageFree before it.
    std::memset(&stage, 0, sizeof(stage));
    for (Model*& m : stageModels) m = nullptr;
    for (size_t i = 0; i < sizeof(kStageModelFiles) / sizeof(kStageModelFiles[0]); ++i) {
      stageModels[i] = LoadModel(kStageModelFiles[i].directory, kStageModelFiles[i].file);
    }
    SetStageTint(1, 1, 1, 1);
    // Starts the tint at its target; from the zeroes left by the memset it would creep up through
    // StageUpdate instead.
    for (int i = 0; i < 4; ++i) stage.tint[i] = stage.tintTarget[i];
    StageSetup(0);
    stage.flareTexture = LoadTexture("DATA/IMAGE/STAGE/00/FLARE");
  }
  stage.sunModel = stageModels[StageModelSun];
  // Replaces the position StageSetup(0) has just set through SetSunByTime, and holds until that
  // function is called again.
  Vec3Set(&stage.sunPosition, 15, 15, 30);
  SetAmbientColor(0.5f, 0.3f, 0.3f, 0.3f);
  SetDirectionalLight(1, Vec3{-5, -1, -5}, 1, 1, 1, 0.15f, 0.25f);
  SetFog(gfx::FogMode::Linear, 10, 120, 0xFFC0D0FF);
}

void StageFree() {
  for (Model*& m : stageModels) {
    if (m) FreeModel(m);
    m = nullptr;
  }
  FreeTexture(stage.flareTexture);
  stage.flareTexture = nullptr;
  stage.sunModel = stage.stageModel = stage.skyModel = stage.floorModel = nullptr;
}

void StageSetup(int32_t set) {
  SetSunByTime(0);
  // A set outside 0 to 3 still resets the sun's position but keeps the models, flags and lights as
  // they were.
  if (set < 0 || set > 3) return;
  stage.flags |= StageDrawSky | StageDrawModel | StageDrawSun;
  // Stage and floor slots alternate, so set 2 takes slots 6 and 7.
  stage.stageModel = stageModels[StageModelStage1 + 2 * set];
  stage.floorModel = stageModels[StageModelFloor1 + 2 * set];
  stage.skyModel = stageModels[StageModelSky];
  Vec4Set(stage.skyLight, 1, 1, 1, 1);
  Vec4Set(stage.stageLight, 1, 1, 1, 0.5f);
}

void SetStageTint(float r, float g, float b, float a) { Vec4Set(stage.tintTarget, r, g, b, a); }

void SetSunByTime(int32_t t) {
  // At normal speed t 900 gives k 0.5 and 50 degrees, which puts the sun at x 15.3, y 10.9. The
  // cap is reached at frame 2700, or 3600 with the slow sun.
  float k = static_cast<float>(t) / (SlowSun() ? 2400.0f : 1800.0f);
  if (k > 1.5f) k = 1.5f;
  // From -25 degrees at dawn over the top; sets at 125 and stops at 200.
  float a = 150 * k - 25;
  Vec3Set(&stage.sunPosition, 20 * SinDeg(a), 17 * CosDeg(a), 30);
}

void StageUpdate() {
  if (stage.flags & StageDrawSun) {
    if (stage.sunModel) {
      // The sun is a camera-facing card.
      stage.sunModel->world = GetInverseView();
      // The inverse view carries the camera's position in its last row; the sun's own replaces it,
      // so only the facing is kept.
      stage.sunModel->world.m[3][0] = stage.sunPosition.x;
      stage.sunModel->world.m[3][1] = stage.sunPosition.y;
      stage.sunModel->world.m[3][2] = stage.sunPosition.z;
      stage.sunModel->world.m[3][3] = 1;
    }
    WorldToScreen(stage.sunScreen, &stage.sunPosition);
    float dx = static_cast<float>(stage.sunScreen[0] - 320);
    float dy = static_cast<float>(stage.sunScreen[1] - 240);
    float d = std::sqrt(dx * dx + dy * dy);
    // The factor is 1/320: a sun 160 pixels from the centre gives a fall of about 127.5 and an
    // alpha of 128.
    float fall = d * 0.003125f * 255;
    if (fall > 255) fall = 255;
    stage.flareAlpha = static_cast<uint16_t>(255 - static_cast<int32_t>(fall));
    // Out over 300 frames in the evening, back over 180 frames otherwise.
    StepFloat(&stage.flareIntensity, 0, 1, GameEvening() ? -0.0033333f : 0.0055556f, 0);
  }
  if (stage.flags & StageDrawSky) {
    Vec3Set(&stage.skyPosition, camera.eye.x, 5, 0);
    // The sky turns half a degree against each unit of camera x, converted to radians: x 20 gives
    // -10 degrees.
    Vec3Set(&stage.skyRotation, 0, camera.eye.x * -0.5f * 0.017453292f, 0);
    if (stage.skyModel) {
      stage.skyModel->position = stage.skyPosition;
      stage.skyModel->rotation = stage.skyRotation;
      UpdateModelMatrix(stage.skyModel);
    }
  }
  for (int i = 0; i < 4; ++i) Approach(&stage.tint[i], stage.tintTarget[i], 0.02f);
}

void StageDraw() {
  EnableSceneLights(false);
  if (stage.flags & StageDrawSky) {
    SetLitAmbient(stage.skyLight);
    SetFogEnabled(false);
    DrawModel(stage.skyModel, 0, 1.0f);
    SetFogEnabled(true);
  }
  if (stage.flags & StageDrawModel) {
    SetLitAmbient(stage.stageLight);
    // Truncates x / 120 toward zero: x 130 gives n 1 and the angles 120, 240 and 360, while -119
    // to 119 gives n 0.
    int32_t n = static_cast<int32_t>(camera.eye.x * 0.0083333f);
    for (int32_t k = 0; k < 3; ++k) {
      // The multiples of 120 go into the rotation as they stand, in radians.
      SetModelRotation(stage.stageModel, static_cast<float>((n + k) * 120), 0, 0);
      DrawModel(stage.stageModel, 0, 1.0f);
    }
  }
  EnableSceneLights(true);
}

float SunFlicker(int32_t sceneFrame) {
  // 77 degrees a frame. The angle is taken as it is while its sine index stays
  // within range, and by its remainder of a full turn beyond, so an endless
  // game of any length keeps the same flicker.
  const int64_t deg = int64_t{77} * sceneFrame;
  constexpr int64_t kExact = 11000000;
  // Frame 142857 is the last positive one taken directly; frame 142858 makes 11000066 degrees,
  // taken as 266. The 64-bit product keeps late frames from overflowing.
  const float angle = static_cast<float>(deg < kExact && deg > -kExact ? deg : deg % 360);
  return SinDeg(angle) * 0.02f + 0.7f;
}

void SunDraw() {
  if (!(stage.flags & StageDrawSun) || GameNight()) return;
  if (!LooksAlongZ(GetInverseView())) return;
  EnableSceneLights(false);
  SetFogEnabled(false);
  float flicker = SunFlicker(GameSceneFrame());
  DrawModel(stage.sunModel, 2, flicker * stage.flareIntensity);
  int32_t sx = stage.sunScreen[0], sy = stage.sunScreen[1];
  int32_t mx = 640 - sx, my = 480 - sy;
  // With the alpha at most 255 and the intensity within 0..1 this fits the colour's top byte,
  // which the table leaves zero: alpha 128 at intensity 0.5 gives 64.
  uint32_t h = static_cast<uint32_t>(static_cast<int32_t>(static_cast<float>(stage.flareAlpha) * stage.flareIntensity));
  for (const FlareSprite& f : kFlare) {
    // A sun at x 420 mirrors to 220, so t 0.75 lands at 420 - 200 * 0.75 = 270, and that sprite,
    // 160 wide, starts at 190.
    int32_t px = static_cast<int32_t>(static_cast<float>(sx) - static_cast<float>(sx - mx) * f.t);
    int32_t py = static_cast<int32_t>(static_cast<float>(sy) - static_cast<float>(sy - my) * f.t);
    DrawSpriteBlend(px - f.size / 2, py - f.size / 2, f.size, f.size, stage.flareTexture, f.srcX, f.srcY, f.srcW,
                    f.srcH, 1, (h << 24) | f.rgb);
  }
  SetFogEnabled(true);
  EnableSceneLights(true);
}

}  // namespace nimbrel
