// The "game" section of the headless tool's state dump and the game's records
// in its digest.
#pragma once

#include <cstdint>
#include <string>

namespace nimbrel {

class StateHasher;

// {"phase":"...", "phaseTimer":N, "day":N, "endless":B, "flowerLife":N, "flowerLifeMax":N,
//  "liveEnemies":N, "score":N, "kills":N, "maxCombo":N, "maxChain":N, "playFrames":N,
//  "player":{"x":F, "y":F, "move":N, "bomberGauge":F, "invincible":B}}
std::string GameStateJson();

// The game state (whether music plays, not the stream's address), the run flags and the HUD.
void HashGameRecords(StateHasher& h);

// "Opening" ... "EndlessFinale", or the number of an unknown phase.
std::string GamePhaseName(int32_t phase);

}  // namespace nimbrel
