// The 2D effect sheets, the lens flare, and the textures of the effect meshes
// and the stage.
#include <algorithm>
#include <cmath>
#include <string>

#include "assetgen.h"
#include "draw.h"
#include "figures.h"

namespace nimbrel::assetgen {

namespace {

AssetFile Png(const std::string& name, Canvas& canvas) { return {name, canvas.Png()}; }

constexpr Rgba kRim = Hex(0x2A1840);

// Bold caption letters with a rim and a two-colour fill.
void Caption(cairo_t* cr, const std::string& text, double cx, double cy, double size, double maxW, double maxH,
             Rgba top, Rgba bottom, double rim) {
  TextBox box = MeasureText(cr, text, kFontSans, size, true);
  const double need = std::max(box.inkW / maxW, box.inkH / maxH);
  if (need > 1) {
    size /= need;
    box = MeasureText(cr, text, kFontSans, size, true);
  }
  const double x = cx - box.inkX - box.inkW / 2, y = cy - box.inkY - box.inkH / 2;
  cairo_new_path(cr);
  TextPath(cr, text, kFontSans, size, true, x, y);
  SetColor(cr, kRim);
  cairo_set_line_width(cr, rim);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_stroke_preserve(cr);
  SetColor(cr, Hex(0xFFFFFF));
  cairo_set_line_width(cr, rim * 0.45);
  cairo_stroke_preserve(cr);
  cairo_pattern_t* g = cairo_pattern_create_linear(0, cy - box.inkH / 2, 0, cy + box.inkH / 2);
  cairo_pattern_add_color_stop_rgb(g, 0, top.r, top.g, top.b);
  cairo_pattern_add_color_stop_rgb(g, 1, bottom.r, bottom.g, bottom.b);
  cairo_set_source(cr, g);
  cairo_fill(cr);
  cairo_pattern_destroy(g);
}

void Medallion(cairo_t* cr, double cx, double cy, double r, Rgba inner, Rgba outer) {
  cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
  cairo_pattern_t* g = cairo_pattern_create_radial(cx, cy - r * 0.3, r * 0.1, cx, cy, r);
  cairo_pattern_add_color_stop_rgba(g, 0, inner.r, inner.g, inner.b, inner.a);
  cairo_pattern_add_color_stop_rgba(g, 1, outer.r, outer.g, outer.b, outer.a);
  cairo_set_source(cr, g);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(g);
  SetColor(cr, Hex(0xFFE27A));
  cairo_set_line_width(cr, 6);
  cairo_stroke_preserve(cr);
  SetColor(cr, kRim);
  cairo_set_line_width(cr, 2);
  cairo_stroke(cr);
}

}  // namespace

void DrawCaption(cairo_t* cr, const std::string& text, double cx, double cy, double size, double maxW, double maxH,
                 Rgba top, Rgba bottom, double rim) {
  Caption(cr, text, cx, cy, size, maxW, maxH, top, bottom, rim);
}

// ---------------------------------------------------------------------------
// EFFECT01 (256x256):
//   (0, 0, 32, 32)     solid white: bands, lines and the tiles of the game-over wipe
//   (224, 0, 32, 32)   a spark square
//   (0, 32, 96, 64)    the "DAY" caption; the day digits land over its right part
//   (96, 32, 64, 64)   a round glow
//   (0, 96, 32, 32) x5 the five letters that fly apart: R E A D Y
//   (0, 128, 128, 64)  the "GO!" banner that opens the battle
//   (128, 128, 128, 32) the "FINISH!" banner of the day's end
//   (128, 160, 128, 32) the "CHAIN" caption; its digits land on its right
//   (0, 192, 24, 48) x10 tall digits
AssetList MakeEffectImages() {
  AssetList out;
  {
    Canvas canvas(256, 256);
    cairo_t* cr = canvas.cr();
    cairo_rectangle(cr, 0, 0, 32, 32);
    SetColor(cr, Hex(0xFFFFFF));
    cairo_fill(cr);
    // spark: a soft square with a bright cross
    RadialGlow(cr, 240, 16, 16, Hex(0xFFFFFF, 0.9), 0.6);
    cairo_rectangle(cr, 238.5, 1, 3, 30);
    cairo_rectangle(cr, 225, 14.5, 30, 3);
    SetColor(cr, Hex(0xFFFFFF));
    cairo_fill(cr);
    Caption(cr, "DAY", 32, 64, 40, 52, 40, Hex(0xFFF6A0), Hex(0xFF8A3A), 7);
    RadialGlow(cr, 128, 64, 32, Hex(0xFFFFFF, 1.0), 1.2);
    const char* ready[5] = {"R", "E", "A", "D", "Y"};
    for (int k = 0; k < 5; ++k) Caption(cr, ready[k], 32.0 * k + 16, 112, 28, 23, 23, Hex(0xFFFFFF), Hex(0x8AD8FF), 5);
    Caption(cr, "GO!", 64, 160, 56, 116, 50, Hex(0xFFF6A0), Hex(0xFF5A7A), 9);
    // The "!" is drawn by hand: the font's, under a rim, closes the gap between
    // its stroke and its dot and reads as an "I".
    Caption(cr, "FINISH", 180, 144, 26, 100, 26, Hex(0xFFFFFF), Hex(0xFFC040), 3.5);
    cairo_new_path(cr);
    cairo_move_to(cr, 233, 132);
    cairo_line_to(cr, 240, 132);
    cairo_line_to(cr, 238, 149);
    cairo_line_to(cr, 235, 149);
    cairo_close_path(cr);
    cairo_new_sub_path(cr);
    cairo_arc(cr, 236.5, 153.5, 2.6, 0, 2 * M_PI);
    SetColor(cr, kRim);
    cairo_set_line_width(cr, 3.5);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke_preserve(cr);
    SetColor(cr, Hex(0xFFE08A));
    cairo_fill(cr);
    Caption(cr, "CHAIN", 168, 176, 22, 76, 26, Hex(0xFFFFFF), Hex(0x8AD8FF), 5);
    for (int d = 0; d < 10; ++d) {
      // each digit keeps inside its own 24-pixel cell, rim included
      cairo_save(cr);
      cairo_rectangle(cr, 24.0 * d, 192, 24, 48);
      cairo_clip(cr);
      // fitted with the rim's half-width (2.5) and over a pixel to spare on each side
      Caption(cr, std::string(1, static_cast<char>('0' + d)), 24.0 * d + 12, 216, 31, 16, 40, Hex(0xFFFFFF),
              Hex(0xFFD040), 5);
      cairo_restore(cr);
    }
    out.push_back(Png("\\2D\\EFFECT01.PNG", canvas));
  }
  {
    // EFFECT02: the ribbon of the swept trails, tiling along and across.
    Canvas canvas(128, 128);
    uint32_t* px = canvas.Pixels();
    const int stride = canvas.StridePixels();
    for (int y = 0; y < 128; ++y) {
      for (int x = 0; x < 128; ++x) {
        const double streak = TileFbm(x / 64.0, y / 8.0, 2, 16, 5, 3);
        const double v = std::clamp(0.25 + 1.2 * (streak - 0.35), 0.0, 1.0);
        const uint32_t a = static_cast<uint32_t>(v * 255 + 0.5);
        px[y * stride + x] = (a << 24) | (a << 16) | (a << 8) | a;  // premultiplied white
      }
    }
    canvas.MarkDirty();
    out.push_back(Png("\\2D\\EFFECT02.PNG", canvas));
  }
  {
    // EFFECT03 / EFFECT04: the all-clear medallions.
    Canvas heroine(256, 256);
    Medallion(heroine.cr(), 128, 128, 118, Hex(0xFFFFFF), Hex(0xA8E0FF));
    cairo_save(heroine.cr());
    cairo_arc(heroine.cr(), 128, 128, 115, 0, 2 * M_PI);
    cairo_clip(heroine.cr());
    DrawHeroineAt(heroine.cr(), 128, 236, 1.55, 1, 12, true);
    cairo_restore(heroine.cr());
    out.push_back(Png("\\2D\\EFFECT03.PNG", heroine));
    Canvas flower(256, 256);
    Medallion(flower.cr(), 128, 128, 118, Hex(0xFFFFFF), Hex(0xFFD0E4));
    cairo_save(flower.cr());
    cairo_arc(flower.cr(), 128, 128, 115, 0, 2 * M_PI);
    cairo_clip(flower.cr());
    DrawFlower(flower.cr(), 128, 250, 190, 1.0);
    cairo_restore(flower.cr());
    Caption(flower.cr(), "ALL CLEAR!", 128, 214, 36, 220, 44, Hex(0xFFF6A0), Hex(0xFF6A8A), 7);
    out.push_back(Png("\\2D\\EFFECT04.PNG", flower));
  }
  {
    // EFFECT05: the game-over letters; ゲ ー ム オ in the top row, バ below.
    Canvas canvas(256, 128);
    const char* letters[5] = {"ゲ", "ー", "ム", "オ", "バ"};
    const double cells[5][2] = {{0, 0}, {64, 0}, {128, 0}, {192, 0}, {0, 64}};
    for (int i = 0; i < 5; ++i) {
      Caption(canvas.cr(), letters[i], cells[i][0] + 32, cells[i][1] + 32, 50, 52, 52, Hex(0xFFFFFF), Hex(0xFFF0C0), 11);
    }
    out.push_back(Png("\\2D\\EFFECT05.PNG", canvas));
  }
  return out;
}

// ---------------------------------------------------------------------------
// Stage 00: the sun's glow (SUN.X is written with the meshes) and the flare sheet:
// a ring ghost at (0, 0, 128, 128) and a large star glow at (128, 128, 128, 128).
AssetList MakeStageSun() {
  AssetList out;
  {
    Canvas flare(256, 256);
    cairo_t* cr = flare.cr();
    cairo_pattern_t* ring = cairo_pattern_create_radial(64, 64, 0, 64, 64, 62);
    cairo_pattern_add_color_stop_rgba(ring, 0.0, 1, 1, 1, 0.10);
    cairo_pattern_add_color_stop_rgba(ring, 0.70, 1, 1, 1, 0.22);
    cairo_pattern_add_color_stop_rgba(ring, 0.86, 1, 1, 1, 0.75);
    cairo_pattern_add_color_stop_rgba(ring, 0.94, 1, 1, 1, 0.25);
    cairo_pattern_add_color_stop_rgba(ring, 1.0, 1, 1, 1, 0.0);
    cairo_set_source(cr, ring);
    cairo_arc(cr, 64, 64, 62, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_pattern_destroy(ring);
    // the large ghost opposite the sun: a soft haze with a faint rim, no rays, so
    // it does not fan across the ground
    RadialGlow(cr, 192, 192, 62, Hex(0xFFFFFF, 0.45), 2.2);
    cairo_pattern_t* rim = cairo_pattern_create_radial(192, 192, 0, 192, 192, 62);
    cairo_pattern_add_color_stop_rgba(rim, 0.0, 1, 1, 1, 0.0);
    cairo_pattern_add_color_stop_rgba(rim, 0.8, 1, 1, 1, 0.0);
    cairo_pattern_add_color_stop_rgba(rim, 0.9, 1, 1, 1, 0.25);
    cairo_pattern_add_color_stop_rgba(rim, 1.0, 1, 1, 1, 0.0);
    cairo_set_source(cr, rim);
    cairo_arc(cr, 192, 192, 62, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_pattern_destroy(rim);
    out.push_back(Png("\\Stage\\00\\FLARE.PNG", flare));
  }
  {
    Canvas sun(128, 128);
    RadialGlow(sun.cr(), 64, 64, 63, Hex(0xFFF2C0, 1.0), 0.8);
    cairo_arc(sun.cr(), 64, 64, 20, 0, 2 * M_PI);
    SetColor(sun.cr(), Hex(0xFFFFFF));
    cairo_fill(sun.cr());
    out.push_back(Png("\\Stage\\00\\texture\\SUN.PNG", sun));
  }
  AssetList mesh = MakeSunMesh();
  out.insert(out.end(), mesh.begin(), mesh.end());
  return out;
}

}  // namespace nimbrel::assetgen
