/*
 * Turns picture files into device textures and draws them as flat quads, with blending, scaling
 * and rotation. A load goes from file name to decoded pixels, to power-of-two sides, to a
 * heap-allocated Texture that FreeTexture gives back. A sprite draw fills one shared set of four
 * vertices, may rotate them in place, then sets the states, binds and draws, so two sprite draws
 * must not overlap. Binding goes through a cached texture id, which has to agree with what the
 * device really has bound.
 */
#include "render/texture.h"

#include <cmath>
#include <iterator>
#include <vector>

#include "archive/pac_archive.h"
#include "fs/file_system.h"
#include "platform/image.h"
#include "render/device.h"

namespace nimbrel {

Texture* ScreenTexture = nullptr;
Texture* commonImage = nullptr;
Texture* effectImages[kEffectImageSlots] = {};

namespace {

using gfx::RenderState;

// The id last passed to BindTextureId, with 0 for no texture. It is only right while nobody else
// calls SetTexture on the device; after that, ResetTextureCache brings the two back in step.
gfx::TextureId currentTexture = 0;

// The four vertices every sprite fills: top-left, top-right, bottom-left,
// bottom-right, drawn as a two-triangle strip. z and reciprocal w never change.
gfx::Vertex2D spriteVertices[4] = {
    {0.0f, 0.0f, 0.0f, 1.0f, 0, 0.0f, 0.0f},
    {0.0f, 0.0f, 0.0f, 1.0f, 0, 0.0f, 0.0f},
    {0.0f, 0.0f, 0.0f, 1.0f, 0, 0.0f, 0.0f},
    {0.0f, 0.0f, 0.0f, 1.0f, 0, 0.0f, 0.0f},
};

// The position in this list is the slot in effectImages, so reordering it changes which picture a
// slot holds. kEffectImageSlots must not be smaller than the list, because the loading loop runs
// to the list's length.
constexpr const char* kEffectImageNames[] = {
    "DATA/IMAGE/2D/EFFECT01",
    "DATA/IMAGE/2D/EFFECT02",
    "DATA/IMAGE/2D/EFFECT03",
    "DATA/IMAGE/2D/EFFECT04",
    "DATA/IMAGE/2D/EFFECT05",
    "DATA/IMAGE/2D/INTERFACE01",
    "DATA/IMAGE/2D/WORDS_EN",
};

template <typename E>
uint32_t U(E e) {
  return static_cast<uint32_t>(e);
}

// Gives 1 for 0, 64 for 64 and 128 for 100. The value must not exceed 2^31, or p would wrap to 0
// and the loop would never end; sizes that come from a positive int stay below that.
uint32_t NextPowerOfTwo(uint32_t v) {
  uint32_t p = 1;
  while (p < v) p <<= 1;
  return p;
}

// Scales an image up to power-of-two sides with point sampling: each target texel
// takes the source texel under its centre.
std::vector<uint8_t> ScaleToPowerOfTwo(const DecodedImage& image, uint32_t w, uint32_t h) {
  std::vector<uint8_t> out(static_cast<size_t>(w) * h * 4);
  const uint32_t sw = static_cast<uint32_t>(image.width), sh = static_cast<uint32_t>(image.height);
  for (uint32_t y = 0; y < h; ++y) {
    // The centre of row y is (y + 0.5) * sh / h, doubled to stay in whole numbers and widened to
    // 64 bits against overflow. Going from 3 to 4 texels, targets 0, 1, 2, 3 take sources 0, 1, 1,
    // 2. The result is always below sh, so no clamp is needed.
    const uint32_t sy = static_cast<uint32_t>((static_cast<uint64_t>(y) * 2 + 1) * sh / (static_cast<uint64_t>(h) * 2));
    for (uint32_t x = 0; x < w; ++x) {
      const uint32_t sx =
          static_cast<uint32_t>((static_cast<uint64_t>(x) * 2 + 1) * sw / (static_cast<uint64_t>(w) * 2));
      const uint8_t* s = &image.rgba[(static_cast<size_t>(sy) * sw + sx) * 4];
      uint8_t* d = &out[(static_cast<size_t>(y) * w + x) * 4];
      d[0] = s[0];
      d[1] = s[1];
      d[2] = s[2];
      d[3] = s[3];
    }
  }
  return out;
}

// The source rectangle is in texels of the texture as created, and the texture's sides must not be
// 0 because they are divisors. Both edges move by half a texel, which keeps the span at sw texels:
// sx 0 and sw 32 on a 64 wide texture give u from 0.5/64 to 32.5/64.
void FillSprite(int x, int y, int w, int h, const Texture* t, int sx, int sy, int sw, int sh, uint32_t color) {
  const float left = static_cast<float>(x), top = static_cast<float>(y);
  const float right = static_cast<float>(x + w), bottom = static_cast<float>(y + h);
  const float width = static_cast<float>(t->width), height = static_cast<float>(t->height);
  const float uLeft = (static_cast<float>(sx) + 0.5f) / width;
  const float uRight = (static_cast<float>(sx + sw) + 0.5f) / width;
  const float vTop = (static_cast<float>(sy) + 0.5f) / height;
  const float vBottom = (static_cast<float>(sy + sh) + 0.5f) / height;
  const float xs[4] = {left, right, left, right};
  const float ys[4] = {top, top, bottom, bottom};
  const float us[4] = {uLeft, uRight, uLeft, uRight};
  const float vs[4] = {vTop, vTop, vBottom, vBottom};
  for (int i = 0; i < 4; ++i) {
    spriteVertices[i].x = xs[i];
    spriteVertices[i].y = ys[i];
    spriteVertices[i].color = color;
    spriteVertices[i].u = us[i];
    spriteVertices[i].v = vs[i];
  }
}

// Draws whatever spriteVertices holds. Afterwards fog and depth testing are switched on and
// blending off as fixed values, not as the caller had them.
void DrawSpriteQuad(const Texture* t, int32_t mode) {
  gfx::Device* d = GetDevice();
  d->SetRenderState(RenderState::AlphaBlendEnable, 1);
  SetBlendMode(mode, false);
  d->SetRenderState(RenderState::ZEnable, 0);
  d->SetRenderState(RenderState::FogEnable, 0);
  BindTexture(t);
  d->DrawPrimitive2D(gfx::Primitive::TriangleStrip, 2, spriteVertices);
  d->SetRenderState(RenderState::FogEnable, 1);
  d->SetRenderState(RenderState::ZEnable, 1);
  d->SetRenderState(RenderState::AlphaBlendEnable, 0);
}

}  // namespace

// Takes a path without its ending and settles on the first suffix that exists. If that file then
// fails to load, the later suffixes are not tried.
Texture* LoadTexture(const std::string& basePath, int colorKey) {
  gfx::Device* d = GetDevice();
  if (!d) return nullptr;
  static const char* const kSuffixes[] = {".TGS", ".DDS", ".PNG", ".BMP"};
  std::string file;
  for (const char* suffix : kSuffixes) {
    if (FileExists(basePath + suffix)) {
      file = basePath + suffix;
      break;
    }
  }
  if (file.empty()) return nullptr;
  return LoadTextureFile(file, colorKey);
}

// Returns null on any failure, but only a file that was read and could not be decoded is reported.
// The caller owns the result.
Texture* LoadTextureFile(const std::string& path, int colorKey) {
  gfx::Device* d = GetDevice();
  if (!d) return nullptr;
  std::vector<uint8_t> bytes;
  DecodedImage image;
  if (!ReadWholeFile(path, bytes)) return nullptr;
  if (!DecodeImage(bytes.data(), bytes.size(), image)) {
    ReportRefusedFile(path, "it is not a picture the game can read (PNG, JPEG, BMP, TGA or DDS), or it is damaged");
    return nullptr;
  }
  if (image.width <= 0 || image.height <= 0) return nullptr;
  const uint32_t w = NextPowerOfTwo(static_cast<uint32_t>(image.width));
  const uint32_t h = NextPowerOfTwo(static_cast<uint32_t>(image.height));
  gfx::TextureId id;
  if (w == static_cast<uint32_t>(image.width) && h == static_cast<uint32_t>(image.height)) {
    id = d->CreateTexture(static_cast<int>(w), static_cast<int>(h), image.rgba.data(), true);
  } else {
    std::vector<uint8_t> scaled = ScaleToPowerOfTwo(image, w, h);
    id = d->CreateTexture(static_cast<int>(w), static_cast<int>(h), scaled.data(), true);
  }
  if (!id) return nullptr;
  Texture* t = new Texture;
  // The key is only noted as a flag here; it does not change the pixels.
  t->colorKeyed = colorKey ? 1 : 0;
  t->texture = id;
  int tw = 0, th = 0;
  // Sprite coordinates are divided by this size, so it has to be the texture's and not the file's:
  // a 100 wide picture becomes 128 wide, and source rectangles are measured on the 128.
  if (d->TextureSize(id, tw, th)) {
    t->width = static_cast<uint32_t>(tw);
    t->height = static_cast<uint32_t>(th);
  } else {
    t->width = w;
    t->height = h;
  }
  return t;
}

// The size is used as asked, without rounding up to a power of two.
Texture* CreateRenderTexture(int width, int height) {
  gfx::Device* d = GetDevice();
  if (!d || width <= 0 || height <= 0) return nullptr;
  gfx::TextureId id = d->CreateRenderTarget(width, height);
  if (!id) return nullptr;
  Texture* t = new Texture;
  t->texture = id;
  t->width = static_cast<uint32_t>(width);
  t->height = static_cast<uint32_t>(height);
  return t;
}

// Null is accepted. With no device left, only the Texture object itself is deleted.
void FreeTexture(Texture* texture) {
  if (!texture) return;
  if (gfx::Device* d = GetDevice()) {
    // A released name may come back for the next texture: the cache must not
    // believe it is still bound.
    if (texture->texture == currentTexture) BindTextureId(0);
    if (texture->texture) d->ReleaseTexture(texture->texture);
  }
  delete texture;
}

// Only the low four bits of mode count. A mode that is unknown, or an invert that is not allowed,
// leaves the earlier factors in force. The device must exist, since it is used unchecked.
void SetBlendMode(int32_t mode, bool allowInvert) {
  gfx::Device* d = GetDevice();
  gfx::BlendFactor src, dst;
  switch (mode & 15) {
    case BlendAlpha: src = gfx::BlendFactor::SrcAlpha, dst = gfx::BlendFactor::InvSrcAlpha; break;
    case BlendAdd: src = gfx::BlendFactor::SrcAlpha, dst = gfx::BlendFactor::One; break;
    case BlendDarken: src = gfx::BlendFactor::Zero, dst = gfx::BlendFactor::InvSrcColor; break;
    case BlendDodge: src = gfx::BlendFactor::DestColor, dst = gfx::BlendFactor::InvDestColor; break;
    case BlendInvert:
      if (!allowInvert) return;
      // The result is source * (1 - destination), so a white rectangle turns the picture beneath
      // into its negative.
      src = gfx::BlendFactor::InvDestColor, dst = gfx::BlendFactor::Zero;
      break;
    default: return;  // the factors of the previous draw stay
  }
  d->SetRenderState(RenderState::SrcBlend, U(src));
  d->SetRenderState(RenderState::DestBlend, U(dst));
}

void DrawSpriteBlend(int x, int y, int w, int h, const Texture* texture, int sx, int sy, int sw, int sh,
                     int32_t mode, uint32_t color) {
  if (!texture || !texture->width || !texture->height || !GetDevice()) return;
  FillSprite(x, y, w, h, texture, sx, sy, sw, sh, color);
  DrawSpriteQuad(texture, mode);
}

// Scales and then turns the sprite about a pivot chosen by anchor. The angle is in radians, and
// since y grows downwards a positive one turns clockwise.
void DrawSpriteRotated(int x, int y, int w, int h, const Texture* texture, int sx, int sy, int sw, int sh,
                       int32_t anchor, float scaleX, float scaleY, float angle, int32_t mode, uint32_t color) {
  if (!texture || !texture->width || !texture->height || !GetDevice()) return;
  FillSprite(x, y, w, h, texture, sx, sy, sw, sh, color);
  const float fx = static_cast<float>(x), fy = static_cast<float>(y);
  const float fw = static_cast<float>(w), fh = static_cast<float>(h);
  float px, py;
  // In the low byte 1 means the right edge, 2 the left, 16 the top and 32 the bottom, and sums
  // name corners: 33 is bottom right. Anything else pivots on the centre. With x 100 and w 40,
  // anchor 1 puts px at 140.
  switch (anchor & 0xFF) {
    case 1: px = fx + fw, py = fy + fh / 2.0f; break;
    case 2: px = fx, py = fy + fh / 2.0f; break;
    case 16: px = fx + fw / 2.0f, py = fy; break;
    case 17: px = fx + fw, py = fy; break;
    case 18: px = fx, py = fy; break;
    case 32: px = fx + fw / 2.0f, py = fy + fh; break;
    case 33: px = fx + fw, py = fy + fh; break;
    case 34: px = fx, py = fy + fh; break;
    default: px = fx + fw / 2.0f, py = fy + fh / 2.0f; break;
  }
  const float c = std::cos(angle), s = std::sin(angle);
  for (gfx::Vertex2D& v : spriteVertices) {
    // Offsets from the pivot lose their fraction towards zero, so -2.5 becomes -2.
    const float dx = std::trunc(v.x - px);
    const float dy = std::trunc(v.y - py);
    v.x = px + scaleX * c * dx - scaleY * s * dy;
    v.y = py + scaleY * c * dy + scaleX * s * dx;
  }
  DrawSpriteQuad(texture, mode);
}

// Unlike the sprites, this allows the invert mode and leaves the depth test as it finds it.
void DrawRect(int x, int y, int w, int h, int32_t mode, uint32_t color) {
  gfx::Device* d = GetDevice();
  if (!d) return;
  const float left = static_cast<float>(x), top = static_cast<float>(y);
  const float right = static_cast<float>(x + w), bottom = static_cast<float>(y + h);
  const gfx::Vertex2D quad[4] = {{left, top, 0.0f, 1.0f, color, 0.0f, 0.0f},
                                 {right, top, 0.0f, 1.0f, color, 0.0f, 0.0f},
                                 {left, bottom, 0.0f, 1.0f, color, 0.0f, 0.0f},
                                 {right, bottom, 0.0f, 1.0f, color, 0.0f, 0.0f}};
  d->SetRenderState(RenderState::AlphaBlendEnable, 1);
  SetBlendMode(mode, true);
  d->SetRenderState(RenderState::FogEnable, 0);
  // With no texture bound, the quad's look comes from the vertex colour alone.
  BindTextureId(0);
  d->DrawPrimitive2D(gfx::Primitive::TriangleStrip, 2, quad);
  d->SetRenderState(RenderState::FogEnable, 1);
  d->SetRenderState(RenderState::AlphaBlendEnable, 0);
}

void CopyBackBufferToTexture(int sx, int sy, int sw, int sh, Texture* texture, int dx, int dy) {
  gfx::Device* d = GetDevice();
  if (!d || !texture || !texture->texture) return;
  // Rect takes right and bottom edges, not a size: 10, 20, 30, 40 becomes 10, 20, 40, 60.
  d->CopyBackBuffer(gfx::Rect{sx, sy, sx + sw, sy + sh}, texture->texture, dx, dy);
}

// Fills the texture with four copies of the back buffer's top left quarter. For 640 by 480, the
// 320 by 240 block lands at (0,0), (320,0), (0,240) and (320,240).
void ClearScreenTexture(int w, int h, Texture* texture) {
  const int hw = w / 2, hh = h / 2;
  CopyBackBufferToTexture(0, 0, hw, hh, texture, 0, 0);
  CopyBackBufferToTexture(0, 0, hw, hh, texture, hw, 0);
  CopyBackBufferToTexture(0, 0, hw, hh, texture, 0, hh);
  CopyBackBufferToTexture(0, 0, hw, hh, texture, hw, hh);
}

void BindTexture(const Texture* texture) { BindTextureId(texture ? texture->texture : 0); }

void BindTextureId(gfx::TextureId id) {
  if (id == currentTexture) return;
  if (gfx::Device* d = GetDevice()) d->SetTexture(id);
  currentTexture = id;
}

// Calls the device directly, because BindTextureId(0) would return early when the cache already
// says 0.
void ResetTextureCache() {
  if (gfx::Device* d = GetDevice()) d->SetTexture(0);
  currentTexture = 0;
}

gfx::TextureId CurrentTexture() { return currentTexture; }

void LoadCommonImage() {
  // Freeing first lets this be called again without leaking the earlier picture.
  FreeCommonImage();
  PacArchive pac("DATA/Image.pac");
  pac.Extract("\\2D\\*.*");
  commonImage = LoadTexture("DATA/IMAGE/2D/COMMON01", 0);
}

void FreeCommonImage() {
  FreeTexture(commonImage);
  commonImage = nullptr;
}

void LoadEffectImages() {
  FreeEffectImages();
  PacArchive pac("DATA/Image.pac");
  pac.Extract("\\2D\\*.*");
  // A picture that fails to load leaves null in its slot, which the sprite functions skip.
  for (size_t i = 0; i < std::size(kEffectImageNames); ++i) effectImages[i] = LoadTexture(kEffectImageNames[i], 0);
}

void FreeEffectImages() {
  // The reference matters: it lets the null reach the array, so a second call frees nothing twice.
  for (Texture*& t : effectImages) {
    FreeTexture(t);
    t = nullptr;
  }
}

}  // namespace nimbrel
