/*
 * Draws and measures CP932 text with two glyph sheets. The character tables are written as
 * readable rows, converted to CP932 codes on first use, and searched by FindGlyph for the sheet
 * and cell of a code. ReadGlyph turns the bytes at a position into such a cell plus a byte length,
 * and DrawText and MeasureText both step through the text with it, so measured and drawn widths
 * agree. LoadFont has to fill fontSheets before text is drawn; measuring needs no textures.
 */
#include "render/font.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "archive/pac_archive.h"
#include "common/text.h"

namespace nimbrel {

// Indexed by the sheet number FindGlyph returns; LoadFont leaves the slots it does not fill null.
Texture* fontSheets[kFontSheetSlots] = {};

namespace {

// The character tables, one row of 21 cells per line, written as the characters
// they hold. A plain space is the ASCII space, "　" the full-width one.
constexpr std::string_view kSheet0Rows[kFontCellsPerRow] = {
    "abcdefghijklmnopqrstu",
    "vwxyzABCDEFGHIJKLMNOP",
    "QRSTUVWXYZ0123456789 ",
    "ａｂｃｄｅｆｇｈｉｊｋｌｍｎｏｐｑｒｓｔｕ",
    "ｖｗｘｙｚＡＢＣＤＥＦＧＨＩＪＫＬＭＮＯＰ",
    "ＱＲＳＴＵＶＷＸＹＺ０１２３４５６７８９　",
    "あいうえおかきくけこさしすせそたちつてとな",
    "にぬねのはひふへほまみむめもやゆよらりるれ",
    "ろわをんぁぃぅぇぉっゃゅょがぎぐげござじず",
    "ぜぞだぢづでどばびぶべぼぱぴぷぺぽー～　　",
    "アイウエオカキクケコサシスセソタチツテトナ",
    "ニヌネノハヒフヘホマミムメモヤユヨラリルレ",
    "ロワヲンァィゥェォッャュョガギグゲゴザジズ",
    "ゼゾダヂヅデドバビブベボパピプペポヴ　　　",
    "!?+-.,:;/()[]_<>\"&%=　",
    "！？＋－．，：；／（）［］＿＜＞“”＆％＝",
    "、。♪▽▼△▲□■☆★「」『』《》・‥…　",
    "                     ",
    "                     ",
    "                     ",
    "                     ",
};

constexpr std::string_view kSheet1Rows[kFontCellsPerRow] = {
    "始得点見設定変終決押攻撃怒髪天発動初期状態",
    "戻以外実行難易度花生命力敵出現夜長化反映再",
    "起時有効処理落画面更新一部視覚果相性非常強",
    "遅場合表示切替日数選今到達所失敗通位目体破",
    "間分秒中報告最高収穫計結説明開無     ",
    "                     ",
    "                     ",
    "                     ",
    "                     ",
    "                     ",
    "                     ",
    "                     ",
    "                     ",
    "                     ",
    "                     ",
    "                     ",
    "                     ",
    "                     ",
    "                     ",
    "                     ",
    "                     ",
};

using CharTable = std::array<uint16_t, kFontCells>;

// Converts the rows once through the CP932 helper. A row that does not hold 21
// characters leaves its missing cells 0 (no character has code 0 here).
CharTable BuildTable(const std::string_view (&rows)[kFontCellsPerRow]) {
  // The position in the table is the cell number, row * 21 + column, so the order of the
  // characters in the rows must match the pictures.
  CharTable table{};
  for (int r = 0; r < kFontCellsPerRow; ++r) {
    std::string_view row = rows[r];
    int col = 0;
    for (size_t i = 0; i < row.size() && col < kFontCellsPerRow;) {
      const uint8_t b = static_cast<uint8_t>(row[i]);
      // The rows are UTF-8, and the first byte tells how long a character is: "a" takes one byte,
      // "あ" starts with 0xE3 and takes three.
      const size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
      table[r * kFontCellsPerRow + col] = Cp932Code(row.substr(i, len));
      i += len;
      ++col;
    }
  }
  return table;
}

const CharTable& Sheet(int sheet) {
  // Built on the first call and kept, so the conversion is not repeated for each character.
  static const CharTable tables[2] = {BuildTable(kSheet0Rows), BuildTable(kSheet1Rows)};
  return tables[sheet];
}

// Cell of "-" in sheet 0: what an unlisted character draws.
constexpr int kDashCell = 14 * kFontCellsPerRow + 3;

// Cuts off the fraction: 10 pixels at scale 0.75 give 7. Drawing and measuring share it, so they
// truncate alike.
int Scaled(int pixels, float scale) { return static_cast<int>(static_cast<float>(pixels) * scale); }

// One character at p: its code, byte length and whether it is listed. A lead byte
// just before the terminating NUL is taken as a one-byte character.
struct Glyph {
  uint16_t code;
  int length;
  bool twoByte;
  bool listed;
  int sheet;
  int cell;
};

Glyph ReadGlyph(const char* p) {
  Glyph g{};
  const uint8_t b = static_cast<uint8_t>(p[0]);
  g.twoByte = IsSjisLeadByte(b) && p[1] != '\0';
  g.length = g.twoByte ? 2 : 1;
  // The lead byte goes in the high half: 0x82 followed by 0xA0 becomes 0x82A0.
  g.code = g.twoByte ? static_cast<uint16_t>(b << 8 | static_cast<uint8_t>(p[1])) : b;
  // FindGlyph leaves sheet and cell untouched when it fails, so the dash has to be filled in
  // below.
  g.listed = FindGlyph(g.code, &g.sheet, &g.cell);
  if (!g.listed) {
    g.sheet = 0;
    g.cell = kDashCell;
  }
  return g;
}

// An unlisted one-byte character also takes the wide advance, although it draws the narrow dash.
int Advance(const Glyph& g, float scale) {
  return (g.twoByte || !g.listed) ? WideAdvance(scale) : NarrowAdvance(scale);
}

}  // namespace

bool FindGlyph(uint16_t code, int* sheet, int* cell) {
  // Empty table cells hold 0, so a search for 0 would wrongly find one of them.
  if (code == 0) return false;
  for (int s = 0; s < 2; ++s) {
    const CharTable& t = Sheet(s);
    auto it = std::find(t.begin(), t.end(), code);
    if (it != t.end()) {
      *sheet = s;
      *cell = static_cast<int>(it - t.begin());
      return true;
    }
  }
  return false;
}

// Can be called again, since the old sheets are freed first. If only one sheet loads the result is
// 0, but that sheet stays in its slot until FreeFont.
int LoadFont() {
  FreeFont();
  PacArchive pac("DATA/Image.pac");
  pac.Extract("\\2D\\*.*");
  fontSheets[0] = LoadTexture("DATA/IMAGE/2D/FONT01", 0);
  fontSheets[1] = LoadTexture("DATA/IMAGE/2D/FONT02", 0);
  return fontSheets[0] && fontSheets[1] ? 1 : 0;
}

void FreeFont() {
  for (Texture*& t : fontSheets) {
    FreeTexture(t);
    // Clearing the slot lets FreeFont run twice without freeing a texture again.
    t = nullptr;
  }
}

// At scale 1 the 20-pixel square is larger than both the 16-pixel advance and the 18-pixel line,
// so neighbouring squares overlap.
int GlyphSize(float scale) { return Scaled(20, scale); }
int NarrowAdvance(float scale) { return Scaled(10, scale); }
int WideAdvance(float scale) { return Scaled(16, scale); }
int LineHeight(float scale) { return Scaled(18, scale); }

// The top byte of color is the alpha a character reaches once fully revealed. Spaces and line
// feeds count as characters too, so the reveal pauses on them.
void DrawText(const char* text, int x, int y, float scale, int32_t mode, uint32_t color, float revealed) {
  if (!text) return;
  const uint32_t alpha = color >> 24;
  const uint32_t rgb = color & 0x00FFFFFFu;
  const int size = GlyphSize(scale);
  int penX = x, penY = y;
  int count = 0;
  for (const char* p = text; *p;) {
    if (*p == ' ') {
      penX += NarrowAdvance(scale);
      ++p;
    } else if (*p == '\n') {
      penX = x;
      penY += LineHeight(scale);
      ++p;
    } else {
      const Glyph g = ReadGlyph(p);
      // With revealed at 5, character 2 has a = 3 and a factor of 0.5, so an alpha of 255 is drawn
      // as 127. Character 5 has a = 0 and is skipped, though the pen still moves past it.
      const float a = revealed - static_cast<float>(count);
      if (a > 0.0f) {
        const float factor = std::min(a / 6.0f, 1.0f);
        const uint32_t glyphAlpha = static_cast<uint32_t>(factor * static_cast<float>(alpha));
        // Cell 297, the dash, is column 3 of row 14, so its texels start at (72, 336).
        const int col = g.cell % kFontCellsPerRow, row = g.cell / kFontCellsPerRow;
        DrawSpriteBlend(penX, penY, size, size, fontSheets[g.sheet], col * kFontCellSize, row * kFontCellSize,
                        kFontCellSize, kFontCellSize, mode, glyphAlpha << 24 | rgb);
      }
      penX += Advance(g, scale);
      p += g.length;
    }
    ++count;
  }
}

void DrawTextAll(const char* text, int x, int y, float scale, int32_t mode, uint32_t color) {
  // Large enough that every character of a text up to about 65,500 characters is fully opaque.
  DrawText(text, x, y, scale, mode, color, 65535.0f);
}

// If the Japanese text is 100 wide and the shown one 60, jaX = 200 becomes 220 for centre and 240
// for right. A wider translation moves left instead.
int PlaceText(TextId id, int jaX, TextAlign align) {
  if (!EnglishShown() || align == TextAlign::Left) return jaX;
  const int ja = MeasureText(Tx(id, Language::Japanese).c_str(), 1.0f);
  const int shown = MeasureText(Tx(id).c_str(), 1.0f);
  return align == TextAlign::Centre ? jaX + (ja - shown) / 2 : jaX + ja - shown;
}

// Steps as DrawText does and keeps the widest pen position, so trailing spaces count. Null and
// empty text give 0.
int MeasureText(const char* text, float scale) {
  if (!text) return 0;
  int width = 0, penX = 0;
  for (const char* p = text; *p;) {
    if (*p == ' ') {
      penX += NarrowAdvance(scale);
      ++p;
    } else if (*p == '\n') {
      penX = 0;
      ++p;
    } else {
      const Glyph g = ReadGlyph(p);
      penX += Advance(g, scale);
      p += g.length;
    }
    width = std::max(width, penX);
  }
  return width;
}

}  // namespace nimbrel
