// Scripted 3D mesh effects: sparks, shock spheres, smoke, wings, fire. Each
// instance is one of ten effect meshes with its own world matrix, velocity, scale
// and alpha, driven by one of 48 constant scripts of up to 16 steps. 512 slots.
#pragma once

#include <array>
#include <cstdint>

#include "common/math.h"

namespace nimbrel {

struct Model;

constexpr int kEffect3DCount = 512;
constexpr int kEffect3DScriptCount = 48;
constexpr int kEffect3DStepCount = 16;
constexpr int kEffectMeshSlots = 16;  // entries 10-15 stay empty
constexpr int kEffectMeshCount = 10;

enum EffectMesh : int32_t {
  MeshSonicWave = 0,
  MeshShotHit = 1,
  MeshMissileSmoke = 2,
  MeshSphere = 3,
  MeshSphere2 = 4,
  MeshSphere3 = 5,
  MeshShine = 6,
  MeshWing = 7,
  MeshShadow = 8,
  MeshFire = 9,
};

// Effect3D::flags: the scale changed this frame and the matrix must be rescaled.
constexpr uint32_t kEffect3DRescale = 1;

struct Effect3D {
  uint32_t flags;
  // The instance's world matrix. The mesh, its materials and textures are shared
  // with the loaded mesh `mesh`, so an instance keeps only its own placement.
  Matrix world;
  int32_t mesh;        // 0..9
  int16_t script;      // 0..47; -1 marks a free slot
  uint8_t step;        // 0..15
  int32_t stepFrames;  // frames spent in the current step
  Vec3 position;
  const Vec3* target;  // followed by Follow steps; none once left behind
  Vec3 velocity;       // world units per frame
  Vec3 turn;           // radians still to be applied
  Vec3 scale;
  float alpha;
  int32_t stamp;       // the spawner's animation id for EndOnStampChange steps
};

// Bits of Effect3DStep::stepFlags.
enum Effect3DStepFlag : uint32_t {
  Step3DChildTakesFrame = 0x2,
  Step3DChildRandomTurn = 0x4,
  Step3DHoldOnHitStop = 0x8,
  Step3DEndOnStampChange = 0x10,
  Step3DGravity = 0x200,
  Step3DFollow = 0x4000,
  Step3DAccelerate = 0x40000,
  Step3DBrake = 0x80000,
  Step3DRandomVelocity = 0x100000,
  Step3DRandomVelocitySigned = 0x200000,
  Step3DRandomVelocityRange = 0x1000000,
  Step3DDriftLocal = 0x2000000,
  Step3DVelocityLocal = 0x4000000,
  Step3DNoDepthTest = 0x10000000,
  Step3DBillboard = 0x40000000,
};

constexpr uint8_t kStep3DEnd = 255;
constexpr uint16_t kStep3DForever = 65535;
// An angle component of this value in SpawnEffect3DTurned is drawn at random.
constexpr float kRandomAngle = -999.9f;

struct Effect3DStep {
  Vec3 motion;
  Vec3 spin;
  Vec3 grow;
  int8_t childScript;  // -1 none
  uint8_t childMesh;
  uint8_t childCount;
  uint8_t next;        // 255 end
  uint16_t duration;   // 65535 in practice never ends
  float fadeStep;
  uint8_t materialMode;
  uint32_t stepFlags;
};

struct Effect3DScript {
  Effect3DStep steps[kEffect3DStepCount];
};

extern const std::array<Effect3DScript, kEffect3DScriptCount> effect3DScripts;

// The loaded meshes (none where a file failed to load) and the instances.
extern Model* effectMeshes[kEffectMeshSlots];
extern Effect3D effects3D[kEffect3DCount];

void LoadEffectMeshes();
void FreeEffectMeshes();
void ClearEffects3D();
void ClearEffect3D(Effect3D* instance);

// Each form starts `count` instances at *position (followed by Follow steps) and
// runs their first update at once. They return the last instance started when all
// were started, else none.
Effect3D* SpawnEffect3D(int32_t count, int32_t script, int32_t mesh, const Vec3* position);
// Angle components equal to kRandomAngle are drawn per instance in 0..2 pi.
Effect3D* SpawnEffect3DTurned(int32_t count, int32_t script, int32_t mesh, const Vec3* position, Vec3 angles);
// Unless direction is zero the world matrix is a basis facing it.
Effect3D* SpawnEffect3DFacing(int32_t count, int32_t script, int32_t mesh, const Vec3* position, Vec3 direction);
Effect3D* SpawnEffect3DFramed(int32_t count, int32_t script, int32_t mesh, const Vec3* position,
                              const Matrix* matrix);

// One logic frame of every live instance, in slot order.
void UpdateEffects3D();
// Draws one instance in pass 0, 1 or 2 of the effect draw; true when it was drawn.
bool DrawEffect3D(Effect3D* instance, int32_t pass);
// Draws every live instance in one pass of the effect draw: the same picture as
// DrawEffect3D for each in slot order.
void DrawEffects3D(int32_t pass);

// The heroine's current animation id, read by EndOnStampChange steps. The player
// code installs its reader; until then the id reads 0.
using AnimationIdSource = int32_t (*)();
void SetPlayerAnimationSource(AnimationIdSource source);

}  // namespace nimbrel
