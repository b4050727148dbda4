// Textures and the screen-space quad operations all 2D drawing goes through,
// in 640x480 back-buffer pixels.
#pragma once

#include <cstdint>
#include <string>

#include "platform/gfx.h"

namespace nimbrel {

struct Texture {
  uint32_t colorKeyed = 0;     // always 0 for the images of this program
  gfx::TextureId texture = 0;
  uint32_t width = 0;          // top level, after rounding up to powers of two
  uint32_t height = 0;
};

// The low four bits of a mode argument; higher bits are ignored (callers pass 16
// for plain alpha blending).
enum BlendMode : int32_t {
  BlendAlpha = 0,     // SrcAlpha, InvSrcAlpha
  BlendAdd = 1,       // SrcAlpha, One
  BlendDarken = 2,    // Zero, InvSrcColor
  BlendDodge = 4,     // DestColor, InvDestColor
  BlendInvert = 6,    // InvDestColor, Zero (rectangles only)
};

// Base path without extension; probes ".TGS", ".DDS", ".PNG", ".BMP" in that
// order and decodes the first that opens by its content. Sides that are not
// powers of two are scaled up to the next powers of two with point sampling.
// nullptr when nothing is found or the image is corrupt.
Texture* LoadTexture(const std::string& basePath, int colorKey = 0);
// One image file named in full (as a model's material names it), decoded and
// made a texture the way LoadTexture makes them. nullptr when it is missing or
// corrupt.
Texture* LoadTextureFile(const std::string& path, int colorKey = 0);
Texture* CreateRenderTexture(int width, int height);
void FreeTexture(Texture* texture);  // nullptr does nothing

void DrawSpriteBlend(int x, int y, int w, int h, const Texture* texture, int sx, int sy, int sw, int sh,
                     int32_t mode, uint32_t color);
void DrawSpriteRotated(int x, int y, int w, int h, const Texture* texture, int sx, int sy, int sw, int sh,
                       int32_t anchor, float scaleX, float scaleY, float angle, int32_t mode, uint32_t color);
void DrawRect(int x, int y, int w, int h, int32_t mode, uint32_t color);

void CopyBackBufferToTexture(int sx, int sy, int sw, int sh, Texture* texture, int dx, int dy);
void ClearScreenTexture(int w, int h, Texture* texture);

// The current-texture cache: stage 0 is bound only when the texture differs from
// the one last bound. Every textured draw of the renderer goes through these.
void BindTexture(const Texture* texture);  // nullptr unbinds
void BindTextureId(gfx::TextureId id);
void ResetTextureCache();                  // forgets the cached binding
gfx::TextureId CurrentTexture();

// Sets the blend factors of a mode; modes without a row keep the previous ones.
// `allowInvert` admits mode 6, which only rectangles use.
void SetBlendMode(int32_t mode, bool allowInvert);

// The 1024x512 copy of the frame that screen effects sample (title and game own it).
extern Texture* ScreenTexture;

// The common image, loaded at start-up and freed at quit.
extern Texture* commonImage;
void LoadCommonImage();
void FreeCommonImage();

// The 2D effect images: 12 slots, 0-6 used, loaded at game init, freed at teardown.
constexpr int kEffectImageSlots = 12;
// Slot 6: the English words of the pictures that carry Japanese ones (the
// game-over letters, the HUD's "day"), drawn instead of them in English.
constexpr int kEnglishWordsImage = 6;
extern Texture* effectImages[kEffectImageSlots];
void LoadEffectImages();
void FreeEffectImages();

}  // namespace nimbrel
