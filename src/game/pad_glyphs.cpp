/*
 * Loads the pad glyph picture and draws single cells from it, with the slot choosing the column
 * and the pad layout the row. A false result leaves the key cap to the caller.
 */
#include "game/pad_glyphs.h"

#include "archive/pac_archive.h"
#include "input/input.h"

namespace nimbrel {

Texture* padGlyphImage = nullptr;

void LoadPadGlyphs() {
  FreePadGlyphs();
  PacArchive pac("DATA/Image.pac");
  pac.Extract("\\2D\\*.*");
  padGlyphImage = LoadTexture(kPadGlyphImagePath, 0);
}

void FreePadGlyphs() {
  FreeTexture(padGlyphImage);
  padGlyphImage = nullptr;
}

bool PadGlyphCell(int slot, int* sx, int* sy) {
  // On failure the outputs stay untouched, so callers must test the result before using them.
  if (padGlyphImage == nullptr || !PadPromptsShown()) return false;
  if (slot < SlotButton1 || slot > SlotButton16) return false;
  *sx = 24 * (slot - SlotButton1);
  *sy = 24 * static_cast<int>(PromptLayout());
  return true;
}

bool DrawPadGlyph(int slot, int x, int y, int size) {
  int sx = 0, sy = 0;
  if (!PadGlyphCell(slot, &sx, &sy)) return false;
  DrawSpriteBlend(x, y, size, size, padGlyphImage, sx, sy, 24, 24, 16, 0xFFFFFFFF);
  return true;
}

}  // namespace nimbrel
