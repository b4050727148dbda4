// The fourteen effect kinds a move frame starts on its first update. They are
// visual only: 3D mesh effects, rings, discs, trails, the swirl lens and a camera
// shake, each with the parameter set its kind names.
#include "common/math.h"
#include "effects/effect3d.h"
#include "player/player.h"
#include "player/player_moves.h"
#include "polyfx/polyfx.h"
#include "stage/camera.h"

namespace nimbrel {

namespace {

constexpr float kPi = 3.1415927f;
// The direction the heroine's puffs are spawned with.
const Vec3 kPuffDirection{0.0f, 0.0f, kRandomAngle};

Vec3* Origin() { return &player.position; }

// Wings and slashes that follow her: the returned instance keeps her animation
// id, so steps that end on a change of animation know when to go.
void Stamp(Effect3D* instance) {
  if (instance != nullptr) instance->stamp = player.move;
}

void Plain(int32_t count, int32_t script, int32_t mesh) { Stamp(SpawnEffect3D(count, script, mesh, Origin())); }

void Turned(int32_t count, int32_t script, int32_t mesh, Vec3 angles) {
  Stamp(SpawnEffect3DTurned(count, script, mesh, Origin(), angles));
}

void Facing(int32_t count, int32_t script, int32_t mesh, Vec3 direction) {
  Stamp(SpawnEffect3DFacing(count, script, mesh, Origin(), direction));
}

// Start angles of a mesh turned to her facing: facing -x turns it half about y.
Vec3 AlongFacing(float x, float y, float z) {
  const float yaw = (player.flags & PlayerFacingRight) ? 0.0f : kPi;
  return Vec3{x, y + yaw, z};
}

// Kind 4: the bomber charging.
void BomberCharge(const Vec3& p) {
  SpawnLensSet(Vec3{p.x, p.y + 1.0f, p.z});
  SpawnDiscSet(kD2, p);
  SpawnDiscSet(kD3, p);
  SpawnRingSet(kR8, p);
  SpawnTrailsT9T10(p, RandomFloat(0.0f, 360.0f));
  SpawnTrailsT11T12(p, RandomFloat(0.0f, 360.0f));
}

// Kind 5: the bomber's blast.
void BomberBlast(const Vec3& p) {
  SpawnDiscSet(kD4, p);
  SpawnDiscSet(kD5, p);
  SpawnDiscSet(kD6, p);
  SpawnRingSet(kR9, p);
  SpawnRingSet(kR10, p);
  SpawnRingSet(kR11, p);
  SpawnRingSet(kR12, p);
  SpawnRingSet(kR13, p);
  SpawnRingR14(Vec3{p.x, player.groundY + 0.05f, p.z}, p.y);
  SpawnTrailsT13T14(p);
  Plain(1, 14, MeshSphere);
  Plain(2, 15, MeshSphere);
  Turned(1, 22, MeshSonicWave, Vec3{0.0f, 0.0f, -1.0471976f});
  Turned(1, 22, MeshSonicWave, Vec3{0.0f, 0.0f, 1.0471976f});
  Turned(1, 22, MeshSonicWave, Vec3{0.0f, 1.5707964f, 0.0f});
  Plain(1, 44, MeshSphere3);
  CameraShake(0.2f, 0.2f, 0, 1, 60);
}

}  // namespace

void StartPlayerEffect(int32_t kind) {
  const Vec3 p = player.position;
  switch (kind) {
    case 0:  // footstep puff
      Facing(1, 13, MeshMissileSmoke, kPuffDirection);
      break;
    case 1:
      Facing(2, 8, MeshMissileSmoke, kPuffDirection);
      break;
    case 2:  // jump puff
      Facing(4, 8, MeshMissileSmoke, kPuffDirection);
      break;
    case 3:  // a refracting shock ring around her
      SpawnRingSet(kR7, p);
      break;
    case 4:
      BomberCharge(p);
      break;
    case 5:
      BomberBlast(p);
      break;
    case 6:  // glow with two wings
      Plain(1, 27, MeshSphere2);
      Turned(1, 23, MeshWing, AlongFacing(0.0f, 0.0f, 0.0f));
      Turned(1, 25, MeshWing, AlongFacing(0.0f, 0.0f, -0.7853982f));
      SpawnRingSet(kR15, p);
      break;
    case 7:  // sword arc
      SpawnTrailSet(kT15, p, 0.0f);
      break;
    case 8:  // the glide's wings
      Plain(1, 27, MeshSphere2);
      Turned(1, 29, MeshWing, AlongFacing(0.0f, 0.0f, 0.0f));
      Turned(1, 31, MeshWing, AlongFacing(0.0f, 0.0f, -0.7853982f));
      SpawnRingSet(kR16, p);
      SpawnRingSet(kR17, p);
      break;
    case 9:
      SpawnTrailSet(kT16, p, RandomFloat(0.0f, 360.0f));
      break;
    case 10:  // shadow and dust of the leaping strike
      Turned(1, 36, MeshShadow, Vec3{0.0f, kPi, 0.0f});
      Facing(6, 40, MeshMissileSmoke, kPuffDirection);
      Facing(6, 39, MeshMissileSmoke, kPuffDirection);
      break;
    case 11:  // heavy landing
      Facing(4, 41, MeshMissileSmoke, kPuffDirection);
      SpawnRingSet(kR18, p);
      break;
    case 12:
      SpawnRingSet(kR19, p);
      SpawnDiscSet(kD7, p);
      Plain(8, 42, MeshShine);
      break;
    case 13:
      SpawnRingSet(kR20, p);
      SpawnRingSet(kR21, p);
      break;
    default:
      break;
  }
}

}  // namespace nimbrel
