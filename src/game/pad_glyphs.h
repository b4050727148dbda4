// The pad's button glyphs, drawn in place of the key caps while the last input
// came from a pad: one row of the glyph image per pad layout, one 24x24 cell per
// input slot 4..19 at x = 24 (slot - 4), as the common image holds the key caps.
#pragma once

#include "render/texture.h"

namespace nimbrel {

constexpr const char* kPadGlyphImagePath = "DATA/IMAGE/2D/PAD01";

// Loaded with the common image at start-up, freed at quit; none (a set without
// the picture) keeps the key caps.
extern Texture* padGlyphImage;
void LoadPadGlyphs();
void FreePadGlyphs();

// The glyph of `slot` for the pad used last: true with its cell when the pad
// prompts are showing and the picture is there.
bool PadGlyphCell(int slot, int* sx, int* sy);

// Draws the glyph at (x, y), size x size; false (drawing nothing) when the key
// cap should be drawn instead.
bool DrawPadGlyph(int slot, int x, int y, int size);

}  // namespace nimbrel
