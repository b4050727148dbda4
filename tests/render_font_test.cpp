/*
 * Draws strings through the font code onto a recording device and reads positions, source cells
 * and alpha back from the quads. The fixture puts two plain white sheets into the global
 * fontSheets, so glyph choice shows in texture coordinates and texture id, not in pixels. Test
 * strings are written in UTF-8 and converted before they reach the text functions, which read
 * Shift-JIS bytes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/text.h"
#include "platform/null/recording_device.h"
#include "render/device.h"
#include "render/font.h"
#include "render_texture_images.h"

namespace nimbrel {
namespace {

// One recorded quad, turned back into layout terms.
struct DrawnGlyph {
  float x, y, size;
  int sx, sy;  // source texel of the cell's top-left
  gfx::TextureId texture;
  uint32_t alpha;
};

class FontTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(CreateRenderDevice(&dev, false), 1);
    std::vector<uint8_t> pixels = testing::SolidRgba(512, 512, 0xFFFFFFFFu);
    for (int i = 0; i < 2; ++i) {
      sheets[i].texture = dev.CreateTexture(512, 512, pixels.data(), false);
      sheets[i].width = sheets[i].height = 512;
      fontSheets[i] = &sheets[i];
    }
    dev.ClearLog();
  }
  void TearDown() override {
    // The global pointers refer to members of this fixture and would dangle once it is gone.
    fontSheets[0] = fontSheets[1] = nullptr;
    ReleaseRenderDevice();
  }
  // Returns the glyphs of this call alone, in drawing order. The default reveal is far beyond the
  // length of any string used here, so text appears in full.
  std::vector<DrawnGlyph> Draw(const std::string& utf8, float scale = 1.0f, float revealed = 65535.0f,
                               uint32_t color = 0xFFFFFFFFu) {
    dev.ClearLog();
    DrawText(Sjis(utf8), 100, 50, scale, 16, color, revealed);
    std::vector<DrawnGlyph> out;
    for (const RecordedDraw& d : dev.Draws()) {
      const gfx::Vertex2D& v = d.vertices2D[0];
      // Corners 0 and 3 are opposite, so their x difference is the glyph's width. Multiplying by
      // the sheet size turns coordinates into texels, and the cast drops any fraction.
      out.push_back({v.x, v.y, d.vertices2D[3].x - v.x, static_cast<int>(v.u * 512.0f),
                     static_cast<int>(v.v * 512.0f), d.texture, v.color >> 24});
    }
    return out;
  }
  int Sheet(int i) const { return static_cast<int>(sheets[i].texture); }

  RecordingDevice dev;
  Texture sheets[2];
};

// At scale 1 a listed half-width character or a space advances 10 pixels, a full-width or unlisted
// one 16, and a line feed 18 down. Scaled advances are cut to whole pixels: at 0.75 the "A" moves
// 7, not 7.5, and the next character 12, which puts "B" at 119. Glyphs are 20 pixels wide, so
// neighbours overlap.
TEST_F(FontTest, AdvancesAndCells) {
  const struct {
    const char* text;
    float scale;
    std::vector<std::pair<float, float>> pens;  // top-left of each drawn glyph
    float size;
  } cases[] = {
      {"AB", 1.0f, {{100, 50}, {110, 50}}, 20},
      {"あい", 1.0f, {{100, 50}, {116, 50}}, 20},
      {"A B", 1.0f, {{100, 50}, {120, 50}}, 20},
      {"A\nB\n C", 1.0f, {{100, 50}, {100, 68}, {110, 86}}, 20},
      {"#A", 1.0f, {{100, 50}, {116, 50}}, 20},
      {"ｱA", 1.0f, {{100, 50}, {116, 50}}, 20},  // half-width katakana: one byte, unlisted
      {"AあB", 0.75f, {{100, 50}, {107, 50}, {119, 50}}, 15},
      {"A\nB", 0.5f, {{100, 50}, {100, 59}}, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::vector<DrawnGlyph> g = Draw(c.text, c.scale);
    ASSERT_EQ(g.size(), c.pens.size());
    for (size_t i = 0; i < g.size(); ++i) {
      EXPECT_EQ(g[i].x, c.pens[i].first) << i;
      EXPECT_EQ(g[i].y, c.pens[i].second) << i;
      EXPECT_EQ(g[i].size, c.size) << i;
    }
  }
  // The width is that of the widest line: 20 for "AB" against 3 * 16 = 48.
  EXPECT_EQ(MeasureText(Sjis("AB\nあいう").c_str(), 1.0f), 48);
}

// Cells are 24 texels square, so column 20, row 1 starts at texel (480, 24).
TEST_F(FontTest, LookupOrderAndUnlistedCharacters) {
  const struct {
    const char* ch;
    int sheet;
    int col, row;
  } cases[] = {
      {"a", 0, 0, 0},   {"P", 0, 20, 1},  {"9", 0, 19, 2},   {"ｕ", 0, 20, 3},   {"　", 0, 20, 5},
      {"あ", 0, 0, 6},  {"～", 0, 18, 9}, {"ヴ", 0, 17, 13}, {"\"", 0, 16, 14}, {"”", 0, 17, 15},
      {"…", 0, 19, 16}, {"始", 1, 0, 0},  {"再", 1, 20, 1},  {"無", 1, 15, 4},
      {"#", 0, 3, 14},  {"漢", 0, 3, 14},  // unlisted: the "-" cell
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ch);
    const std::vector<DrawnGlyph> g = Draw(c.ch);
    ASSERT_EQ(g.size(), 1u);
    EXPECT_EQ(g[0].texture, static_cast<gfx::TextureId>(Sheet(c.sheet)));
    EXPECT_EQ(g[0].sx, c.col * 24);
    EXPECT_EQ(g[0].sy, c.row * 24);
  }
  // Every cell of both tables holds a character CP932 can spell.
  int sheet = -1, cell = -1;
  for (const char* ch : {"a", "u", "ｚ", "ぜ", "ポ", "＝", "、", "始", "開"}) {
    EXPECT_TRUE(FindGlyph(Cp932Code(ch), &sheet, &cell)) << ch;
  }
  // Code 0 ends a string and must not match a table entry.
  EXPECT_FALSE(FindGlyph(0, &sheet, &cell));
}

// A character's opacity is (revealed - index) / 6, held to 0..1 and multiplied by the colour's own
// alpha. With 3 revealed, "B" at index 1 gets 2/6 of 255 = 85.
TEST_F(FontTest, RevealFadesCharactersIn) {
  const std::vector<DrawnGlyph> g = Draw("ABCD", 1.0f, 3.0f, 0xFFFFFFFFu);
  ASSERT_EQ(g.size(), 3u);  // D (character 3) is not drawn yet
  EXPECT_EQ(g[0].alpha, 127u);  // 3/6 of 255
  EXPECT_EQ(g[1].alpha, 85u);   // 2/6
  EXPECT_EQ(g[2].alpha, 42u);   // 1/6
  EXPECT_EQ(g[2].x, 120.0f);
  // With nothing revealed, no quad is sent at all, rather than a transparent one.
  EXPECT_TRUE(Draw("ABCD", 1.0f, 0.0f).empty());
  // Spaces and line feeds count as characters: B is character 2.
  const std::vector<DrawnGlyph> spaced = Draw("A B", 1.0f, 8.0f, 0x80123456u);
  ASSERT_EQ(spaced.size(), 2u);
  // "B" has index 2, and (8 - 2) / 6 is exactly 1, so both glyphs have reached the colour's alpha
  // of 0x80 and go no higher.
  EXPECT_EQ(spaced[0].alpha, 128u);
  EXPECT_EQ(spaced[1].alpha, 128u);
  // The line feed takes index 1, which leaves "B" with 1/6 of 255, cut to 42.
  EXPECT_EQ(Draw("A\nB", 1.0f, 3.0f)[1].alpha, 42u);
  // The colour's own channels stay.
  dev.ClearLog();
  DrawTextAll("A", 0, 0, 1.0f, 16, 0xC0123456u);
  EXPECT_EQ(dev.Draws()[0].vertices2D[0].color, 0xC0123456u);
}

TEST_F(FontTest, MissingSheetDrawsNothingButStillAdvances) {
  fontSheets[1] = nullptr;
  // The first character lives on the missing sheet. Its 16-pixel advance still counts, so the text
  // after it does not shift.
  const std::vector<DrawnGlyph> g = Draw("始A");
  ASSERT_EQ(g.size(), 1u);
  EXPECT_EQ(g[0].x, 116.0f);
  // A lead byte just before the end is one unlisted character, not a read past it.
  dev.ClearLog();
  DrawTextAll("A\x82", 0, 0, 1.0f, 16, 0xFFFFFFFFu);
  EXPECT_EQ(dev.Draws().size(), 2u);
  // A null string must return without being read.
  DrawTextAll(nullptr, 0, 0, 1.0f, 16, 0xFFFFFFFFu);
}

}  // namespace
}  // namespace nimbrel
