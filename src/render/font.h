// The bitmap font: two 512x512 glyph sheets of 21x21 cells of 24x24 texels with a
// fixed character table each; text is CP932 (Sjis() of common/text.h).
#pragma once

#include <cstdint>
#include <string>

#include "files/texts.h"
#include "render/texture.h"

namespace nimbrel {

constexpr int kFontSheetSlots = 4;  // slots 0 and 1 used
constexpr int kFontCellsPerRow = 21;
constexpr int kFontCells = kFontCellsPerRow * kFontCellsPerRow;
constexpr int kFontCellSize = 24;
extern Texture* fontSheets[kFontSheetSlots];

// Extracts "\2D\*.*" from "DATA/Image.pac" and loads FONT01 and FONT02.
// 1 when both sheets loaded.
int LoadFont();
void FreeFont();

// Draws text with its first glyph's top-left at (x, y). Characters fade in one
// after another as `revealed` grows: character c shows from c and is opaque from c + 6.
void DrawText(const char* text, int x, int y, float scale, int32_t mode, uint32_t color, float revealed);
void DrawTextAll(const char* text, int x, int y, float scale, int32_t mode, uint32_t color);
inline void DrawText(const std::string& text, int x, int y, float scale, int32_t mode, uint32_t color,
                     float revealed) {
  DrawText(text.c_str(), x, y, scale, mode, color, revealed);
}
inline void DrawTextAll(const std::string& text, int x, int y, float scale, int32_t mode, uint32_t color) {
  DrawTextAll(text.c_str(), x, y, scale, mode, color);
}

// Metrics at a scale (truncated to whole pixels as the drawing does).
int GlyphSize(float scale);       // drawn square, 20 x s
int NarrowAdvance(float scale);   // one-byte characters and spaces, 10 x s
int WideAdvance(float scale);     // two-byte and unlisted characters, 16 x s
int LineHeight(float scale);      // line feed, 18 x s
// Width in pixels of the widest line of a text, as the pen advances.
int MeasureText(const char* text, float scale);

// Where a text goes that the Japanese layout puts at jaX: in Japanese jaX itself;
// in another language the text keeps the Japanese text's left edge, centre or
// right edge, measured with the font's advances at scale 1.
enum class TextAlign { Left, Centre, Right };
int PlaceText(TextId id, int jaX, TextAlign align);

// The cell of a character code (one byte, or lead * 256 + trail): sheet 0 searched
// before sheet 1, lowest index first. False when neither table lists it.
bool FindGlyph(uint16_t code, int* sheet, int* cell);

}  // namespace nimbrel
