// The debug overlay drawn over every frame when the stored settings switch it on:
// the frame-rate line (FlagDebugOverlay) and the characters' hit shapes
// (ShowHitShapes).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "render/hit_shape.h"

namespace nimbrel {

// Where the overlay finds the characters' hit shapes. The player sets its two
// shapes when it starts; the enemy code sets the lister, which appends both
// shapes of every enemy in use, in pool order. Unset entries draw nothing.
struct DebugHitShapeSources {
  const HitShape* playerAttack = nullptr;
  const HitShape* playerBody = nullptr;
  void (*listEnemyShapes)(std::vector<const HitShape*>& out) = nullptr;
};
extern DebugHitShapeSources debugHitShapeSources;

// The frame-rate line: shown FPS and load figure, e.g. "FPS 60( 42.5%)".
std::string FormatFpsLine(int32_t fps, float load);

// Called by the frame draw after the scene's drawing and before presenting.
void DrawDebugOverlay();

}  // namespace nimbrel
