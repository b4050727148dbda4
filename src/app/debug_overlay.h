// The debug overlay drawn over every frame when the stored settings switch it on:
// the frame-rate line (FlagDebugOverlay) and the hit shapes of the heroine and of
// every enemy in use (ShowHitShapes).
#pragma once

#include <cstdint>
#include <string>

namespace nimbrel {

// The frame-rate line: shown FPS and load figure, e.g. "FPS 60( 42.5%)".
std::string FormatFpsLine(int32_t fps, float load);

// Called by the frame draw after the scene's drawing and before presenting.
void DrawDebugOverlay();

}  // namespace nimbrel
