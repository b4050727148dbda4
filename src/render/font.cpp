#include "render/font.h"

namespace nimbrel {

Texture* fontSheets[kFontSheetSlots] = {};

int LoadFont() { return 0; }
void FreeFont() {}
void DrawText(const char*, int, int, float, int32_t, uint32_t, float) {}
void DrawTextAll(const char* text, int x, int y, float scale, int32_t mode, uint32_t color) {
  DrawText(text, x, y, scale, mode, color, 65535.0f);
}
int GlyphSize(float scale) { return static_cast<int>(20 * scale); }
int NarrowAdvance(float scale) { return static_cast<int>(10 * scale); }
int WideAdvance(float scale) { return static_cast<int>(16 * scale); }
int LineHeight(float scale) { return static_cast<int>(18 * scale); }
int MeasureText(const char*, float) { return 0; }
bool FindGlyph(uint16_t, int*, int*) { return false; }

}  // namespace nimbrel
