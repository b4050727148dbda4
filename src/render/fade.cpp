/*
 * Runs the screen fade held in screenFade. StartScreenFade sets colour, alpha range and step,
 * UpdateScreenFade moves the alpha once per call, and DrawScreenFade draws the result without
 * changing it. ResetScreenFade has to come first for snapshot fades, as it creates the texture
 * they copy into.
 */
#include "render/fade.h"

#include "platform/gfx.h"

namespace nimbrel {

ScreenFade screenFade;

void ResetScreenFade() {
  // The texture is freed before the assignment below overwrites the only pointer to it here.
  FreeScreenFade();
  screenFade = ScreenFade{};
  screenFade.snapshotTexture = CreateRenderTexture(1024, 512);
}

void FreeScreenFade() {
  FreeTexture(screenFade.snapshotTexture);
  screenFade.snapshotTexture = nullptr;
}

void StartScreenFade(uint32_t flags, int red, int green, int blue, float startAlpha, float targetAlpha,
                     int32_t frames, int32_t delay) {
  if (flags & FadeSnapshot) {
    // The back buffer still holds the last drawn frame.
    if (screenFade.snapshotTexture) {
      CopyBackBufferToTexture(0, 0, gfx::kBackBufferWidth, gfx::kBackBufferHeight, screenFade.snapshotTexture, 0, 0);
    } else {
      // Without a texture the fade falls back to a plain veil of the same colour.
      flags &= ~static_cast<uint32_t>(FadeSnapshot);
    }
  }
  screenFade.flags = flags;
  screenFade.red = static_cast<uint8_t>(red);
  screenFade.green = static_cast<uint8_t>(green);
  screenFade.blue = static_cast<uint8_t>(blue);
  screenFade.currentAlpha = startAlpha;
  screenFade.targetAlpha = targetAlpha;
  screenFade.delay = delay;
  // A fade over no frames jumps to its target on the first moving update (dividing
  // by zero would leave the alpha undefined when start and target are equal).
  screenFade.step = frames > 0 ? (targetAlpha - startAlpha) / static_cast<float>(frames) : targetAlpha - startAlpha;
}

void UpdateScreenFade() {
  ScreenFade& f = screenFade;
  // A delay of 3 waits for two updates and moves on the third; 0 and 1 both move on the first.
  f.delay -= 1;
  if (f.delay > 0) return;
  f.delay = 0;
  f.currentAlpha += f.step;
  if (f.currentAlpha < 0.0f) f.currentAlpha = 0.0f;
  if (f.currentAlpha > 255.0f) f.currentAlpha = 255.0f;
  // Stops at the target whichever way the alpha moves, so rounding in the step cannot carry it
  // past.
  if (f.step > 0.0f && f.currentAlpha > f.targetAlpha) f.currentAlpha = f.targetAlpha;
  if (f.step < 0.0f && f.currentAlpha < f.targetAlpha) f.currentAlpha = f.targetAlpha;
}

void DrawScreenFade(int layer) {
  const ScreenFade& f = screenFade;
  const bool lower = (f.flags & FadeLowerLayer) != 0;
  // Each fade belongs to one layer, so calling this for both layers in a frame draws it once.
  if ((layer == 0) != lower) return;
  if (!(f.currentAlpha > 0.0f)) return;
  const uint32_t color = static_cast<uint32_t>(static_cast<int32_t>(f.currentAlpha)) << 24 |
                         static_cast<uint32_t>(f.red) << 16 | static_cast<uint32_t>(f.green) << 8 | f.blue;
  if (f.flags & FadeSnapshot) {
    DrawSpriteBlend(0, 0, gfx::kBackBufferWidth, gfx::kBackBufferHeight, f.snapshotTexture, 0, 0,
                    gfx::kBackBufferWidth, gfx::kBackBufferHeight, 16, color);
  } else {
    DrawRect(0, 0, gfx::kBackBufferWidth, gfx::kBackBufferHeight, 0, color);
  }
}

}  // namespace nimbrel
