// The one full-screen fade: a coloured veil, or a frozen copy of the last frame
// tinted by a colour, whose alpha moves linearly after an optional delay.
#pragma once

#include <cstdint>

#include "render/texture.h"

namespace nimbrel {

enum ScreenFadeFlags : uint32_t {
  FadeLowerLayer = 1,  // drawn at layer 0 (under the interface) instead of layer 1
  FadeSnapshot = 2,    // the frozen frame instead of a plain veil
};

struct ScreenFade {
  uint32_t flags = 0;
  uint8_t red = 0, green = 0, blue = 0;
  float currentAlpha = 0.0f;
  float targetAlpha = 0.0f;
  float step = 0.0f;
  int32_t delay = 0;
  Texture* snapshotTexture = nullptr;
};
extern ScreenFade screenFade;

// Zeroes the fade and creates its 1024x512 snapshot texture (device creation).
void ResetScreenFade();
void FreeScreenFade();

void StartScreenFade(uint32_t flags, int red, int green, int blue, float startAlpha, float targetAlpha,
                     int32_t frames, int32_t delay);
void UpdateScreenFade();
void DrawScreenFade(int layer);

}  // namespace nimbrel
