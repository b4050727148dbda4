#include "player/player_moves.h"

namespace nimbrel {

void StartPlayerEffect(int32_t) {}

}  // namespace nimbrel
