#include "enemy/enemy_moves.h"

#include <cstddef>

#include "enemy/enemy.h"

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

void StartEnemyEffect(int32_t, const Vec3*) {}

void HitEnemy(Enemy*, const AttackDef*, const HitShape*, const HitShape*, int32_t, int32_t) {}

}  // namespace nimbrel
