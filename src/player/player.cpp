/*
 * Runs the one player character from a table of move frames: each update advances the frame, reads
 * the controls, applies the frame's motion, speed and rotation, arms and tests its attack, then
 * settles her on the ground. The steps share the global player, whose frame points into
 * PlayerMoves; controls, frame ends and landings all change set through SetMove. PlayerInit must
 * run first, because PlayerUpdate and PlayerDraw return while frame is null. Drawing reads the
 * same state and puts out a sprite quad and a shadow quad.
 */
#include "player/player.h"

#include <cstring>
#include <utility>

#include "archive/pac_archive.h"
#include "effects/effect3d.h"
#include "game/game.h"
#include "input/input.h"
#include "player/player_enemies.h"
#include "player/player_moves.h"
#include "render/device.h"
#include "render/model.h"
#include "render/texture.h"
#include "sound/sound_effects.h"
#include "stage/stage.h"

namespace nimbrel {

Player player;

namespace {

constexpr float kStepPerUpdate = 0.08f;  // left/right on frames that allow moving
constexpr float kGravity = 0.0098f;
constexpr float kStageEdge = 6.5f;
constexpr float kDropThrough = 0.7f;
constexpr float kCellSize = 0.249f;      // a hair under a quarter: no bleeding from the next cell
constexpr float kSpriteSize = 2.25f;
constexpr float kGroundRay = 10000.0f;

bool Held(int slot) { return (GetButtonState(slot) & 1) != 0; }
bool Pressed(GameAction action) { return GetActionState(action) == ButtonPressed; }
bool FacesRight() { return (player.flags & PlayerFacingRight) != 0; }
int32_t FrameFlags() { return player.frame->flags; }

int32_t CurrentAnimation() { return player.move; }

void EndAttack() {
  DisarmHitShape(&player.attackShape);
  player.attack = nullptr;
}

// Attack pressed: each cancel test reads the frame that is current when it runs,
// so an earlier switch decides what the later tests see; the last switch wins.
void CancelIntoAttack(bool up, bool down, bool left, bool right) {
  bool taken = false;
  auto take = [&taken](int32_t cancel) {
    if (cancel < 0) return;
    SetMove(cancel + kCancelBase);
    taken = true;
  };
  if (up) take(player.frame->cancelUp);
  if (down) take(player.frame->cancelDown);
  // Forward and back are relative to her facing, which ReadControls may have turned just before:
  // left is back while she faces right.
  if (left) take(FacesRight() ? player.frame->cancelBack : player.frame->cancelForward);
  if (right) take(FacesRight() ? player.frame->cancelForward : player.frame->cancelBack);
  if (!taken && player.frame->cancelNeutral >= 0) SetMove(player.frame->cancelNeutral + kCancelBase);
}

void ReadControls() {
  const bool up = Held(SlotUp), down = Held(SlotDown);
  const bool left = Held(SlotLeft), right = Held(SlotRight);
  if (left) {
    if (FrameFlags() & MoveSteps) player.position.x -= kStepPerUpdate;
    // The flags are read anew on each line because SetMove(2) may just have replaced the frame,
    // and then set 2's first frame decides whether she turns.
    if (FrameFlags() & MoveWalks) SetMove(2);
    if (FrameFlags() & MoveTurns) player.flags &= ~PlayerFacingRight;
  }
  if (right) {
    if (FrameFlags() & MoveSteps) player.position.x += kStepPerUpdate;
    if (FrameFlags() & MoveWalks) SetMove(2);
    if (FrameFlags() & MoveTurns) player.flags |= PlayerFacingRight;
  }
  if (Pressed(ActionAttack)) CancelIntoAttack(up, down, left, right);
  if (Pressed(ActionJump)) {
    if (FrameFlags() & (MoveIdles | MoveGroundJump)) {
      SetMove(down ? 4 : 3);
    } else if ((FrameFlags() & MoveAirJump) && !down) {
      SetMove(5);
    }
  }
  // No frame flag is asked, so a full gauge breaks into whatever move is running. The -1000 is far
  // more than the gauge holds; the lower bound in AddBomberGauge leaves it at 0.
  if (Pressed(ActionBomber) && player.bomberGauge >= 100.0f) {
    SetMove(8);
    AddBomberGauge(-1000.0f);
  }
}

void ArmAttack(int32_t index) {
  if (index < 0 || index >= kPlayerAttackCount) return;
  const AttackDef& def = PlayerAttacks[index];
  player.attack = &def;
  player.attackTime = 0;
  // Each arming starts with an empty list, so an enemy struck by the last attack can be struck
  // again, while one attack hits it once.
  for (auto& entry : player.hitList) entry = nullptr;
  HitShape sphere{};
  sphere.flags = HitShapeKindAttack | HitShapeSphere;
  // The shape follows player.world through this pointer. PlayerUpdate writes the position there at
  // its end, so a test uses where she stood after the previous update.
  sphere.matrixA = &player.world;
  sphere.pointA = def.offset;
  sphere.radius = def.radius;
  ArmHitShape(&player.attackShape, &sphere);
}

void TestAttack() {
  const AttackDef* attack = player.attack;
  // player.world carries no mirroring, so the sideways offset is mirrored for every test: 0.4
  // becomes -0.4 while she faces left.
  player.attackShape.pointA.x = FacesRight() ? attack->offset.x : -attack->offset.x;
  int32_t count = 0;
  for (int slot = 0; slot < kPlayerHitListSize; ++slot) {
    Enemy* enemy = PlayerEnemySlot(slot);
    if (enemy == nullptr || !PlayerEnemyAlive(enemy) || player.hitList[slot] == enemy) continue;
    if (HitShapesTouch(&player.attackShape, PlayerEnemyBody(enemy)) != 1) continue;
    PlayerHitEnemy(enemy, attack, &player.attackShape, attack->damage);
    ++count;
    player.hitList[slot] = enemy;
  }
  if (attack->flags & AttackMultiHit) PlayerScoreMultiHit(count);
  // A negative active time lasts until the move set changes; the heroine's
  // SetMove already disarms on a change, so this mostly guards enemy-style use.
  if (attack->active < 0) {
    if (player.move != player.previousMove && player.attackTime >= 1) {
      EndAttack();
    } else {
      ++player.attackTime;
    }
  } else {
    ++player.attackTime;
    // The test ran before the count, so active 6 gives seven tests, at attackTime 0 to 6.
    if (player.attackTime > attack->active) EndAttack();
  }
}

void MeasureGround() {
  float ground = 0.0f;
  if (stage.floorModel != nullptr) {
    Vec3 hit{};
    const Vec3 down{0.0f, -1.0f, 0.0f};
    float distance = kGroundRay;
    // A miss or a hit below 0 leaves the ground at 0, as does having no floor model.
    if (RayHitModel(stage.floorModel, &hit, &player.position, &down, &distance) && hit.y >= 0.0f) ground = hit.y;
  }
  if (FrameFlags() & MoveDropsThrough) ground -= kDropThrough;
  player.groundY = ground;
}

void LandOrFall() {
  const int32_t flags = FrameFlags();
  if (flags & MoveAirborne) {
    if (player.position.y > player.groundY) return;
    if (player.groundY > 0.0f && (flags & MoveSkipsHighGround)) return;
    if (flags & MoveLandsSliding) {
      SetMove(7);
    } else if (flags & MoveLandsHeavy) {
      SetMove(6);
    } else {
      SetMove(1);
    }
    PlaySoundEffectAt(SeFoot3, &player.position, 0);
    SpawnEffect3DFacing(2, 8, MeshMissileSmoke, &player.position, Vec3{0.0f, 0.0f, kRandomAngle});
  } else if (player.velocityY != 0.0f) {
    // The ground fell away under her.
    SetMove((flags & MoveFallsToGlide) ? 19 : 4);
  }
}

}  // namespace

void PlayerInit() {
  // This clears move to 0 too, so the SetMove(1) below is a real change and fills in frame. It
  // also wipes the texture pointers, so loaded sheets need PlayerFree first.
  std::memset(static_cast<void*>(&player), 0, sizeof(player));
  {
    PacArchive archive("DATA/Image.pac");
    archive.Extract("\\2D\\*.*");
    player.textures[0] = LoadTexture("DATA/IMAGE/2D/PLAYER01");
    player.textures[1] = LoadTexture("DATA/IMAGE/2D/PLAYER02");
  }
  SetMove(1);
  MatrixIdentity(&player.world);
  HitShape body{};
  body.flags = HitShapeKindBody | HitShapeSphere;
  body.matrixA = &player.world;
  body.pointA = Vec3{0.0f, 1.0f, 0.0f};
  body.radius = 0.5f;
  ArmHitShape(&player.bodyShape, &body);
  SetPlayerAnimationSource(&CurrentAnimation);
}

void PlayerFree() {
  for (auto& texture : player.textures) {
    FreeTexture(texture);
    texture = nullptr;
  }
}

void SetMove(int32_t set) {
  // Asking for the running set changes nothing, so a held key can ask on every update without
  // restarting the walk.
  if (set < 0 || set == player.move || set >= kPlayerMoveSets) return;
  player.move = set;
  player.frame = &PlayerMoves[static_cast<size_t>(set) * kMoveSetFrames];
  player.frameIndex = 0;
  player.frameTime = 0;
  // An attack ends with its set, but SetMoveFrame leaves it alone: attack 0, armed on frame 1 of
  // set 9, runs on through frame 2 into frame 3.
  if (player.attack != nullptr) EndAttack();
}

void SetMoveFrame(int32_t n) {
  if (n < 0 || n >= kMoveSetFrames) return;
  player.frame = &PlayerMoves[static_cast<size_t>(player.move) * kMoveSetFrames + static_cast<size_t>(n)];
  player.frameIndex = n;
  player.frameTime = 0;
}

void AddBomberGauge(float delta) { StepFloat(&player.bomberGauge, 0.0f, 100.0f, delta, 0); }

void PlayerUpdate() {
  if (player.frame == nullptr) return;  // not initialised

  // Frame advance: a frame lasts dur + 1 updates.
  if (player.frame->dur >= 0 && player.frameTime > player.frame->dur) {
    const int32_t next = player.frame->next;
    if (next >= 0) {
      SetMoveFrame(next == kNextFrame ? player.frameIndex + 1 : next);
    } else {
      SetMove(-next);
    }
    // Both calls can return without a change, for a frame out of range or the set already running;
    // the current frame then starts over instead of trying to advance on every update.
    player.frameTime = 0;
  }

  const bool locked = (player.flags & PlayerControlLocked) != 0;
  if (!locked) ReadControls();

  // Back to idle.
  if ((locked || (!Held(SlotLeft) && !Held(SlotRight))) && (FrameFlags() & MoveIdles)) SetMove(1);

  const MoveFrame* f = player.frame;
  const bool first = player.frameTime == 0;

  // With MoveDisplaceOnce a frame moves her on its first update alone: vx 0.1 with dur 2 gives
  // 0.1, and without the flag 0.3 over three updates.
  if (!((f->flags & MoveDisplaceOnce) && !first)) {
    player.position.x += FacesRight() ? f->vx : -f->vx;
    player.position.y += f->dy;
    player.position.z += f->dz;
  }

  // vy is added once, or replaces the speed when either flag is set: while falling at -0.1, a vy
  // of 0.15 leaves 0.05 or 0.15. MoveHoldsSpeed writes it again on later updates, which undoes the
  // gravity taken off below.
  if (first) {
    if (f->flags & (MoveSetsSpeed | MoveHoldsSpeed)) {
      player.velocityY = f->vy;
    } else {
      player.velocityY += f->vy;
    }
  } else if (f->flags & MoveHoldsSpeed) {
    player.velocityY = f->vy;
  }

  float turn = f->rot;
  if ((f->flags & MoveMirrorsRotation) && FacesRight()) turn = -turn;
  // Without MoveSetsRotation, rot is added on every update, not just the first: 30 with dur 7
  // turns her 240 degrees.
  if (f->flags & MoveSetsRotation) {
    player.rotation = turn;
  } else {
    player.rotation += turn;
  }

  // Arming comes before the test, so a new attack can hit in the update that starts it.
  if (first && f->atk >= 0) ArmAttack(f->atk);
  if (player.attack != nullptr) TestAttack();

  if (first) {
    StartPlayerEffect(f->eff);
    if (f->snd >= 0) PlaySoundEffectAt(f->snd, &player.position, 0);
  }

  if (f->flags & MoveFreezesEnemies) gameState.enemyFreeze = 1;

  MeasureGround();

  // The position takes the speed before gravity lowers it. A speed of 0.15, left to gravity alone,
  // carries her up for 16 updates, to about 1.22.
  player.position.y += player.velocityY;
  player.velocityY -= kGravity;
  if (player.position.y <= player.groundY) {
    player.position.y = player.groundY;
    player.velocityY = 0.0f;
  }

  // This must follow the clamp, which has just zeroed the speed on solid ground. A speed left
  // over, such as the -0.0098 from one update of gravity, shows that a grounded move has lost its
  // floor.
  LandOrFall();

  StepFloat(&player.position.x, -kStageEdge, kStageEdge, 0.0f, 0);
  player.world.m[3][0] = player.position.x;
  player.world.m[3][1] = player.position.y;
  player.world.m[3][2] = player.position.z;

  player.previousMove = player.move;
  // A set chosen by LandOrFall leaves here with frameTime 1, so the next update does not treat its
  // frame 0 as first. Set 6, with dur 0 there, goes straight on to frame 1, whose effect and sound
  // then start.
  ++player.frameTime;
}

void PlayerDraw() {
  if ((player.flags & PlayerHidden) || player.frame == nullptr) return;
  const MoveFrame* f = player.frame;
  const uint32_t mirror = FacesRight() ? QuadMirrored : 0u;
  const float size = f->scale * kSpriteSize;
  const Texture* sheet = (f->sheet == 0 || f->sheet == 1) ? player.textures[f->sheet] : nullptr;
  DrawCharacterQuad(mirror, &player.position, player.groundY, player.rotation, size, sheet, f->u, f->v, kCellSize,
                    kCellSize, PackColor(255, 255, 255, 255));
  DrawCharacterQuad(mirror | QuadShadow, &player.position, player.groundY, player.rotation, size, sheet, f->u, f->v,
                    kCellSize, kCellSize, PackColor(0, 0, 0, 128));
}

void DrawCharacterQuad(uint32_t flags, const Vec3* position, float groundY, float rotation, float size,
                       const Texture* texture, float u, float v, float du, float dv, uint32_t color) {
  if (position == nullptr) return;
  const Vec3 p = *position;
  const float half = size * 0.5f;
  const float cx = p.x, cy = p.y + half;
  const float s = SinDeg(rotation), c = CosDeg(rotation);
  // Strip order: top-left, bottom-left, top-right, bottom-right.
  const float cornerX[4] = {p.x - half, p.x - half, p.x + half, p.x + half};
  const float cornerY[4] = {p.y + size, p.y + 0.01f, p.y + size, p.y + 0.01f};
  const bool top[4] = {true, false, true, false};
  float u0 = u, u1 = u + du;
  if (flags & QuadMirrored) std::swap(u0, u1);
  const float cornerU[4] = {u0, u0, u1, u1};
  const float cornerV[4] = {v, v + dv, v, v + dv};

  gfx::Vertex3D quad[4];
  for (int i = 0; i < 4; ++i) {
    const float dx = cornerX[i] - cx, dy = cornerY[i] - cy;
    float x = cx + dx * c - dy * s;
    float y = cy + dx * s + dy * c;
    float z = p.z + 0.01f;
    if (flags & QuadShadow) {
      // Laid on the floor, reaching toward the viewer; high up the slant is fixed.
      if (groundY > 1.0f) {
        z = top[i] ? -0.8f : 0.2f;
      } else {
        // This needs the rotated y, so it runs before y is flattened below. With the ground at 0
        // and an upright quad of size 2.25 standing on it, the top edge goes to z -1.525 and the
        // bottom to 0.195.
        z = (groundY - y) * 0.5f + (top[i] ? -0.4f : 0.2f);
      }
      y = groundY + 0.02f;
    }
    quad[i] = gfx::Vertex3D{x, y, z, color, cornerU[i], cornerV[i]};
  }
  gfx::Device* device = GetDevice();
  if (device == nullptr) return;
  device->SetRenderState(gfx::RenderState::CullMode, static_cast<uint32_t>(gfx::CullMode::None));
  DrawPrimitive3D(0, quad, 2, texture, 16, PrimitiveTriangleStrip);
  // Later draws get this cull mode back, so no return may come between the two calls.
  device->SetRenderState(gfx::RenderState::CullMode, static_cast<uint32_t>(gfx::CullMode::CounterClockwise));
}

}  // namespace nimbrel
