#include "enemy/enemy_moves.h"

#include <cstddef>

#include "effects/effect2d.h"
#include "effects/effect3d.h"
#include "enemy/enemy.h"
#include "files/settings.h"
#include "game/game.h"
#include "game/scoring.h"
#include "player/player.h"
#include "polyfx/polyfx.h"
#include "render/hit_shape.h"
#include "render/texture.h"
#include "sound/sound_effects.h"
#include "stage/camera.h"

namespace nimbrel {

namespace {

constexpr int32_t NO = -1;
constexpr int32_t NEXT = kNextFrame;
constexpr int32_t GONE = kEnemyRemoved;
constexpr int32_t FR(int32_t frame) { return frame; }
constexpr int32_t SET(int32_t set) { return -set; }

// One row of the enemy move table as it is read.
struct EnemyMoveRow {
  int32_t set, fr;
  float u, v, vx, dy, dz, vy, rot;
  int32_t atk, eff, snd, next, dur, flags;
};

constexpr EnemyMoveRow kEnemyMoveRows[] = {
    // set  fr      u     v       vx      dy  dz      vy    rot  atk  eff  snd     next  dur    flags
    {  1,  0,      0,    0,       0,      0,  0,      0,     0,  NO,  NO,  NO, SET(15), 119,  0x4003},  // stand
    {  2,  0,  0.75f,    0,       0,      0,  0,      0,     0,  NO,  NO,  NO,  SET(1),  -1,     0xA},  // fall
    {  3,  0,  0.75f,    0,   -0.1f,      0,  0,      0,     0,  NO,  NO,  NO,    NEXT,   2,     0x4},  // flinch
    {  3,  1,   0.5f,    0,    0.1f,      0,  0,      0,     0,  NO,  NO,  NO,    NEXT,   2,     0x4},
    {  3,  2,  0.25f,    0,   -0.1f,      0,  0,      0,     0,  NO,  NO,  NO,    NEXT,   2,     0x4},
    {  3,  3,  0.25f,    0,    0.1f,      0,  0,      0,     0,  NO,  NO,  NO, SET(15),  59,     0x4},
    {  4,  0,  0.75f,    0,       0,      0,  0,      0,    90,  NO,   1,   7,    GONE,  29,  0x4070},  // dying
    {  5,  0,   0.5f,    0,       0,      0,  0,      0,    90,  NO,   1,   7,    NEXT,  58,  0x4030},  // knocked flat
    {  5,  1,      0,    0,       0,   0.7f,  0,      0,    90,  NO,  NO,  NO,  SET(1),   0,  0x4030},
    {  6,  0,  0.75f,    0,  -0.05f,      0,  0,   0.1f,     6,  NO,   1,   7,  SET(1),  -1,  0x2038},  // bounce
    {  7,  0,  0.75f,    0, -0.025f,      0,  0,   0.2f,    15,  NO,   2,   8,  SET(1),  -1,  0x20B8},  // heavy bounce
    {  8,  0,  0.75f,    0, -0.025f,      0,  0,  0.25f,    15,  NO,  NO,  NO,    NEXT,   0,  0xA0B8},  // exploding
    {  8,  1,  0.75f,    0, -0.025f,      0,  0,      0,    15,   1,   0,  17,  SET(1),  -1,  0x80B8},
    {  9,  0,  0.75f,    0,  -0.15f,      0,  0,   0.1f,  4.5f,  NO,  NO,  NO,    NEXT,  19,    0xB8},  // knocked back
    {  9,  1,  0.75f,    0,  -0.15f,      0,  0,      0,     0,  NO,  NO,  NO,  SET(1),  -1,    0xB8},
    { 10,  0,  0.75f,    0,       0,      0,  0,   0.2f,  4.5f,  NO,  NO,  NO,    NEXT,  19,    0x38},  // launched upward
    { 10,  1,  0.75f,    0,       0,      0,  0,      0,     0,  NO,  NO,  NO,  SET(1),  -1,    0x38},
    { 11,  0,  0.75f,    0,  -0.25f,      0,  0,  0.08f,    20,   0,  NO,  NO,  SET(1),  -1,  0xB4B8},  // flung back low
    { 12,  0,  0.75f,    0,  -0.25f,      0,  0,  0.08f,    20,  NO,  NO,  NO,  SET(1),  -1,  0xAE38},  // flung, no attack
    { 13,  0,  0.75f,    0,  -0.05f,      0,  0,  -0.2f,    20,   0,  NO,  NO,  SET(1),  -1,  0xBD38},  // flung downward
    { 14,  0,  0.75f,    0,  -0.05f,      0,  0,   0.3f,    20,   0,  NO,  NO,  SET(1),  -1,  0xA538},  // flung upward
    { 15,  0,  0.25f,    0,   0.01f,      0,  0,      0,     0,  NO,  NO,  NO,    NEXT,   7,  0x4003},  // walk
    { 15,  1,   0.5f,    0,   0.01f,      0,  0,      0,     0,  NO,  NO,   6,    NEXT,   7,     0x3},
    { 15,  2,  0.25f,    0,   0.01f,      0,  0,      0,     0,  NO,  NO,  NO,    NEXT,   7,     0x3},
    { 15,  3,      0,    0,   0.01f,      0,  0,      0,     0,  NO,  NO,   6,   FR(0),   7,     0x3},
    { 16,  0,      0, 0.5f,   0.02f,  0.02f,  0,      0,     0,  NO,  NO,  NO,    NEXT,   7,  0x4800},  // eat
    { 16,  1,      0, 0.5f,  -0.02f, -0.02f,  0,      0,     0,  NO,  NO,  11,    NEXT,   7,   0x800},
    { 16,  2,      0, 0.5f,   0.02f,  0.02f,  0,      0,     0,  NO,  NO,  NO,    NEXT,   7,   0x800},
    { 16,  3,      0, 0.5f,  -0.02f, -0.02f,  0,      0,     0,  NO,  NO,  NO,   FR(0),   7,   0x800},
};

constexpr std::array<EnemyFrame, kEnemyMoveSets * kMoveSetFrames> BuildEnemyMoves() {
  std::array<EnemyFrame, kEnemyMoveSets * kMoveSetFrames> moves{};
  for (const EnemyMoveRow& r : kEnemyMoveRows) {
    moves[static_cast<size_t>(r.set * kMoveSetFrames + r.fr)] =
        EnemyFrame{r.vx, r.dy, r.dz, r.vy, r.rot, 0, r.u, r.v, r.atk, r.eff, r.snd, r.next, r.dur, r.flags};
  }
  return moves;
}

}  // namespace

const std::array<EnemyFrame, kEnemyMoveSets * kMoveSetFrames> EnemyMoves = BuildEnemyMoves();

// Hit sound 16 is BLOW2.
const std::array<AttackDef, kEnemyAttackCount> EnemyAttacks = {{
    //  offset      radius damage active hitEffect hitSound push         flags
    {{0, 1, 0},     0.8f,  20,    -1,    2,        16,      {-1, 0, 0},  0x801},  // 0: carried by a flung enemy
    {{0, 1, 0},     3,     30,    1,     3,        16,      {0, 0, 0},   0x1},    // 1: an exploding enemy's blast
}};

int32_t EnemyMoveSetLength(int32_t set) {
  if (set <= 0 || set >= kEnemyMoveSets) return 0;
  int32_t length = 0;
  for (const EnemyMoveRow& r : kEnemyMoveRows) {
    if (r.set == set && r.fr + 1 > length) length = r.fr + 1;
  }
  return length;
}

namespace {

constexpr float kRandomSpread = 0.6f;

Vec3 Offset(const Vec3& p, float dx, float dy, float dz) { return Vec3{p.x + dx, p.y + dy, p.z + dz}; }

// The blast of an exploding enemy.
void StartBlast(const Vec3& at) {
  const Vec3 p = Offset(at, 0, 1, 0);
  if (!(settings.configFlags & FlagNoFrameBuffer)) SpawnDiscSet(kD1, p);
  SpawnRingSet(kR4, p);
  SpawnRingSet(kR5, p);
  SpawnRingSet(kR6, p);
  SpawnTrailsT4T8(p, RandomFloat(0.0f, 360.0f));
  for (int k = 0; k < 2; ++k) {
    const float x = RandomFloat(-1.0f, 1.0f);
    const float y = RandomFloat(-1.0f, 1.0f);
    const float z = RandomFloat(-1.0f, 1.0f);
    SpawnEffect3DFacing(1, 6, MeshSonicWave, &p, Vec3{x, y, z});
  }
  CameraShake(0.1f, 0.1f, 0, 4, 15);
}

}  // namespace

void StartEnemyEffect(int32_t kind, const Vec3* position) {
  switch (kind) {
    case 0:
      StartBlast(*position);
      break;
    case 1: {  // thud on the ground
      const Vec3 p = Offset(*position, 0, 1, 0);
      SpawnEffect3DTurned(3, 8, MeshMissileSmoke, &p, Vec3{0, 0, kRandomAngle});
      break;
    }
    case 2: {  // heavy fall
      const Vec3 p = Offset(*position, 0, 1, 0);
      SpawnEffect3D(1, 17, MeshSonicWave, &p);
      SpawnEffect3DTurned(12, 18, MeshMissileSmoke, &p, Vec3{0, 0, kRandomAngle});
      SpawnEffect3DFacing(1, 19, MeshShotHit, &p, Vec3{0, 1, 0});
      SpawnEffect3DFacing(1, 20, MeshShotHit, &p, Vec3{0, 1, 0});
      SpawnEffect3D(32, 21, MeshSphere3, &p);
      break;
    }
    default:
      break;
  }
}

namespace {

// Sparks thrown along the hit direction, each turned off it by up to 0.6 on every axis.
void SpawnSpread(int32_t count, int32_t script, int32_t mesh, const Vec3& at, const Vec3& d) {
  for (int32_t i = 0; i < count; ++i) {
    const float x = RandomFloat(-kRandomSpread, kRandomSpread);
    const float y = RandomFloat(-kRandomSpread, kRandomSpread);
    const float z = RandomFloat(-kRandomSpread, kRandomSpread);
    SpawnEffect3DFacing(1, script, mesh, &at, Vec3{d.x + x, d.y + y, d.z + z});
  }
}

// Debris strewn about the vertical axis, each piece turned at random.
void SpawnStrewn(int32_t count, int32_t script, int32_t mesh, const Vec3& at) {
  SpawnEffect3DTurned(count, script, mesh, &at, Vec3{0, kRandomAngle, 0});
}

void StartHitEffect(int32_t kind, const Vec3& h, const Vec3& d) {
  switch (kind) {
    case 0:
      SpawnEffect3D(1, 1, MeshSphere3, &h);
      SpawnEffect3DFacing(1, 2, MeshSphere3, &h, d);
      SpawnStrewn(16, 4, MeshSphere3, h);
      SpawnSpread(8, 3, MeshSphere3, h, d);
      break;
    case 1:
      SpawnEffect3D(1, 1, MeshSphere3, &h);
      SpawnEffect3DFacing(1, 9, MeshShotHit, &h, d);
      SpawnEffect3DFacing(1, 10, MeshShotHit, &h, d);
      SpawnEffect3DFacing(1, 12, MeshSphere3, &h, d);
      SpawnStrewn(16, 11, MeshSphere3, h);
      SpawnSpread(8, 3, MeshSphere3, h, d);
      SpawnRingSet(kR1, h);
      break;
    case 2: {
      SpawnEffect3D(1, 1, MeshSphere3, &h);
      SpawnStrewn(16, 5, MeshSphere3, h);
      SpawnRingSet(kR2, h);
      const uint32_t tail = DrawTrailTailT1();
      SpawnTrailT1(h, tail, RandomFloat(0.0f, 360.0f));
      break;
    }
    case 3:
      SpawnEffect3D(1, 1, MeshSphere3, &h);
      SpawnStrewn(8, 7, MeshSphere3, h);
      break;
    case 4: {
      SpawnEffect3D(2, 33, MeshSphere2, &h);
      SpawnEffect3DFacing(1, 32, MeshSphere2, &h, d);
      SpawnEffect3DFacing(1, 12, MeshSphere2, &h, d);
      // Two shock waves tilted 60 degrees either way about the view axis.
      SpawnEffect3DTurned(1, 26, MeshSonicWave, &h, Vec3{0, 0, -1.0471976f});
      SpawnEffect3DTurned(1, 26, MeshSonicWave, &h, Vec3{0, 0, 1.0471976f});
      SpawnStrewn(12, 34, MeshSphere2, h);
      SpawnStrewn(8, 35, MeshSphere2, h);
      // One tail colour and one tilt for both arms and the ring.
      const uint32_t tail = DrawTrailTailT2T3();
      const float tilt = RandomInt(0, 2) ? 15.0f : -15.0f;
      SpawnTrailsT2T3(h, tail, tilt, RandomFloat(0.0f, 360.0f));
      SpawnRingR3(h, tilt, tail);
      break;
    }
    case 5:
      SpawnEffect3D(2, 33, MeshSphere2, &h);
      SpawnEffect3DFacing(1, 32, MeshSphere2, &h, d);
      SpawnStrewn(12, 34, MeshSphere2, h);
      SpawnStrewn(8, 35, MeshSphere2, h);
      break;
    case 6:
      SpawnEffect3D(1, 1, MeshSphere3, &h);
      SpawnEffect3DFacing(1, 9, MeshShotHit, &h, d);
      SpawnEffect3DFacing(1, 10, MeshShotHit, &h, d);
      SpawnEffect3DFacing(1, 47, MeshSonicWave, &h, d);
      SpawnStrewn(16, 4, MeshSphere3, h);
      SpawnSpread(8, 3, MeshSphere3, h, d);
      break;
    default:
      break;
  }
}

// First matching row of the reaction table; the columns are an airborne enemy,
// one with life left, and one without.
struct ReactionRow {
  int32_t attackFlag;
  int32_t airborne, alive, spent;
};

constexpr ReactionRow kReactions[] = {
    {AttackKnocksBack, EnemyFlungBack, EnemyKnockedBack, EnemyKnockedBack},
    {AttackFlings,     EnemyFlungBack, EnemyFlungBack,   EnemyFlungBack},
    {AttackFlingsLow,  EnemyFlungLow,  EnemyFlungLow,    EnemyFlungLow},
    {AttackFlingsDown, EnemyFlungDown, EnemyFlungDown,   EnemyFlungDown},
    {AttackFlingsUp,   EnemyFlungUp,   EnemyFlungUp,     EnemyFlungUp},
    {AttackLaunches,   EnemyLaunched,  EnemyLaunched,    EnemyLaunched},
    {0,                EnemyFlungBack, EnemyFlinch,      EnemyKnockedBack},  // none of these
};

int32_t ReactionSet(const Enemy& e, int32_t attackFlags) {
  const bool airborne = e.frame && (e.frame->flags & EnemyAirborne);
  for (const ReactionRow& row : kReactions) {
    if (row.attackFlag != 0 && !(attackFlags & row.attackFlag)) continue;
    if (airborne) return row.airborne;
    return e.life > 0 ? row.alive : row.spent;
  }
  return EnemyFlinch;
}

}  // namespace

void HitEnemy(Enemy* enemy, const AttackDef* attack, const HitShape* attackShape, const HitShape* enemyShape,
              int32_t damage, int32_t stamp) {
  const bool heroineRight = (player.flags & PlayerFacingRight) != 0;

  // 1. Geometry: the hit point halfway between the centres, and the direction the
  // sparks fly, away from a point offset from the attack centre.
  Vec3 a, b, h;
  HitShapeWorldA(&a, attackShape);
  HitShapeWorldA(&b, enemyShape);
  Vec3Add(&h, &a, &b);
  Vec3Scale(&h, &h, 0.5f);
  Vec3 push = attack->push;
  if (heroineRight) push.x = -push.x;
  Vec3 turned = push;
  if (attackShape->matrixA) Vec3TransformNormal(&turned, attackShape->matrixA, &push);
  Vec3 from, away, d;
  Vec3Add(&from, &a, &turned);
  Vec3Sub(&away, &b, &from);
  Vec3Normalize(&d, &away);

  // 2. Life and the defeat points, paid once.
  enemy->life -= damage;
  if (enemy->life < 1 && !(enemy->flags & EnemyDefeated)) {
    enemy->flags |= EnemyDefeated;
    AddScore(300);
  }

  // 3. Facing: toward the attacker, so that the reaction sets carry it away.
  bool right;
  if (attack->flags & AttackFacesByHeroine) right = !heroineRight;
  else right = b.x <= a.x;
  if (attack->flags & AttackTurnsAbout) right = !right;
  if (right) enemy->flags |= EnemyFacesRight;
  else enemy->flags &= ~EnemyFacesRight;

  // 4. Reaction.
  SetEnemyMove(enemy, ReactionSet(*enemy, attack->flags));

  // 5.
  enemy->launchStamp = stamp;

  // 6. Combo and chain, only when the hit has just started a combo-opening set.
  if (enemy->frameTime == 0 && (enemy->frame->flags & EnemyOpensCombo)) {
    if (enemy->combo) {
      const int32_t hits = enemy->combo->hits;
      enemy->combo->flags &= ~ComboOpen;  // closed without pay: the fresh record carries the hits on
      enemy->combo = OpenCombo();
      if (enemy->combo) enemy->combo->hits = hits;
    } else {
      if (attack->flags & AttackChains) {
        if (stamp != gameState.chainStamp) gameState.chainCount = 0;
        gameState.chainStamp = stamp;
        CountChain();
        ShowChainNotice(gameState.chainCount);
      }
      enemy->combo = OpenCombo();
    }
  }

  // 7. Hit effects, 8. the hit sound, 9. the hit pause.
  StartHitEffect(attack->hitEffect, h, d);
  PlaySoundEffectAt(attack->hitSound, &h, 0);
  if (attack->flags & AttackHitPause) gameState.hitStop = 8;
}

}  // namespace nimbrel
