/*
 * Runs the enemies' whole life, from spawning through moves, attacks and the flower to removal and
 * drawing. Enemies live in fixed pool slots, and the table frame each one points to decides how it
 * moves, what it starts and which set follows. EnemiesInit has to come before any spawn, because
 * SpawnEnemy copies the sheet pointer into the slot. SpawnTick, EnemiesUpdate and EnemiesDraw
 * share counts through gameState: drawing counts the live enemies that the spawner compares with
 * its cap, and each update leaves the on-screen count that the next one starts from.
 */
#include "enemy/enemy.h"

#include <cstring>

#include "archive/pac_archive.h"
#include "effects/effect2d.h"
#include "game/game.h"
#include "game/scoring.h"
#include "player/player.h"
#include "render/model.h"
#include "render/texture.h"
#include "sound/sound_effects.h"
#include "stage/stage.h"

namespace nimbrel {

EnemyPool enemyPool;

namespace {

constexpr float kGravity = 0.0098f;
constexpr float kGroundRay = 10000.0f;
constexpr float kKnockedDepth = 0.7f;  // a knocked enemy lies this far below the floor line
constexpr float kEatRange = 0.5f;
// Equals the x of the ground places in the spawn tables, so a gathered straggler stands where a
// ground spawn would.
constexpr float kGatherX = 8.0f;
constexpr int32_t kScreenLeft = -32;
constexpr int32_t kScreenRight = 672;
constexpr int32_t kStartLife = 20;

Texture* enemySheet = nullptr;  // DATA/IMAGE/2D/ENEMY01, from EnemiesInit to EnemiesFree

// The table is flat, kMoveSetFrames entries per set. Nothing is checked here; SetEnemyMove and
// SetEnemyFrame reject bad numbers first.
const EnemyFrame* FrameOf(int32_t set, int32_t n) {
  return &EnemyMoves[static_cast<size_t>(set * kMoveSetFrames + n)];
}

bool FacesRight(const Enemy& e) { return (e.flags & EnemyFacesRight) != 0; }

void SetFacing(Enemy& e, bool right) {
  if (right) e.flags |= EnemyFacesRight;
  else e.flags &= ~EnemyFacesRight;
}

// The counter over a flying enemy shows its combo's hits; its 2D effects belong
// to the combo record, tagged with the record's index + 1, since a tag is hashed
// into digests and must not be an address.
uint32_t ComboTag(const Enemy* e) { return static_cast<uint32_t>(e->combo - player.combos + 1); }

// Clears the effects tagged for this combo and builds them anew, so e->combo must not be none. 37
// hits give cell 7 at x and cell 3 at x - 16; below 10 hits there is no tens cell.
void RedrawComboCounter(const Enemy* e) {
  const uint32_t tag = ComboTag(e);
  for (Effect2D& fx : effects2D) {
    if ((fx.script == 3 || fx.script == 4) && fx.owner == tag) ClearEffect2D(&fx);
  }
  Vec3 head{e->position.x, e->position.y + 1.0f, e->position.z};
  int32_t screen[2];
  WorldToScreen(screen, &head);
  StepInt(&screen[0], 48, 592, 0, 0);
  StepInt(&screen[1], 48, 432, 0, 0);
  const float x = static_cast<float>(screen[0]);
  const float y = static_cast<float>(screen[1]);
  const int32_t hits = e->combo->hits;
  Effect2D* made[3] = {
      SpawnEffect2D(4, x, y, 0),
      SpawnEffect2DCell(3, x, y, 0, static_cast<uint8_t>(hits % 10), 0, 0),
      hits > 9 ? SpawnEffect2DCell(3, x - 16, y, 0, static_cast<uint8_t>(hits / 10), 0, 0) : nullptr,
  };
  for (Effect2D* fx : made) {
    if (fx) fx->owner = tag;
  }
}

// The enemy's own attack: arming on the frame's first update, its hit tests
// against the other enemies, and the expiry rule shared with the heroine's.
void UpdateOwnAttack(Enemy& e) {
  const EnemyFrame* f = e.frame;
  // frameTime is 0 only on a frame's first update, so an attack is armed once per frame entry. The
  // range test keeps -1, a frame without attack, from indexing the table.
  if (e.frameTime == 0 && f->atk >= 0 && f->atk < kEnemyAttackCount) {
    e.attack = &EnemyAttacks[static_cast<size_t>(f->atk)];
    e.attackTime = 0;
    std::memset(e.hitList, 0, sizeof e.hitList);
    HitShape shape{};
    shape.flags = HitShapeSphere | HitShapeKindAttack;
    // The translation in this matrix is written in step 14 of EnemiesUpdate, after this function
    // has run, so it still holds the previous update's position.
    shape.matrixA = &e.world;
    shape.pointA = e.attack->offset;
    shape.radius = e.attack->radius;
    ArmHitShape(&e.attackShape, &shape);
  }
  if (!e.attack) return;
  const AttackDef* attack = e.attack;
  e.attackShape.pointA.x = -attack->offset.x;
  for (int i = 0; i < kEnemyCount; ++i) {
    Enemy& other = enemyPool[static_cast<size_t>(i)];
    if (&other == &e || !(other.flags & EnemyAlive)) continue;
    if (other.frame && (other.frame->flags & EnemyKnocked)) continue;
    // An attack touches the same enemy over many updates; remembering it by slot limits it to one
    // hit per arming.
    if (e.hitList[i] == &other) continue;
    if (HitShapesTouch(&e.attackShape, &other.bodyShape) != 1) continue;
    // Handing on the stamp that launched this enemy gives its victim the same one. If A was
    // launched with stamp 7 and strikes B, HitEnemy sees 7 again and, for a chaining attack, goes
    // on counting instead of starting over.
    HitEnemy(&other, attack, &e.attackShape, &other.bodyShape, attack->damage, e.launchStamp);
    e.hitList[i] = &other;
    if (e.combo) {
      e.combo->hits += 1;
      RedrawComboCounter(&e);
    }
  }
  bool ends;
  if (attack->active < 0) {
    // A negative active time lasts until the move changes. On the arming update move already
    // differs from previousMove, which step 14 has yet to refresh, so without the attackTime test
    // the attack would end at once.
    ends = e.move != e.previousMove && e.attackTime >= 1;
    if (!ends) e.attackTime += 1;
  } else {
    e.attackTime += 1;
    // The hit tests above have already run, so an active time of 1 covers two updates: the count
    // reaches 1 and stays, then 2 and ends.
    ends = e.attackTime > attack->active;
  }
  if (ends) {
    DisarmHitShape(&e.attackShape);
    e.attack = nullptr;
  }
}

// Gives the lowest y the enemy may have, never under 0 before the knocked offset. No floor model
// or a missed ray counts as 0, so a knocked enemy then rests at -0.7.
float FloorUnder(const Enemy& e, int32_t flags) {
  float ground = 0.0f;
  if (!(flags & EnemyGroundAtZero) && stage.floorModel) {
    Vec3 from = e.position;
    // A knocked enemy rests below the floor line; a ray from its own position would start under
    // the floor it looks for.
    if (flags & EnemyKnocked) from.y += kKnockedDepth;
    const Vec3 down{0.0f, -1.0f, 0.0f};
    Vec3 hit{};
    float distance = kGroundRay;
    if (RayHitModel(stage.floorModel, &hit, &from, &down, &distance)) ground = hit.y;
  }
  if (ground < 0.0f) ground = 0.0f;
  if (flags & EnemyKnocked) ground -= kKnockedDepth;
  return ground;
}

int32_t FlowerBite() {
  if (RunFlags & RunEndless) return 2;
  return EffectiveDifficulty() == 2 ? 1 : 2;
}

// The order is the priority: the first flag found decides, and a frame with none of them lands
// standing.
int32_t LandingSet(int32_t flags) {
  if (flags & EnemyLandsBounce) return EnemyBounce;
  if (flags & EnemyLandsHeavy) return EnemyHeavyBounce;
  if (flags & EnemyLandsExploding) return EnemyExploding;
  if (flags & EnemyLandsFlat) return EnemyKnockedFlat;
  return EnemyStand;
}

// Also runs for enemies without a combo, for example on every update of a walking one, so
// CloseCombo must accept none. Dropping the pointer keeps the record from being closed twice
// through this enemy.
void CloseEnemyCombo(Enemy& e) {
  CloseCombo(e.combo);
  e.combo = nullptr;
}

// Spawner tables. Levels run 0..9; a type-2 game only reaches level 3.
struct SpawnCapRow {
  int32_t type2, type3, type4;
};
constexpr SpawnCapRow kSpawnCaps[] = {
    // type 2  type 3  type 4
    {16, 24, 24},  // level 0
    {24, 32, 32},  // level 1
    {32, 40, 40},  // level 2
    {40, 50, 60},  // level 3 and above
};

struct SpawnIntervalRow {
  // Counted in SpawnTick calls. The base is the interval on a full field, base minus factor the
  // one on an empty field: 90 and 60 give 30.
  int32_t nightBase, nightFactor, dayBase, dayFactor;
};
constexpr SpawnIntervalRow kType2Intervals[] = {
    // night     not night
    {90, 60,    90, 35},  // level 0
    {70, 45,    70, 30},  // level 1
    {60, 20,    60, 10},  // level 2
    {60, 30,    60, 15},  // level 3
};
constexpr SpawnIntervalRow kType3Intervals[] = {
    // night     not night
    {90, 80,    90, 35},  // level 0
    {60, 50,    70, 30},  // level 1
    {55, 25,    60, 20},  // level 2
    {45, 40,    60, 25},  // level 3
    {40, 35,    50, 25},  // level 4
    {35, 20,    45, 20},  // level 5
    {30, 10,    40, 15},  // level 6
    {15, 14,    30, 15},  // level 7
    { 5,  0,    25,  0},  // level 8
    { 5,  0,    15,  0},  // level 9
};

// A place of the spawn table: taken while r <= limit (the last row of a table
// takes the rest); x is drawn from x0..x1 when the row gives a range.
struct SpawnPlace {
  // Limits are cumulative and inclusive, so rows must stay in rising order. In the level 0 night
  // table r = 250 passes 100 and 200 and takes the row ending at 300: x from -6 to -3, y 7.
  int32_t limit;
  float x0, x1, y;
};
constexpr int32_t kRest = 0x7FFFFFFF;
struct SpawnPlaceTable {
  int32_t n;
  // Shorter tables leave zeroed rows at the end; the kRest row stops the search before them.
  SpawnPlace places[8];
};
constexpr SpawnPlaceTable kPlacesLevel0Day = {300, {
    {149,   8,     8,    0},  // r < 150
    {kRest, -8,    -8,   0},
}};
constexpr SpawnPlaceTable kPlacesLevel0Night = {400, {
    {100,   -8,    -8,   0},
    {200,   8,     8,    0},
    {300,   -6,    -3,   7},
    {kRest, 3,     6,    7},
}};
constexpr SpawnPlaceTable kPlacesLevel1Day = {400, {
    {100,   -8,    -8,   0},
    {200,   8,     8,    0},
    {300,   -5,    -5,   7},
    {kRest, 5,     5,    7},
}};
constexpr SpawnPlaceTable kPlacesLevel1Night = {400, {
    {100,   -8,    -8,   0},
    {200,   8,     8,    0},
    {300,   -6,    -2,   7},
    {kRest, 2,     6,    7},
}};
constexpr SpawnPlaceTable kPlacesLevel2 = {600, {
    {100,   -8,    -8,   0},
    {200,   8,     8,    0},
    {300,   -5,    -5,   7},
    {400,   5,     5,    7},
    {500,   -4,    -4,   7},
    {kRest, 4,     4,    7},
}};
constexpr SpawnPlaceTable kPlacesLevel3 = {800, {
    {150,   -8,    -8,   0},
    {300,   8,     8,    0},
    {400,   -5,    -5,   7},
    {500,   5,     5,    7},
    {560,   -4,    -4,   7},
    {620,   4,     4,    7},
    {660,   -2.2f, -2.2f, 8},
    {kRest, 2.2f,  2.2f, 8},
}};

// Night changes the places only on levels 0 and 1. Level 3 and everything above share one table.
const SpawnPlaceTable& PlacesFor(int32_t level, bool night) {
  if (level <= 0) return night ? kPlacesLevel0Night : kPlacesLevel0Day;
  if (level == 1) return night ? kPlacesLevel1Night : kPlacesLevel1Day;
  if (level == 2) return kPlacesLevel2;
  return kPlacesLevel3;
}

Vec3 SpawnPlaceFor(int32_t level, bool night) {
  const SpawnPlaceTable& table = PlacesFor(level, night);
  const int32_t r = RandomInt(0, table.n);
  for (const SpawnPlace& place : table.places) {
    if (r > place.limit) continue;
    // A fixed place uses no second random number, so the number of draws per spawn depends on the
    // row.
    const float x = place.x0 == place.x1 ? place.x0 : RandomFloat(place.x0, place.x1);
    return Vec3{x, place.y, 0.0f};
  }
  return Vec3{};
}

// Lets a level run past the end of a shorter table: level 7 with 4 rows reads row 3.
int32_t ClampLevel(int32_t level, int32_t count) {
  if (level < 0) return 0;
  return level < count ? level : count - 1;
}

}  // namespace

// Asking for the set already running does nothing, so repeated requests do not restart it and
// frameTime keeps counting. A caller that needs a restart has to reset the frame itself.
void SetEnemyMove(Enemy* e, int32_t set) {
  if (set < 0 || set >= kEnemyMoveSets || set == e->move) return;
  e->move = set;
  e->frame = FrameOf(set, 0);
  e->frameIndex = 0;
  e->frameTime = 0;
}

// Stays within the current set and, unlike SetEnemyMove, restarts even when n is the frame already
// shown.
void SetEnemyFrame(Enemy* e, int32_t n) {
  if (n < 0 || n >= kMoveSetFrames) return;
  e->frame = FrameOf(e->move, n);
  e->frameIndex = n;
  e->frameTime = 0;
}

// The slot stays taken while the dying set plays; EnemiesUpdate calls RemoveEnemy when that set's
// frame runs out.
void KillEnemy(Enemy* e) {
  SetEnemyMove(e, EnemyDying);
  DisarmHitShape(&e->bodyShape);
}

void RemoveEnemy(Enemy* e) {
  // Kills are counted on removal, whereas HitEnemy pays the defeat points as soon as life runs
  // out.
  gameState.dayRecord.kills += 1;
  gameState.gameRecord.kills += 1;
  e->flags &= ~EnemyAlive;
  CloseEnemyCombo(*e);
}

void EnemiesInit() {
  Texture* texture = nullptr;
  {
    PacArchive archive("DATA/Image.pac");
    archive.Extract("\\2D\\*.*");
    texture = LoadTexture("DATA/IMAGE/2D/ENEMY01");
  }
  FreeTexture(enemySheet);
  enemySheet = texture;
  // Slots may still point to the sheet just freed, so the pool is emptied along with the change.
  ClearEnemies();
}

void EnemiesFree() {
  FreeTexture(enemySheet);
  enemySheet = nullptr;
  // Enemies only borrow the sheet; no slot may keep the freed pointer.
  for (Enemy& e : enemyPool) e.texture = nullptr;
}

void ClearEnemies() {
  for (Enemy& e : enemyPool) {
    std::memset(&e, 0, sizeof e);
    MatrixIdentity(&e.world);
  }
}

Enemy* SpawnEnemy(int32_t kind, const Vec3* position) {
  for (Enemy& e : enemyPool) {
    if (e.flags & EnemyAlive) continue;
    std::memset(&e, 0, sizeof e);
    // The zeroed move is 0, so this request is not taken for a repeat and sets the frame, which
    // EnemiesUpdate reads without a check.
    SetEnemyMove(&e, EnemyStand);
    MatrixIdentity(&e.world);
    e.world.m[3][0] = position->x;
    e.world.m[3][1] = position->y;
    e.world.m[3][2] = position->z;
    e.flags = EnemyAlive;
    e.kind = kind;
    e.texture = enemySheet;
    e.life = kStartLife;
    e.fade = 1.0f;
    e.position = *position;
    HitShape body{};
    body.flags = HitShapeSphere | HitShapeKindBody;
    body.matrixA = &e.world;
    body.pointA = Vec3{0.0f, 1.0f, 0.0f};
    body.radius = 0.5f;
    ArmHitShape(&e.bodyShape, &body);
    return &e;
  }
  return nullptr;
}

// A normal game uses the day itself and leaves the limit to ClampLevel. Endless games start at
// level 3; day 10, for example, gives 5.
int32_t SpawnLevel() {
  if (!(RunFlags & RunEndless)) return gameState.day;
  const int32_t day = gameState.day;
  if (day <= 3) return 3;
  if (day <= 8) return 4;
  if (day <= 13) return 5;
  if (day <= 18) return 6;
  if (day <= 28) return 7;
  if (day <= 48) return 8;
  return 9;
}

int32_t SpawnType() {
  if (RunFlags & RunEndless) return gameState.day < 49 ? 3 : 4;
  return EffectiveDifficulty();  // 2 or 3 as the menu offers; other stored codes play as the game plays them
}

// For type 4 this is the only difference from type 3: 60 instead of 50 from level 3 on. Both use
// the same intervals.
int32_t SpawnCap(int32_t level, int32_t type) {
  const SpawnCapRow& row = kSpawnCaps[ClampLevel(level, 4)];
  if (type == 2) return row.type2;
  return type == 3 ? row.type3 : row.type4;
}

int32_t SpawnInterval(int32_t level, int32_t type, int32_t liveEnemies, bool night) {
  const SpawnIntervalRow& row =
      type == 2 ? kType2Intervals[ClampLevel(level, 4)] : kType3Intervals[ClampLevel(level, 10)];
  // The fuller the field, the closer the interval comes to its base: the share
  // 1 - live * k (k = 1/40 at night, 1/20 by day) counted in whole fortieths or
  // twentieths, since 0.05 and 0.025 in float would land a frame long at e.g.
  // 12 enemies (35 * 0.4 truncating to 13).
  const int32_t steps = night ? 40 : 20;
  const int32_t share = liveEnemies < steps ? steps - (liveEnemies > 0 ? liveEnemies : 0) : 0;
  const int32_t base = night ? row.nightBase : row.dayBase;
  const int32_t factor = night ? row.nightFactor : row.dayFactor;
  // Multiplying first keeps the fraction that share / steps would lose. Type 3, level 0, night, 10
  // alive: share 30, 80 * 30 / 40 = 60, interval 30.
  return base - factor * share / steps;
}

void SpawnTick() {
  if (gameState.spawnCountdown <= 0) {
    const int32_t level = SpawnLevel();
    const int32_t type = SpawnType();
    const bool night = (gameState.flags & GameFlagNight) != 0;
    // Restarted even when the field is full, so a spawn refused by the cap waits a whole interval.
    // The decrement below runs in the same call, so an interval of 30 means every 30th call.
    gameState.spawnCountdown = SpawnInterval(level, type, gameState.liveEnemies, night);
    if (gameState.liveEnemies < SpawnCap(level, type)) {
      const Vec3 place = SpawnPlaceFor(level, night);
      SpawnEnemy(0, &place);
    }
  }
  gameState.spawnCountdown -= 1;
}

void EnemiesUpdate() {
  int32_t onScreen = 0;
  int32_t flying = 0;
  for (Enemy& e : enemyPool) {
    if (!(e.flags & EnemyAlive)) continue;

    // 1. Frame advance.
    if (e.frame->dur >= 0 && e.frameTime > e.frame->dur) {
      // kEnemyRemoved and kNextFrame are tested before the sign, since other negative values name
      // a set: -15 starts set 15.
      const int32_t next = e.frame->next;
      if (next == kEnemyRemoved) {
        RemoveEnemy(&e);
        continue;
      }
      if (next == kNextFrame) SetEnemyFrame(&e, e.frameIndex + 1);
      else if (next >= 0) SetEnemyFrame(&e, next);
      else SetEnemyMove(&e, -next);
      // Matters when the request above was ignored, as for the set already running: the frame then
      // starts over.
      e.frameTime = 0;
    }

    // 2. Back on its feet, knocked flat or dying: its combo is paid.
    if ((e.frame->flags & EnemyWalks) || e.move == EnemyDying || e.move == EnemyKnockedFlat) CloseEnemyCombo(e);

    // 3. Once time is up and at most one enemy shows, stragglers are brought to
    // the screen's edge so that the day can end.
    if ((gameState.flags & GameFlagTimeUp) && gameState.onScreenEnemies <= 1) {
      bool gathered = false;
      if (e.position.x > kGatherX) {
        e.position.x = kGatherX;
        gathered = true;
      } else if (e.position.x < -kGatherX) {
        e.position.x = -kGatherX;
        gathered = true;
      }
      if (gathered) {
        onScreen += 1;
        // Raising the shared count at once closes the gate within this pass: starting from 0, two
        // stragglers are moved and the third finds 2.
        gameState.onScreenEnemies += 1;
        if (e.move == EnemyStand || e.move == EnemyFlinch || e.move == EnemyKnockedFlat) SetEnemyMove(&e, EnemyWalk);
      }
    }

    // 4. Face the centre.
    if (e.frame->flags & EnemyFacesCentre) SetFacing(e, e.position.x < 0.0f);

    // 5. Displacement and the vertical impulse.
    {
      const EnemyFrame* f = e.frame;
      if (!((f->flags & EnemyDisplaceOnce) && e.frameTime != 0)) {
        // vx runs along the facing, so the negative values of the reaction sets push an enemy
        // backwards, away from the side it faces.
        e.position.x += FacesRight(e) ? f->vx : -f->vx;
        e.position.y += f->dy;
        e.position.z += f->dz;
      }
      if (e.frameTime == 0) {
        if (f->flags & EnemySetsSpeed) e.velocityY = f->vy;
        else e.velocityY += f->vy;
      }
    }

    // 6. Within reach of the flower: eat.
    if ((e.frame->flags & EnemyWalks) && e.position.x >= -kEatRange && e.position.x <= kEatRange) {
      SetEnemyMove(&e, EnemyEat);
    }

    // 7. Rotation.
    if (e.frame->flags & EnemySetsRotation) e.rotation = e.frame->rot;
    else e.rotation += e.frame->rot;

    // 8. The enemy's own attack.
    UpdateOwnAttack(e);

    // 9. Effect and sound of the frame's first update.
    if (e.frameTime == 0) {
      StartEnemyEffect(e.frame->eff, &e.position);
      if (e.frame->snd >= 0) PlaySoundEffectAt(e.frame->snd, &e.position, 0);
    }

    // 10. Ground.
    const int32_t flags = e.frame->flags;
    // Uses the frame as it stands after the set changes above; the later steps keep these same
    // flags even if step 15 picks another set.
    e.groundY = FloorUnder(e, flags);

    // 11. Gravity.
    e.position.y += e.velocityY;
    e.velocityY -= kGravity;
    if (e.position.y <= e.groundY) {
      e.position.y = e.groundY;
      // Zero speed marks an enemy at rest on the ground. One still above it keeps at least one
      // step of gravity, which step 15 reads as falling.
      e.velocityY = 0.0f;
    }

    // 12. Fading out.
    if (flags & EnemyFadesOut) StepFloat(&e.fade, 0.0f, 1.0f, -(1.0f / 30.0f), 0);

    // 13. Eating the flower: the heroine's invincible mode spares the flower,
    // but the bomber gauge fills either way.
    if (e.move == EnemyEat) {
      if (!(player.flags & PlayerInvincible)) gameState.flowerLife -= FlowerBite();
      AddBomberGauge(0.25f);
    }

    // 14. Bookkeeping.
    e.world.m[3][0] = e.position.x;
    e.world.m[3][1] = e.position.y;
    e.world.m[3][2] = e.position.z;
    // Stored before step 15, so a landing or fall chosen there still shows as a change in the next
    // update and ends an attack carried in flight.
    e.previousMove = e.move;
    if (flags & EnemyAnchors) e.flags |= EnemyAnchored;
    else e.flags &= ~EnemyAnchored;
    // Walking again ends its part in a chain: a later hit of its own would no longer carry the old
    // stamp.
    if (flags & EnemyWalks) e.launchStamp = 0;
    if (flags & EnemyFlies) flying += 1;
    int32_t screen[2];
    WorldToScreen(screen, &e.position);
    if (screen[0] >= kScreenLeft && screen[0] <= kScreenRight) onScreen += 1;
    // Has to precede step 15: a set started there must begin the next update at 0, or its impulse,
    // attack, effect and sound would be skipped.
    e.frameTime += 1;

    // 15. Landing and falling.
    if (!(flags & EnemyAirborne)) {
      // The eating frames lift the enemy off the ground by themselves, so the speed gained there
      // must not turn eating into a fall.
      if (e.velocityY != 0.0f && e.move != EnemyEat) SetEnemyMove(&e, EnemyFall);
    } else if (e.position.y <= e.groundY) {
      const int32_t landing = LandingSet(flags);
      // Death waits for the landing that would leave it lying flat; bounces are played out first,
      // even with no life left.
      if (landing == EnemyKnockedFlat && e.life <= 0) KillEnemy(&e);
      else SetEnemyMove(&e, landing);
    }
  }
  gameState.onScreenEnemies = onScreen;
  // A chain lasts only while some enemy is in a flying frame.
  if (flying == 0) gameState.chainCount = 0;
}

void EnemiesDraw() {
  // The spawner's cap and interval rest on this count, so they lag behind spawns and removals
  // until the next draw.
  gameState.liveEnemies = 0;
  for (const Enemy& e : enemyPool) {
    if (!(e.flags & EnemyAlive)) continue;
    gameState.liveEnemies += 1;
    const EnemyFrame* f = e.frame;
    const uint32_t quad = FacesRight(e) ? QuadMirrored : 0u;
    // FloorUnder lowered groundY for a knocked enemy; adding the depth back puts the shadow on the
    // floor line, -0.7 becoming 0.
    const float shadowY = e.groundY + ((f->flags & EnemyKnocked) ? kKnockedDepth : 0.0f);
    const int32_t alpha = static_cast<int32_t>(e.fade * 255.0f);
    const int32_t shadowAlpha = static_cast<int32_t>(e.fade * 128.0f);
    DrawCharacterQuad(quad, &e.position, shadowY, e.rotation, 2.0f, e.texture, f->u, f->v, 0.249f, 0.499f,
                      PackColor(255, 255, 255, alpha));
    DrawCharacterQuad(quad | QuadShadow, &e.position, shadowY, e.rotation, 2.0f, e.texture, f->u, f->v, 0.249f,
                      0.499f, PackColor(0, 0, 0, shadowAlpha));
  }
}

}  // namespace nimbrel
