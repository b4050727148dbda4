#include "render/texture.h"

#include "render/device.h"

namespace nimbrel {

Texture* ScreenTexture = nullptr;
Texture* commonImage = nullptr;
Texture* effectImages[kEffectImageSlots] = {};

Texture* LoadTexture(const std::string&, int) { return nullptr; }
Texture* CreateRenderTexture(int, int) { return nullptr; }
void FreeTexture(Texture* texture) { delete texture; }
void DrawSpriteBlend(int, int, int, int, const Texture*, int, int, int, int, int32_t, uint32_t) {}
void DrawSpriteRotated(int, int, int, int, const Texture*, int, int, int, int, int32_t, float, float, float, int32_t,
                       uint32_t) {}
void DrawRect(int, int, int, int, int32_t, uint32_t) {}
void CopyBackBufferToTexture(int, int, int, int, Texture*, int, int) {}
void ClearScreenTexture(int, int, Texture*) {}
void BindTexture(const Texture*) {}
void BindTextureId(gfx::TextureId) {}
void ResetTextureCache() {}
gfx::TextureId CurrentTexture() { return 0; }
void SetBlendMode(int32_t, bool) {}
void LoadCommonImage() {}
void FreeCommonImage() {}
void LoadEffectImages() {}
void FreeEffectImages() {}

}  // namespace nimbrel
