/*
 * Reads the global game state, the player and the run flags without changing them, and gives them
 * out in two forms: JSON text for the dump and a series of values fed to a hasher. The JSON is
 * grown in a string by the Field overloads, which lean on the opening brace already being there.
 * The two forms differ in scope: the JSON shows a chosen summary, while the hash takes in far more
 * of the state, including both score records and the whole HUD.
 */
#include "game/game_state_json.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "app/headless_state.h"
#include "game/game.h"
#include "game/hud.h"
#include "player/player.h"

namespace nimbrel {

namespace {

// JSON has no spelling for NaN or infinity, so those become null. Nine significant digits are
// enough to read the same float back.
std::string JsonFloat(float v) {
  if (!std::isfinite(v)) return "null";
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", static_cast<double>(v));
  return text;
}

std::string JsonBool(bool b) { return b ? "true" : "false"; }

// Appends "name":value, with a separator before every field but the first.
void Field(std::string& out, const char* name, const std::string& value) {
  // A size of 1 means only the opening brace is there. The value goes in raw, so text must arrive
  // already quoted.
  if (out.size() > 1) out += ", ";
  out += '"';
  out += name;
  out += "\":";
  out += value;
}

void Field(std::string& out, const char* name, int32_t value) { Field(out, name, std::to_string(value)); }

}  // namespace

std::string GamePhaseName(int32_t phase) {
  // Indexed by GamePhase value, so the order must follow the enum.
  static const char* const kNames[] = {"Opening", "DayIntro", "Battle", "DayResults",
                                       "AllClear", "GameOver", "EndlessFinale"};
  if (phase >= 0 && phase < static_cast<int32_t>(sizeof kNames / sizeof kNames[0])) return kNames[phase];
  return std::to_string(phase);
}

std::string GameStateJson() {
  const GameState& g = gameState;
  const ScoreRecord& r = g.gameRecord;
  std::string p = "{";
  Field(p, "x", JsonFloat(player.position.x));
  Field(p, "y", JsonFloat(player.position.y));
  Field(p, "move", player.move);
  Field(p, "bomberGauge", JsonFloat(player.bomberGauge));
  Field(p, "invincible", JsonBool((player.flags & PlayerInvincible) != 0));
  p += "}";
  std::string out = "{";
  std::string phase = "\"";
  phase += GamePhaseName(g.phase);
  phase += '"';
  Field(out, "phase", phase);
  Field(out, "phaseTimer", g.phaseTimer);
  Field(out, "day", g.day);
  Field(out, "endless", JsonBool((RunFlags & RunEndless) != 0));
  Field(out, "flowerLife", g.flowerLife);
  Field(out, "flowerLifeMax", g.flowerLifeMax);
  Field(out, "liveEnemies", g.liveEnemies);
  Field(out, "score", r.score);
  Field(out, "kills", r.kills);
  Field(out, "maxCombo", r.maxCombo);
  Field(out, "maxChain", r.maxChain);
  Field(out, "playFrames", r.playFrames);
  Field(out, "player", p);
  out += "}";
  return out;
}

// Hashed field by field: a field added to GameState stops the build here until
// it is hashed too (the size of 64-bit builds).
#if UINTPTR_MAX == 0xFFFFFFFFFFFFFFFFu
static_assert(sizeof(GameState) == 160, "a new field of GameState: hash it in HashGameRecords");
#endif

void HashGameRecords(StateHasher& h) {
  const GameState& g = gameState;
  h.Add(g.flags);
  // Whether a track plays depends on the sound device, not on the game: not hashed.
  h.Add(g.dayRecord);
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

}  // namespace nimbrel
