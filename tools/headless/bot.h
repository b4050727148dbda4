// The headless tool's built-in player. It looks at what a player sees (the menu
// screen and cursor, the phase, the heroine, the enemies' positions, the gauges)
// and holds keys as a person at the keyboard would: through the splash, title and
// menu into a game, walking to the enemy nearest the flower, striking, jumping,
// firing the bomber when the gauge is full, confirming the report screens.
// Its own choices come from its own random sequence, so it never draws from the
// game's generator and the same seed gives the same game.
#pragma once

#include <array>
#include <cstdint>

namespace nimbrel {

enum class BotMode {
  Normal,   // plays a normal game
  Endless,  // plays an endless game from startDay
  Idle,     // starts a normal game and then touches nothing
  IdleEndless,  // starts an endless game from startDay and then touches nothing
};

struct BotOptions {
  BotMode mode = BotMode::Normal;
  int32_t startDay = 1;     // endless: the day (1-based) to pick in the start-day choice
  bool invincible = false;  // switch invincible mode on in the pause once it is unlocked
  int32_t games = 1;        // games before quitting from the main menu; 0 plays on for ever
  uint32_t seed = 1;
};

class Bot {
 public:
  explicit Bot(const BotOptions& options);

  // Decides the keys held during the coming logic frame from the state the last
  // frame left.
  void Think();
  bool KeyDown(int virtualKey) const { return virtualKey >= 0 && virtualKey < 256 && down_[virtualKey]; }

  int32_t gamesPlayed() const { return gamesPlayed_; }

 private:
  void ThinkTitle();
  void ThinkGame();
  void Fight();
  // Holds a key this frame.
  void Hold(int virtualKey);
  // A press needs the key up on the frame before: a key still down from the last
  // frame stays up now and goes down on a later try.
  bool Tap(int virtualKey);
  bool TapSlot(int slot);
  bool TapAction(int action);
  uint32_t Next();  // xorshift32

  BotOptions options_;
  std::array<bool, 256> down_{};
  std::array<bool, 256> wasDown_{};
  uint32_t random_;
  int32_t lastScene_ = -1;
  int32_t gamesPlayed_ = 0;
  int32_t wait_ = 0;            // frames before the next menu press
  int32_t lastValueA_ = -1;     // start-day choice: the value before the last step
  bool dayStuck_ = false;       // the start-day choice cannot come closer
  int32_t attackCooldown_ = 0;
  int32_t modifier_ = 0;        // the coming strike: 0 plain, 1 toward, 2 up, 3 down, 4 a jump instead
  int32_t invincibleStep_ = 0;  // 0 not yet, 1 in the pause switching, 2 done
};

}  // namespace nimbrel
