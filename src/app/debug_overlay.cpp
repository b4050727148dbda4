#include "app/debug_overlay.h"

#include <cstdio>

#include "app/shell.h"
#include "files/settings.h"
#include "render/device.h"

namespace nimbrel {

DebugHitShapeSources debugHitShapeSources;

std::string FormatFpsLine(int32_t fps, float load) {
  char line[64];
  std::snprintf(line, sizeof line, "FPS %02d(%5.1f%%)", static_cast<int>(fps), static_cast<double>(load));
  return line;
}

void DrawDebugOverlay() {
  const bool fpsLine = (settings.configFlags & FlagDebugOverlay) != 0;
  const bool shapes = (settings.debugFlags & ShowHitShapes) != 0;
  if (!fpsLine && !shapes) return;
  gfx::Device* device = GetDevice();
  if (device == nullptr) return;
  device->SetRenderState(gfx::RenderState::ZEnable, 0);
  if (fpsLine) {
    const std::string line = FormatFpsLine(frameStats.shownFps, frameStats.loadFigure);
    DrawDebugText(line.c_str(), 11, 11, 200, 16, 0xFF000000);  // shadow
    DrawDebugText(line.c_str(), 10, 10, 200, 16, 0xFF00FF00);
  }
  if (shapes) {
    DrawHitShape(debugHitShapeSources.playerAttack);
    DrawHitShape(debugHitShapeSources.playerBody);
    if (debugHitShapeSources.listEnemyShapes != nullptr) {
      static std::vector<const HitShape*> enemyShapes;  // kept to spare an allocation a frame
      enemyShapes.clear();
      debugHitShapeSources.listEnemyShapes(enemyShapes);
      for (const HitShape* shape : enemyShapes) DrawHitShape(shape);
    }
  }
  device->SetRenderState(gfx::RenderState::ZEnable, 1);
}

}  // namespace nimbrel
