// The heroine: one sprite character driven by the move sets of player_moves.h,
// read from the controls, held by gravity to the day's floor, arming attacks that
// are tested against every enemy slot. Also the character quad the enemies share.
#pragma once

#include <cstdint>

#include "common/math.h"
#include "game/scoring.h"
#include "render/hit_shape.h"

namespace nimbrel {

struct Texture;
struct Enemy;
struct MoveFrame;
struct AttackDef;

constexpr int kPlayerHitListSize = 128;  // one entry per enemy slot
constexpr int kPlayerComboCount = 16;

enum PlayerFlags : uint32_t {
  PlayerControlLocked = 1u << 2,  // no input is read; idle frames return to idle at once
  PlayerInvincible = 1u << 5,     // eating enemies do the flower no harm
  PlayerHidden = 1u << 8,         // not drawn
  PlayerFacingRight = 1u << 9,    // faces +x; clear: faces -x
};

struct Player {
  uint32_t flags;
  Texture* textures[2];  // PLAYER01, PLAYER02: sheets of 4 x 4 cells
  Matrix world;          // identity rotation; translation = position after each update
  Vec3 position;         // x held within -6.5 .. 6.5
  float groundY;
  float velocityY;
  float rotation;        // degrees in the screen plane
  const MoveFrame* frame;
  int32_t move;
  int32_t previousMove;
  int32_t frameIndex;
  int32_t frameTime;     // 0 on a frame's first update
  HitShape attackShape;
  const AttackDef* attack;
  int32_t attackTime;
  const Enemy* hitList[kPlayerHitListSize];
  HitShape bodyShape;    // sphere at world * (0, 1, 0), radius 0.5
  float bomberGauge;     // 0..100
  ComboRecord combos[kPlayerComboCount];  // the open combos; the scoring code owns them
};

extern Player player;

void PlayerInit();
void PlayerFree();
void PlayerUpdate();
void PlayerDraw();
void SetMove(int32_t set);
void SetMoveFrame(int32_t n);
void AddBomberGauge(float delta);

// DrawCharacterQuad flags.
enum CharacterQuadFlag : uint32_t {
  QuadMirrored = 1,  // u and u + du exchanged
  QuadShadow = 2,    // laid on the floor at groundY as a slanted shadow
};

// One textured square of side `size` standing on position (bottom edge 0.01 above
// it), rotated by `rotation` degrees about its centre, drawn unlit with both faces.
void DrawCharacterQuad(uint32_t flags, const Vec3* position, float groundY, float rotation, float size,
                       const Texture* texture, float u, float v, float du, float dv, uint32_t color);

}  // namespace nimbrel
