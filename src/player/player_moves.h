// The heroine's repertoire as data: move sets of 16 frames and the attacks they
// arm, interpreted by the frame engine in player.cpp, plus the effect kinds a
// frame starts on its first update.
#pragma once

#include <array>
#include <cstdint>

#include "common/math.h"

namespace nimbrel {

// One frame of a move set: twenty four-byte fields.
struct MoveFrame {
  float vx;             // forward displacement per update (mirrored by facing)
  float dy;             // vertical displacement per update
  float dz;             // depth displacement per update
  float vy;             // vertical speed impulse or value
  float rot;            // degrees added per update, or set
  int32_t sheet;        // 0 PLAYER01, 1 PLAYER02
  float u, v;           // top-left of the sprite cell
  int32_t atk;          // PlayerAttacks index armed on the first update, -1 none
  int32_t cancelNeutral;  // Attack pressed: move set (value + 9), -1 none
  int32_t cancelUp;
  int32_t cancelDown;
  int32_t cancelForward;
  int32_t cancelBack;
  int32_t eff;          // effect kind on the first update, -1 none
  int32_t snd;          // sound-effect slot on the first update, -1 none
  int32_t next;         // kNextFrame, a frame 0..15, or -set
  int32_t dur;          // extra updates the frame lasts; -1 until changed
  float scale;          // the drawn square is scale * 2.25 units
  int32_t flags;        // MoveFrameFlag bits
};
static_assert(sizeof(MoveFrame) == 80, "a move frame is twenty four-byte fields");

// MoveFrame::next: the following frame of the same set.
constexpr int32_t kNextFrame = 65535;
// Cancel targets are stored as (set - 9).
constexpr int32_t kCancelBase = 9;

enum MoveFrameFlag : int32_t {
  MoveIdles = 0x1,            // back to idle when no direction is held; ground jump
  MoveTurns = 0x2,            // left/right turn the heroine
  MoveSteps = 0x4,            // left/right move her by 0.08 per update
  MoveWalks = 0x8,            // left/right switch to set 2
  MoveGroundJump = 0x10,
  MoveAirJump = 0x20,         // jump starts set 5
  MoveDisplaceOnce = 0x40,    // displacement on the first update only
  MoveAirborne = 0x80,        // lands on reaching the ground
  MoveFallsToGlide = 0x100,   // falling starts set 19 instead of 4
  MoveLandsSliding = 0x200,   // lands into set 7
  MoveLandsHeavy = 0x400,     // lands into set 6
  MoveSkipsHighGround = 0x800,  // does not land on ground above 0
  MoveDropsThrough = 0x2000,  // the ground counts 0.7 lower
  MoveSetsSpeed = 0x4000,     // velocityY = vy on the first update
  MoveHoldsSpeed = 0x8000,    // velocityY = vy on every update
  MoveSetsRotation = 0x10000, // rotation = rot instead of += rot
  MoveMirrorsRotation = 0x20000,  // rot negated when facing +x
  MoveFreezesEnemies = 0x40000,
};

struct AttackDef {
  Vec3 offset;        // sphere centre relative to the attacker (x mirrored by facing)
  float radius;
  int32_t damage;
  int32_t active;     // updates armed after the arming update; negative: until the set changes
  int32_t hitEffect;  // hit effect kind, -1 none
  int32_t hitSound;   // sound-effect slot played at the hit point
  Vec3 push;          // offset of the point the hit direction is taken from
  int32_t flags;      // AttackFlag bits
};

enum AttackFlag : int32_t {
  AttackKnocksBack = 0x1,     // reaction set 9
  AttackFlings = 0x2,         // reaction set 11
  AttackLaunches = 0x4,       // reaction set 10
  AttackFlingsLow = 0x8,      // reaction set 12
  AttackFlingsDown = 0x10,    // reaction set 13
  AttackFlingsUp = 0x20,      // reaction set 14
  AttackTurnsAbout = 0x40,    // the enemy turns about after facing the attacker
  AttackFacesByHeroine = 0x80,  // the enemy faces by the heroine's facing, not by position
  AttackHitPause = 0x100,     // hitStop = 8
  AttackMultiHit = 0x400,     // 2000 points per enemy hit and the multi-hit notice
  AttackChains = 0x800,       // the hit counts for the chain bonus
};

constexpr int kMoveSetFrames = 16;
constexpr int kPlayerMoveSets = 23;  // set 0 is empty
constexpr int kPlayerAttackCount = 11;

// Set s is slots 16 s .. 16 s + 15; frames after a set's last are all zero.
extern const std::array<MoveFrame, kPlayerMoveSets * kMoveSetFrames> PlayerMoves;
extern const std::array<AttackDef, kPlayerAttackCount> PlayerAttacks;

// Number of used frames of a set (0 for set 0 and for sets out of range).
int32_t MoveSetLength(int32_t set);

// Starts effect kind 0..13 at the heroine (her position and facing); other kinds
// start nothing.
void StartPlayerEffect(int32_t kind);

}  // namespace nimbrel
