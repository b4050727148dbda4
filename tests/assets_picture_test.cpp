// The generated pictures as a player sees them: no sprite or caption cell cuts
// its contents at its edges, and text drawn over a picture stays readable.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "archive/pac_archive.h"
#include "assets_fixture.h"
#include "platform/image.h"
#include "render/font.h"

namespace nimbrel {
namespace {

using namespace nimbrel::testing;

// One picture of an archive, decoded.
DecodedImage LoadPicture(const std::string& pacPath, const std::string& entry) {
  DecodedImage image;
  const std::vector<uint8_t> pac = ReadAll(pacPath);
  PacArchive archive(pacPath);
  for (const PacEntry& e : archive.Entries()) {
    if (e.name == entry && size_t(e.offset) + e.size <= pac.size()) {
      EXPECT_TRUE(DecodeImage(pac.data() + e.offset, e.size, image)) << entry;
    }
  }
  EXPECT_GT(image.width, 0) << entry << " is missing";
  return image;
}

uint8_t AlphaAt(const DecodedImage& image, int x, int y) {
  return image.rgba[(size_t(y) * image.width + x) * 4 + 3];
}

struct Cell {
  int x, y, w, h;
  bool bottomOpen;  // a figure standing on the cell's bottom edge may touch it
};

// The pixels of ink on the cell's edges: ink there was cut by the cell.
int InkOnBorder(const DecodedImage& image, const Cell& c) {
  int ink = 0;
  for (int x = c.x; x < c.x + c.w; ++x) {
    ink += AlphaAt(image, x, c.y) > 24;
    if (!c.bottomOpen) ink += AlphaAt(image, x, c.y + c.h - 1) > 24;
  }
  for (int y = c.y; y < c.y + c.h; ++y) ink += (AlphaAt(image, c.x, y) > 24) + (AlphaAt(image, c.x + c.w - 1, y) > 24);
  return ink;
}

TEST_F(AssetSetTest, NoSpriteOrCaptionCellCutsItsContents) {
  struct Sheet {
    const char* entry;
    std::vector<Cell> cells;
  };
  std::vector<Sheet> sheets = {{"\\2D\\PLAYER01.PNG", {}}, {"\\2D\\PLAYER02.PNG", {}}, {"\\2D\\ENEMY01.PNG", {}}};
  for (int sheet = 0; sheet < 3; ++sheet) {
    for (int cell = 0; cell < (sheet < 2 ? 16 : 8); ++cell) {
      sheets[sheet].cells.push_back({128 * (cell % 4), 128 * (cell / 4), 128, 128, true});
    }
  }
  Sheet captions{"\\2D\\EFFECT01.PNG",
                 {{0, 32, 96, 64, false}, {0, 128, 128, 64, false}, {128, 128, 128, 32, false}, {128, 160, 128, 32, false}}};
  for (int k = 0; k < 5; ++k) captions.cells.push_back({32 * k, 96, 32, 32, false});  // R E A D Y
  for (int d = 0; d < 10; ++d) captions.cells.push_back({24 * d, 192, 24, 48, false});  // tall digits
  sheets.push_back(captions);

  for (const Sheet& sheet : sheets) {
    const DecodedImage image = LoadPicture(dir_ + "/DATA/Image.pac", sheet.entry);
    ASSERT_GT(image.width, 0);
    for (size_t i = 0; i < sheet.cells.size(); ++i) {
      const Cell& c = sheet.cells[i];
      ASSERT_LE(c.x + c.w, image.width);
      ASSERT_LE(c.y + c.h, image.height);
      EXPECT_EQ(InkOnBorder(image, c), 0) << sheet.entry << " cell " << i << " at (" << c.x << ", " << c.y << ")";
    }
  }
}

// Relative luminance of an sRGB colour with channels 0..1.
double Luminance(double r, double g, double b) {
  auto lin = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
  return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b);
}

double Contrast(double la, double lb) { return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05); }

// The all-clear tally is drawn in peach (255, 224, 192) over the pale green of
// the screen's fade (192, 255, 192), a contrast of 0.91:1 between the two, so the
// glyphs read by their dark rim alone. Each glyph the tally uses, tinted and laid
// over the fade as the game draws it, must be ringed in dark: of the pixels
// within two pixels of its face, nearly all stand out from the fade at 3:1. A
// rim of one pixel leaves a quarter of that ring pale.
TEST_F(AssetSetTest, TheAllClearTallyStandsOutFromTheFade) {
  const DecodedImage font = LoadPicture(dir_ + "/DATA/Image.pac", "\\2D\\FONT01.PNG");
  ASSERT_EQ(font.width, 512);
  const double text[3] = {1.0, 224 / 255.0, 192 / 255.0}, fade[3] = {192 / 255.0, 1.0, 192 / 255.0};
  const double background = Luminance(fade[0], fade[1], fade[2]);
  for (char c : std::string("0123456789")) {
    int sheet = 0, cell = 0;
    ASSERT_TRUE(FindGlyph(uint16_t(c), &sheet, &cell));
    ASSERT_EQ(sheet, 0);
    const int x0 = 24 * (cell % kFontCellsPerRow), y0 = 24 * (cell / kFontCellsPerRow);
    // the glyph as drawn: luminance over the fade, and its face (the light fill)
    double shown[24][24];
    bool face[24][24];
    for (int y = 0; y < 24; ++y) {
      for (int x = 0; x < 24; ++x) {
        const uint8_t* p = &font.rgba[(size_t(y0 + y) * 512 + x0 + x) * 4];
        const double a = p[3] / 255.0;
        double rgb[3];
        for (int k = 0; k < 3; ++k) rgb[k] = a * (p[k] / 255.0) * text[k] + (1 - a) * fade[k];
        shown[y][x] = Luminance(rgb[0], rgb[1], rgb[2]);
        face[y][x] = a > 0.6 && p[0] > 160;
      }
    }
    int ring = 0, dark = 0;
    for (int y = 0; y < 24; ++y) {
      for (int x = 0; x < 24; ++x) {
        if (face[y][x]) continue;
        bool near = false;
        for (int dy = -2; dy <= 2 && !near; ++dy) {
          for (int dx = -2; dx <= 2 && !near; ++dx) {
            const int u = x + dx, v = y + dy;
            near = dx * dx + dy * dy <= 4 && u >= 0 && u < 24 && v >= 0 && v < 24 && face[v][u];
          }
        }
        if (!near) continue;
        ++ring;
        dark += Contrast(shown[y][x], background) >= 3.0;
      }
    }
    ASSERT_GT(ring, 0) << c;
    EXPECT_GE(double(dark) / ring, 0.9) << "the digit " << c << " has a thin rim";
  }
}

}  // namespace
}  // namespace nimbrel
