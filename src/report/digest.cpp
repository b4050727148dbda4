/*
 * Boils the running game down to one 64-bit number by feeding the fields of its global records,
 * one after another, into a StateHasher. StateDigest and GameDigest each start a fresh hasher and
 * run the same game part first; StateDigest then adds the pause panel, the camera and the scene
 * code. The hash depends on the order of its bytes, so moving, adding or dropping a single Add
 * line gives a different digest for the same state, and digests stored earlier no longer match.
 */
#include "report/digest.h"

#include <array>
#include <cstdint>
#include <cstdio>

#include "app/shell.h"
#include "common/math.h"
#include "effects/effect2d.h"
#include "effects/effect3d.h"
#include "enemy/enemy.h"
#include "game/game.h"
#include "game/hud.h"
#include "player/player.h"
#include "player/player_moves.h"
#include "polyfx/polyfx.h"
#include "stage/camera.h"
#include "stage/stage.h"

namespace nimbrel {

// The records below are hashed field by field. A field added to one changes its
// size and stops the build here until the digest hashes it too. (Sizes of 64-bit
// builds; pointers make them smaller elsewhere.)
#if UINTPTR_MAX == 0xFFFFFFFFFFFFFFFFu
static_assert(sizeof(GameState) == 160, "a new field of GameState: hash it in AddGameState");
static_assert(sizeof(Player) == 1424, "a new field of Player: hash it in AddPlayer");
static_assert(sizeof(Enemy) == 1304, "a new field of Enemy: hash it in AddEnemies");
static_assert(sizeof(Effect2D) == 80, "a new field of Effect2D: hash it in AddEffects");
static_assert(sizeof(Effect3D) == 152, "a new field of Effect3D: hash it in AddEffects");
static_assert(sizeof(RingEffect) == 1696, "a new field of RingEffect: hash it in AddPolyEffects");
static_assert(sizeof(DiscEffect) == 280, "a new field of DiscEffect: hash it in AddPolyEffects");
static_assert(sizeof(TrailEffect) == 928, "a new field of TrailEffect: hash it in AddPolyEffects");
static_assert(sizeof(LensEffect) == 112, "a new field of LensEffect: hash it in AddPolyEffects");
static_assert(sizeof(Stage) == 168, "a new field of Stage: hash it in AddStage");
static_assert(sizeof(Camera) == 92, "a new field of Camera: hash it in AddCamera");
// Player and Enemy each carry two of these shapes, so a bigger HitShape trips their size checks as
// well.
static_assert(sizeof(HitShape) == 56, "a new field of HitShape: hash it in AddShape");
#endif

namespace {

// Records are hashed field by field: padding bytes hold whatever the compiler
// left there, and pointers differ from run to run, so a pointer enters the digest
// as the index it points at (-1 for none).
template <typename T, size_t N>
int32_t IndexIn(const T* p, const T (&table)[N]) {
  // Two values stand for "no index": -1 for a null pointer, -2 for one that points outside the
  // table, so the two cases hash differently.
  if (!p) return -1;
  for (size_t i = 0; i < N; ++i) {
    // Only the exact address of an element matches; a pointer into the middle of one falls through
    // to -2.
    if (p == &table[i]) return static_cast<int32_t>(i);
  }
  return -2;
}

template <typename T, size_t N>
int32_t IndexIn(const T* p, const std::array<T, N>& table) {
  if (!p) return -1;
  // The range test comes before the subtraction because a pointer difference is defined only
  // within one array. A pointer to the fourth element gives 3.
  if (p >= table.data() && p < table.data() + N) return static_cast<int32_t>(p - table.data());
  return -2;
}

// A pool slot number is the same from run to run while the pool's address is not, so links between
// enemies are hashed as slots.
int32_t EnemyIndex(const Enemy* e) {
  if (!e) return -1;
  if (e >= enemyPool.data() && e < enemyPool.data() + kEnemyCount) return static_cast<int32_t>(e - enemyPool.data());
  return -2;
}

// Combo records live inside the player, so an enemy's link to one is hashed as its place in
// player.combos.
int32_t ComboIndex(const ComboRecord* c) {
  if (!c) return -1;
  if (c >= player.combos && c < player.combos + kPlayerComboCount) return static_cast<int32_t>(c - player.combos);
  return -2;
}

void AddVec(StateHasher& h, const Vec3& v) {
  h.Add(v.x);
  h.Add(v.y);
  h.Add(v.z);
}

void AddMatrix(StateHasher& h, const Matrix& m) {
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) h.Add(m.m[r][c]);
  }
}

// Of the two matrix pointers only their presence is hashed, as one byte each: the addresses change
// from run to run. The contents of those matrices are not added here.
void AddShape(StateHasher& h, const HitShape& s) {
  h.Add(s.flags);
  h.Add(static_cast<uint8_t>(s.matrixA != nullptr));
  AddVec(h, s.pointA);
  h.Add(static_cast<uint8_t>(s.matrixB != nullptr));
  AddVec(h, s.pointB);
  h.Add(s.radius);
}

// The game state (whether music plays, not the stream's address), the run flags and the HUD.
void AddGameState(StateHasher& h) {
  const GameState& g = gameState;
  h.Add(g.flags);
  // Whether a track plays depends on the sound device, not on the game: not hashed.
  h.Add(g.dayRecord);
  // Goes in whole, as sizeof bytes, as hud does below. A record added this way must hold no
  // pointers and no padding, and a new field in it enters the digest by itself.
  h.Add(g.gameRecord);
  h.Add(g.day);
  h.Add(g.liveEnemies);
  h.Add(g.onScreenEnemies);
  h.Add(g.spawnCountdown);
  h.Add(g.hitStop);
  h.Add(g.enemyFreeze);
  h.Add(g.flowerLifeMax);
  h.Add(g.lifeAtDayStart);
  h.Add(g.flowerLife);
  h.Add(g.chainCount);
  h.Add(g.chainStamp);
  h.Add(g.phase);
  h.Add(g.phaseTimer);
  h.Add(RunFlags);
  h.Add(hud);
}

void AddPlayer(StateHasher& h) {
  const Player& p = player;
  h.Add(p.flags);
  AddMatrix(h, p.world);
  AddVec(h, p.position);
  h.Add(p.groundY);
  h.Add(p.velocityY);
  h.Add(p.rotation);
  // The frame pointer is hashed as its entry number in PlayerMoves, which stays the same wherever
  // the table sits in memory.
  h.Add(IndexIn(p.frame, PlayerMoves));
  h.Add(p.move);
  h.Add(p.previousMove);
  h.Add(p.frameIndex);
  h.Add(p.frameTime);
  AddShape(h, p.attackShape);
  h.Add(IndexIn(p.attack, PlayerAttacks));
  h.Add(p.attackTime);
  // Each slot of the list is added, an empty one as -1, so the position of a hit enemy in the list
  // counts too.
  for (const Enemy* e : p.hitList) h.Add(EnemyIndex(e));
  AddShape(h, p.bodyShape);
  h.Add(p.bomberGauge);
  for (const ComboRecord& c : p.combos) {
    h.Add(c.flags);
    h.Add(c.hits);
  }
}

void AddEnemies(StateHasher& h) {
  for (const Enemy& e : enemyPool) {
    // The flags go in before the test, so a dead slot still leaves its mark in the sequence. What
    // a dead enemy left behind in its other fields is skipped, and two runs that differ only there
    // hash alike.
    h.Add(e.flags);
    if (!(e.flags & EnemyAlive)) continue;
    h.Add(e.kind);
    AddMatrix(h, e.world);
    AddVec(h, e.position);
    h.Add(e.groundY);
    h.Add(e.velocityY);
    h.Add(e.rotation);
    h.Add(e.fade);
    h.Add(e.life);
    AddShape(h, e.bodyShape);
    h.Add(IndexIn(e.frame, EnemyMoves));
    h.Add(e.move);
    h.Add(e.previousMove);
    h.Add(e.frameIndex);
    h.Add(e.frameTime);
    AddShape(h, e.attackShape);
    h.Add(IndexIn(e.attack, EnemyAttacks));
    h.Add(e.attackTime);
    for (const Enemy* hit : e.hitList) h.Add(EnemyIndex(hit));
    h.Add(e.launchStamp);
    h.Add(ComboIndex(e.combo));
  }
}

void AddEffects(StateHasher& h) {
  for (const Effect2D& e : effects2D) {
    // A negative script marks a slot that is not in use. It is hashed before the skip, so the same
    // effect in slot 3 and in slot 4 gives different digests.
    h.Add(e.script);
    if (e.script < 0) continue;
    h.Add(e.flags);
    h.Add(e.slot);
    h.Add(e.step);
    h.Add(e.stepFrames);
    h.Add(e.delay);
    h.Add(e.offsetX);
    h.Add(e.offsetY);
    h.Add(e.velocityX);
    h.Add(e.velocityY);
    h.Add(e.baseX);
    h.Add(e.baseY);
    h.Add(e.phase);
    h.Add(e.width);
    h.Add(e.height);
    h.Add(e.rotation);
    h.Add(e.scaleX);
    h.Add(e.scaleY);
    h.Add(e.fade);
    h.Add(e.pulsePhase);
    h.Add(e.cellColumn);
    h.Add(e.cellRow);
    h.Add(e.owner);
  }
  for (const Effect3D& e : effects3D) {
    h.Add(e.script);
    if (e.script < 0) continue;
    h.Add(e.flags);
    AddMatrix(h, e.world);
    h.Add(e.mesh);
    h.Add(e.step);
    h.Add(e.stepFrames);
    AddVec(h, e.position);
    // The target is a pointer, so only whether there is one is hashed.
    h.Add(static_cast<uint8_t>(e.target != nullptr));
    AddVec(h, e.velocity);
    AddVec(h, e.turn);
    AddVec(h, e.scale);
    h.Add(e.alpha);
    h.Add(e.stamp);
  }
}

// The lifetime fields every polygon effect shares.
template <typename T>
bool AddPolyLife(StateHasher& h, const T& e) {
  // The state is hashed even for a free slot, which keeps slot positions in the digest. The false
  // returned for a free slot tells the caller to skip the fields of its own effect type too.
  h.Add(e.state);
  if (e.state == PolyFree) return false;
  h.Add(e.flags);
  h.Add(e.blend);
  h.Add(e.delay);
  h.Add(e.fadeIn);
  h.Add(e.hold);
  h.Add(e.fadeOut);
  h.Add(e.total);
  h.Add(e.age);
  h.Add(e.fade);
  h.Add(e.repeat);
  return true;
}

void AddPolyEffects(StateHasher& h) {
  for (const RingEffect& e : ringEffects) {
    if (!AddPolyLife(h, e)) continue;
    h.Add(e.segments);
    AddMatrix(h, e.orientation);
    AddVec(h, e.position);
    h.Add(e.innerRadius0);
    h.Add(e.outerRadius0);
    h.Add(e.innerRadius1);
    h.Add(e.outerRadius1);
    h.Add(e.innerColor);
    h.Add(e.outerColor);
    h.Add(e.uvScale);
    // Both point arrays go in at full length, whatever segments says.
    for (const Vec3& v : e.outer) AddVec(h, v);
    for (const Vec3& v : e.inner) AddVec(h, v);
  }
  for (const DiscEffect& e : discEffects) {
    if (!AddPolyLife(h, e)) continue;
    AddVec(h, e.position);
    h.Add(e.radius0);
    h.Add(e.radius1);
    h.Add(e.centerColor);
    h.Add(e.rimColor);
    h.Add(e.uvScale);
    for (const Vec3& v : e.rim) AddVec(h, v);
  }
  for (const TrailEffect& e : trailEffects) {
    if (!AddPolyLife(h, e)) continue;
    h.Add(e.points);
    h.Add(e.substeps);
    AddMatrix(h, e.frame);
    // As with the rings, the point arrays are added in full and not cut to the points count.
    for (const Vec3& v : e.tips) AddVec(h, v);
    for (const Vec3& v : e.centers) AddVec(h, v);
    h.Add(e.radius0);
    h.Add(e.radius1);
    h.Add(e.spread);
    h.Add(e.sweep);
    h.Add(e.angle);
    h.Add(e.width0);
    h.Add(e.width1);
    h.Add(e.headColor);
    h.Add(e.tailColor);
  }
  for (const LensEffect& e : lensEffects) {
    if (!AddPolyLife(h, e)) continue;
    h.Add(e.segments);
    h.Add(e.rings);
    AddVec(h, e.position);
    h.Add(e.centerColor);
    h.Add(e.midColor);
    h.Add(e.rimColor);
    h.Add(e.spin);
    h.Add(e.ampU);
    h.Add(e.ampV);
    h.Add(e.spinSpeed);
    h.Add(e.phaseSpan);
    h.Add(e.radius);
    h.Add(e.radiusStep);
  }
}

void AddStage(StateHasher& h) {
  const Stage& s = stage;
  h.Add(s.flags);
  AddVec(h, s.sunPosition);
  h.Add(s.sunScreen[0]);
  h.Add(s.sunScreen[1]);
  h.Add(s.flareAlpha);
  h.Add(s.flareIntensity);
  AddVec(h, s.skyPosition);
  AddVec(h, s.skyRotation);
  for (float v : s.skyLight) h.Add(v);
  for (float v : s.stageLight) h.Add(v);
  // The tint and its target are hashed separately, so two runs on the way to different tints
  // differ even while the current tint is equal.
  for (float v : s.tint) h.Add(v);
  for (float v : s.tintTarget) h.Add(v);
}

// Called by StateDigest alone. Positions and their targets both go in, so a different target shows
// before the camera has moved towards it.
void AddCamera(StateHasher& h) {
  const Camera& c = camera;
  h.Add(c.flags);
  AddVec(h, c.eye);
  AddVec(h, c.eyeTarget);
  AddVec(h, c.at);
  AddVec(h, c.atTarget);
  AddVec(h, c.up);
  h.Add(c.rate);
  h.Add(c.shakeX);
  h.Add(c.shakeY);
  h.Add(c.shakeDelay);
  h.Add(c.shakeHold);
  h.Add(c.shakeFade);
  h.Add(c.shakeCount);
}

// Everything the game's own frames move, in a fixed order.
void AddGamePart(StateHasher& h) {
  // The random generator's state is part of the digest, so runs whose records agree but whose
  // random sequences have come apart still differ.
  h.Add(RandomState());
  h.Add(sceneFrame);
  AddGameState(h);
  AddPlayer(h);
  AddEnemies(h);
  AddEffects(h);
  AddPolyEffects(h);
  AddStage(h);
}

}  // namespace

// The XOR comes before the multiplication, which is what makes this the 1a variant; the product
// wraps modulo 2^64. Calls chain without a mark between them: adding two fields gives the same
// hash as adding their bytes in one run. Multi-byte values enter in memory order, so the result
// depends on the byte order of the machine.
void StateHasher::AddBytes(const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < size; ++i) {
    hash_ ^= p[i];
    hash_ *= 0x100000001b3ull;
  }
}

// After the game part the hasher holds exactly the value of GameDigest, and the rest is mixed in
// on top. When two runs agree in GameDigest but not here, the difference lies in the pause panel,
// the camera or the scene code.
uint64_t StateDigest() {
  StateHasher h;
  AddGamePart(h);
  h.Add(pauseState);
  AddCamera(h);
  h.Add(SceneCode);
  return h.value();
}

uint64_t GameDigest() {
  StateHasher h;
  AddGamePart(h);
  return h.value();
}

std::string DigestHex(uint64_t digest) {
  // Sixteen digits and the terminating zero.
  char text[17];
  // Leading zeros are kept, so 0x2a becomes 000000000000002a. The cast matches the format on
  // platforms where uint64_t is unsigned long.
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(digest));
  return text;
}

}  // namespace nimbrel
