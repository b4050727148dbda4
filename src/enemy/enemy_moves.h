// The enemies' repertoire as data: 16 move sets of 16 frames and the two attacks
// a flying or exploding enemy carries, plus the one operation through which any
// attack lands on an enemy.
#pragma once

#include <array>
#include <cstdint>

#include "common/math.h"
#include "player/player_moves.h"

namespace nimbrel {

struct Enemy;
struct HitShape;

// One frame of an enemy move set: fourteen four-byte fields.
struct EnemyFrame {
  float vx;        // displacement per update along the facing (added when facing +x)
  float dy;        // vertical displacement per update
  float dz;        // depth displacement per update
  float vy;        // vertical speed impulse, or the value with EnemySetsSpeed
  float rot;       // degrees added per update, or set with EnemySetsRotation
  int32_t spare;   // never read
  float u, v;      // top-left of the cell in the ENEMY01 sheet
  int32_t atk;     // EnemyAttacks index armed on the first update, -1 none
  int32_t eff;     // enemy effect kind on the first update, -1 none
  int32_t snd;     // sound-effect slot on the first update, -1 none
  int32_t next;    // kNextFrame, kEnemyRemoved, a frame 0..15, or -set
  int32_t dur;     // extra updates the frame lasts; -1 until changed
  int32_t flags;   // EnemyFrameFlag bits
};
static_assert(sizeof(EnemyFrame) == 56, "an enemy frame is fourteen four-byte fields");

// EnemyFrame::next: the enemy leaves the pool (and counts as a kill).
constexpr int32_t kEnemyRemoved = 65534;

enum EnemyFrameFlag : int32_t {
  EnemyWalks = 0x1,            // eats within 0.5 of the centre; closes the combo; clears launchStamp
  EnemyFacesCentre = 0x2,
  EnemyDisplaceOnce = 0x4,     // displacement on the first update only
  EnemyAirborne = 0x8,         // lands on reaching the ground; hits pick airborne reactions
  EnemyLandsFlat = 0x10,       // lands into set 5
  EnemyKnocked = 0x20,         // flying enemies pass through; lies 0.7 below the floor line
  EnemyFadesOut = 0x40,        // fade -= 1/30 per update
  EnemyLandsBounce = 0x80,     // lands into set 6
  EnemyLandsHeavy = 0x100,     // lands into set 7
  EnemyLandsExploding = 0x200, // lands into set 8
  EnemyOpensCombo = 0x400,     // a hit that brings the enemy here opens or carries on a combo
  EnemyAnchors = 0x800,        // anchored: body separation leaves it alone
  EnemyGroundAtZero = 0x1000,  // no floor test; the ground is 0
  EnemySetsSpeed = 0x2000,     // velocityY = vy instead of += vy
  EnemySetsRotation = 0x4000,  // rotation = rot instead of += rot
  EnemyFlies = 0x8000,         // keeps the chain alive
};

// Move sets used by the engine and the hit resolution.
enum EnemyMoveSet : int32_t {
  EnemyStand = 1,
  EnemyFall = 2,
  EnemyFlinch = 3,
  EnemyDying = 4,
  EnemyKnockedFlat = 5,
  EnemyBounce = 6,
  EnemyHeavyBounce = 7,
  EnemyExploding = 8,
  EnemyKnockedBack = 9,
  EnemyLaunched = 10,
  EnemyFlungBack = 11,
  EnemyFlungLow = 12,
  EnemyFlungDown = 13,
  EnemyFlungUp = 14,
  EnemyWalk = 15,
  EnemyEat = 16,
};

constexpr int kEnemyMoveSets = 17;  // set 0 is empty
constexpr int kEnemyAttackCount = 2;

// Set s is slots 16 s .. 16 s + 15; frames after a set's last are all zero.
extern const std::array<EnemyFrame, kEnemyMoveSets * kMoveSetFrames> EnemyMoves;
extern const std::array<AttackDef, kEnemyAttackCount> EnemyAttacks;

// Number of used frames of an enemy set (0 for set 0 and for sets out of range).
int32_t EnemyMoveSetLength(int32_t set);

// Starts enemy effect kind 0..2 at `position` (the enemy's feet); others start nothing.
void StartEnemyEffect(int32_t kind, const Vec3* position);

// Resolves one attack landing on an enemy: damage, defeat points, facing, reaction
// set, combo and chain, hit effects, sound and hit pause. `stamp` is the scene
// frame for the heroine's attacks and the attacker's launchStamp for an enemy's.
void HitEnemy(Enemy* enemy, const AttackDef* attack, const HitShape* attackShape, const HitShape* enemyShape,
              int32_t damage, int32_t stamp);

}  // namespace nimbrel
