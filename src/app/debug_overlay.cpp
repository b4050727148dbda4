/*
 * Draws the frame-rate text and the hit-shape outlines, each behind its own settings bit. Nothing
 * on the device is touched when both are off or there is no device.
 */
#include "app/debug_overlay.h"

#include <cstdio>

#include "app/shell.h"
#include "enemy/enemy.h"
#include "files/settings.h"
#include "player/player.h"
#include "render/device.h"
#include "render/hit_shape.h"

namespace nimbrel {

std::string FormatFpsLine(int32_t fps, float load) {
  char line[64];
  // Fixed minimum widths keep the figures from shifting: 5 and 7.5 give "FPS 05(  7.5%)".
  std::snprintf(line, sizeof line, "FPS %02d(%5.1f%%)", static_cast<int>(fps), static_cast<double>(load));
  return line;
}

void DrawDebugOverlay() {
  const bool fpsLine = (settings.configFlags & FlagDebugOverlay) != 0;
  const bool shapes = (settings.debugFlags & ShowHitShapes) != 0;
  if (!fpsLine && !shapes) return;
  gfx::Device* device = GetDevice();
  if (device == nullptr) return;
  // Without the depth test the scene can't hide the overlay; it is switched on again at the end,
  // whatever it was before.
  device->SetRenderState(gfx::RenderState::ZEnable, 0);
  if (fpsLine) {
    const std::string line = FormatFpsLine(frameStats.shownFps, frameStats.loadFigure);
    DrawDebugText(line.c_str(), 11, 11, 200, 16, 0xFF000000);  // shadow
    DrawDebugText(line.c_str(), 10, 10, 200, 16, 0xFF00FF00);
  }
  if (shapes) {
    DrawHitShape(&player.attackShape);
    DrawHitShape(&player.bodyShape);
    for (const Enemy& enemy : enemyPool) {
      if ((enemy.flags & EnemyAlive) == 0) continue;  // a free slot
      DrawHitShape(&enemy.bodyShape);
      DrawHitShape(&enemy.attackShape);
    }
  }
  device->SetRenderState(gfx::RenderState::ZEnable, 1);
}

}  // namespace nimbrel
