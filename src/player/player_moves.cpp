#include "player/player_moves.h"

namespace nimbrel {

const std::array<MoveFrame, kPlayerMoveSets * kMoveSetFrames> PlayerMoves{};
const std::array<AttackDef, kPlayerAttackCount> PlayerAttacks{};

int32_t MoveSetLength(int32_t) { return 0; }
void StartPlayerEffect(int32_t) {}

}  // namespace nimbrel
