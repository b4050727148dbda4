#include "player/player.h"

#include "player/player_moves.h"

namespace nimbrel {

Player player;

void PlayerInit() {}
void PlayerFree() {}
void PlayerUpdate() {}
void PlayerDraw() {}
void SetMove(int32_t) {}
void SetMoveFrame(int32_t) {}
void AddBomberGauge(float) {}
void DrawCharacterQuad(uint32_t, const Vec3*, float, float, float, const Texture*, float, float, float, float,
                       uint32_t) {}

}  // namespace nimbrel
