#include "bot.h"

#include <cmath>
#include <cstdlib>

#include "app/shell.h"
#include "enemy/enemy.h"
#include "files/settings.h"
#include "game/game.h"
#include "input/input.h"
#include "player/player.h"
#include "title/title.h"

namespace nimbrel {

namespace {

// Main menu items.
constexpr int32_t kItemStart = 0;
constexpr int32_t kItemEndless = 1;
constexpr int32_t kItemQuit = 5;

// A person takes a moment between menu presses.
constexpr int32_t kMenuPause = 6;

// Invincible mode can be switched in the pause once an endless game reached day 99.
constexpr int32_t kInvincibleUnlockDay = 98;

// Distances in stage units.
constexpr float kReach = 1.0f;        // close enough to strike
constexpr float kHighAbove = 1.5f;    // an enemy this far above needs a jump
constexpr float kCrowdRadius = 3.0f;  // enemies this close count for the bomber

// The start-day choice offers day 1 and the multiples of five; this is the
// value it stores for a wanted day.
int32_t StartDayIndex(int32_t day) { return day / 5 == 0 ? 0 : (day / 5) * 5 - 1; }

}  // namespace

Bot::Bot(const BotOptions& options) : options_(options), random_(options.seed * 2654435761u + 0x9e3779b9u) {
  if (random_ == 0) random_ = 1;
}

uint32_t Bot::Next() {
  random_ ^= random_ << 13;
  random_ ^= random_ >> 17;
  random_ ^= random_ << 5;
  return random_;
}

void Bot::Hold(int virtualKey) {
  if (virtualKey >= 0 && virtualKey < 256) down_[virtualKey] = true;
}

bool Bot::Tap(int virtualKey) {
  if (virtualKey < 0 || virtualKey >= 256 || wasDown_[virtualKey]) return false;
  down_[virtualKey] = true;
  return true;
}

bool Bot::TapSlot(int slot) { return slot >= 0 && slot < InputSlotCount && Tap(KeyTable[slot]); }

bool Bot::TapAction(int action) { return TapSlot(settings.buttonMap[action]); }

void Bot::Think() {
  wasDown_ = down_;
  down_.fill(false);
  if (lastScene_ == SceneGame && SceneCode != SceneGame) ++gamesPlayed_;
  if (SceneCode != lastScene_) {
    wait_ = kMenuPause;
    invincibleStep_ = 0;
  }
  lastScene_ = SceneCode;
  if (SceneCode == SceneTitle) ThinkTitle();
  if (SceneCode == SceneGame) ThinkGame();
}

void Bot::ThinkTitle() {
  const MenuState& m = menuState;
  if ((m.flags & MenuLeaving) || !(m.flags & MenuInputEnabled)) return;
  if (wait_ > 0) {
    --wait_;
    return;
  }
  bool pressed = false;
  switch (m.currentScreen) {
    case ScreenSplash:
    case ScreenTitle:
      pressed = TapAction(ActionDecide);
      break;
    case ScreenMainMenu: {
      int32_t target = kItemStart;
      if (options_.games > 0 && gamesPlayed_ >= options_.games) {
        target = kItemQuit;
      } else if (options_.mode == BotMode::Endless || options_.mode == BotMode::IdleEndless) {
        target = kItemEndless;
      }
      if (m.cursor < target) {
        pressed = TapSlot(SlotDown);
      } else if (m.cursor > target) {
        pressed = TapSlot(SlotUp);
      } else {
        pressed = TapAction(ActionDecide);
        lastValueA_ = -1;
        dayStuck_ = false;
      }
      break;
    }
    case ScreenStartDay: {
      int32_t target = StartDayIndex(options_.startDay);
      if (lastValueA_ == m.valueA) dayStuck_ = true;  // the last step changed nothing
      if (m.valueA == target || dayStuck_) {
        pressed = TapAction(ActionDecide);
      } else {
        lastValueA_ = m.valueA;
        pressed = TapSlot(m.valueA < target ? SlotUp : SlotDown);
      }
      break;
    }
    default:
      // The ranking after a game, or a settings screen: back to the main menu.
      pressed = TapAction(ActionCancel);
      break;
  }
  if (pressed) wait_ = kMenuPause;
}

void Bot::ThinkGame() {
  if (options_.mode == BotMode::Idle || options_.mode == BotMode::IdleEndless) return;
  const GameState& g = gameState;
  if (g.flags & GameFlagLeaveRequested) return;
  bool paused = (g.flags & GameFlagPaused) != 0;
  bool unlocked = settings.maxEndlessDay >= kInvincibleUnlockDay;
  switch (g.phase) {
    case PhaseOpening:
      if (g.phaseTimer >= 30) TapAction(ActionDemoSkip);
      return;
    case PhaseBattle:
      if (options_.invincible && unlocked && invincibleStep_ < 2) {
        // Into the pause, switch the mode on, out again.
        if (!paused) {
          if (invincibleStep_ == 0 && TapAction(ActionPause)) invincibleStep_ = 1;
        } else if (!(player.flags & PlayerInvincible)) {
          TapAction(ActionJump);
        } else if (TapAction(ActionPause)) {
          invincibleStep_ = 2;
        }
        return;
      }
      if (!paused) Fight();
      return;
    case PhaseDayResults:
      if (g.phaseTimer > 150) TapAction(ActionDecide);
      return;
    case PhaseAllClear:
      if (g.phaseTimer > 300) TapAction(ActionDecide);
      return;
    case PhaseEndlessFinale:
      if (g.phaseTimer > 120) TapAction(ActionDecide);
      return;
    default:
      return;
  }
}

void Bot::Fight() {
  if (player.flags & PlayerControlLocked) return;
  const Vec3& me = player.position;
  const Enemy* target = nullptr;
  int crowd = 0;
  for (const Enemy& e : enemyPool) {
    if (!(e.flags & EnemyAlive) || (e.flags & EnemyDefeated)) continue;
    if (std::fabs(e.position.x - me.x) < kCrowdRadius) ++crowd;
    if (!target || std::fabs(e.position.x) < std::fabs(target->position.x)) target = &e;
  }
  if (attackCooldown_ > 0) --attackCooldown_;
  int left = KeyTable[SlotLeft], right = KeyTable[SlotRight];
  if (!target) {
    // Nothing to fight: back to the flower.
    if (me.x > 1.0f) Hold(left);
    if (me.x < -1.0f) Hold(right);
    return;
  }
  if (player.bomberGauge >= 100.0f &&
      (crowd >= 3 || (crowd >= 1 && gameState.flowerLife * 3 < gameState.flowerLifeMax))) {
    TapAction(ActionBomber);
    return;
  }
  float dx = target->position.x - me.x;
  int toward = dx < 0 ? left : right;
  bool facingRight = (player.flags & PlayerFacingRight) != 0;
  if (std::fabs(dx) > kReach) {
    Hold(toward);
    return;
  }
  if ((dx < 0) == facingRight) {
    Hold(toward);  // turn to face it first
    return;
  }
  if (attackCooldown_ > 0) return;
  if (target->position.y - me.y > kHighAbove) {
    TapAction(ActionJump);
    attackCooldown_ = 4;  // strike in the air next
    return;
  }
  if (modifier_ == 4) {
    // Now and then a jump, and the next strike in the air.
    if (TapAction(ActionJump)) {
      attackCooldown_ = 4;
      modifier_ = 0;
    }
    return;
  }
  switch (modifier_) {
    case 1: Hold(toward); break;
    case 2: Hold(KeyTable[SlotUp]); break;
    case 3: Hold(KeyTable[SlotDown]); break;
    default: break;
  }
  if (!TapAction(ActionAttack)) return;
  attackCooldown_ = 6 + static_cast<int32_t>(Next() % 8);
  uint32_t r = Next() % 20;
  modifier_ = r < 2 ? 4 : r < 10 ? 0 : r < 15 ? 1 : r < 18 ? 2 : 3;
}

}  // namespace nimbrel
