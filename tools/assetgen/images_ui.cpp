// Glyph sheets, the common button icons, the title pictures and the HUD pieces.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "assetgen.h"
#include "common/text.h"
#include "draw.h"
#include "figures.h"
#include "render/font.h"

namespace nimbrel::assetgen {

namespace {

AssetFile Png(const std::string& name, Canvas& canvas) { return {name, canvas.Png()}; }

constexpr Rgba kInk = Hex(0xFFFFFF);
constexpr Rgba kShadow = Hex(0x000000, 0.85);

}  // namespace

// ---------------------------------------------------------------------------
// Glyph sheets. The cells follow the font's own character tables: every code the
// font finds in a sheet is drawn into the cell the font looks it up in, so the
// sheets cannot drift from the tables. Glyphs are white with a dark rim, which
// keeps them legible in every menu colour and over the bright meadow.

AssetList MakeFontSheets() {
  AssetList out;
  Canvas sheets[2] = {Canvas(512, 512), Canvas(512, 512)};
  int drawn = 0;
  for (uint32_t code = 0x21; code <= 0xFFFF; ++code) {
    if (code >= 0x80 && code < 0x8140) continue;  // no one-byte codes up there, no lead bytes below 0x81
    int sheet = -1, cell = -1;
    if (!FindGlyph(static_cast<uint16_t>(code), &sheet, &cell) || sheet < 0 || sheet > 1 || cell < 0 ||
        cell >= kFontCells) {
      continue;
    }
    std::string bytes;
    if (code < 0x100) {
      bytes.push_back(static_cast<char>(code));
    } else {
      bytes.push_back(static_cast<char>(code >> 8));
      bytes.push_back(static_cast<char>(code & 0xFF));
    }
    const std::string utf8 = Cp932ToUtf8(bytes);
    if (utf8.empty() || utf8 == "\xEF\xBF\xBD" || code == 0x8140) continue;
    cairo_t* cr = sheets[sheet].cr();
    const double x0 = 24.0 * (cell % kFontCellsPerRow), y0 = 24.0 * (cell / kFontCellsPerRow);
    // One-byte characters advance half as far as two-byte ones, so they keep to
    // the left half of the cell; two-byte ones fill the part the 16-pixel advance covers.
    const bool narrow = code < 0x100;
    const double size = narrow ? 20.0 : 18.5;
    // Bold strokes read better at 20 pixels; the kanji stay regular so their
    // dense strokes do not run together.
    const bool bold = code < 0x889F;
    const TextBox box = MeasureText(cr, utf8, kFontMono, size, bold);
    const double areaW = narrow ? 12.0 : 19.2;
    double x = x0 + (areaW - box.logW) / 2.0;
    // Symbols such as the long vowel mark have narrow ink; centre by ink when the
    // logical box would push the ink out of the area.
    if (box.inkX + x < x0 + 0.5 || box.inkX + box.inkW + x > x0 + areaW + 1.5) {
      x = x0 + areaW / 2.0 - box.inkX - box.inkW / 2.0;
    }
    const double y = y0 + 18.5 - box.baseline;  // a common baseline, leaving room for "_"
    cairo_save(cr);
    cairo_rectangle(cr, x0, y0, 24, 24);
    cairo_clip(cr);
    cairo_new_path(cr);
    TextPath(cr, utf8, kFontMono, size, bold, x, y);
    // a rim two pixels wide: the tally of the all-clear screen, pale text over a
    // pale fade, reads by its rim alone
    SetColor(cr, kShadow);
    cairo_set_line_width(cr, 4.0);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke_preserve(cr);
    SetColor(cr, kInk);
    cairo_fill(cr);
    cairo_restore(cr);
    ++drawn;
  }
  if (drawn == 0) std::fprintf(stderr, "assetgen: the font tables list no characters; the glyph sheets stay blank\n");
  out.push_back(Png("\\2D\\FONT01.PNG", sheets[0]));
  out.push_back(Png("\\2D\\FONT02.PNG", sheets[1]));
  return out;
}


// ---------------------------------------------------------------------------
// Button icons: a key cap with the key's letter and a badge with the button
// number, for input slots 4 to 19 at x = 24 (slot - 4). The settings screen reads
// the slots from 14 on from the second row and the pause panel reads them from the
// first, so both rows carry the full set. The Escape key sits at (0, 48).

namespace {

void KeyCap(cairo_t* cr, double x, double y, const std::string& key, const std::string& number) {
  cairo_save(cr);
  RoundedRect(cr, x + 1.5, y + 1.5, 21, 21, 4.5);
  FillVertical(cr, y + 1, y + 23, Hex(0xFFFFFF), Hex(0xB8C4DC), true);
  SetColor(cr, Hex(0x1E2A48));
  cairo_set_line_width(cr, 1.6);
  cairo_stroke(cr);
  RoundedRect(cr, x + 3.5, y + 3, 17, 14.5, 3);
  SetColor(cr, Hex(0xFFFFFF, 0.55));
  cairo_fill(cr);
  const double keyW = key.size() > 1 ? 17 : 13;
  DrawTextFitted(cr, key, kFontSans, 14, true, x + (number.empty() ? 12 : 10), y + (number.empty() ? 12 : 10.5), keyW,
                 12, Hex(0x1E2A48), Hex(0, 0), 0);
  if (!number.empty()) {
    const double bx = x + 17.5, by = y + 17.5;
    cairo_arc(cr, bx, by, 6.2, 0, 2 * M_PI);
    SetColor(cr, Hex(0xE0508C));
    cairo_fill_preserve(cr);
    SetColor(cr, Hex(0xFFFFFF));
    cairo_set_line_width(cr, 1.0);
    cairo_stroke(cr);
    DrawTextFitted(cr, number, kFontSans, 9.5, true, bx, by, 9.5, 8, Hex(0xFFFFFF), Hex(0, 0), 0);
  }
  cairo_restore(cr);
}

}  // namespace

AssetList MakeCommonImage() {
  static const char* const kKeys[16] = {"Z", "X", "C", "V", "A", "S", "D", "F",
                                        "Q", "W", "E", "R", "1", "2", "3", "4"};
  Canvas canvas(512, 128);
  for (int row = 0; row < 2; ++row) {
    for (int i = 0; i < 16; ++i) KeyCap(canvas.cr(), 24.0 * i, 24.0 * row, kKeys[i], std::to_string(i + 1));
  }
  KeyCap(canvas.cr(), 0, 48, "Esc", "");
  AssetList out;
  out.push_back(Png("\\2D\\COMMON01.PNG", canvas));
  return out;
}

// ---------------------------------------------------------------------------
// The title: one 640x480 picture cut into a 512-wide and a 128-wide part (each
// kept in a power-of-two texture, the picture in its top 480 rows). It stays
// transparent where the drifting forest should show through, so only the name,
// the heroine with her flower and a fringe of meadow are painted.

namespace {

void TitleLogo(cairo_t* cr, double cx, double cy) {
  // The name in rounded storybook letters: a white rim, a rose-to-gold fill.
  const std::string name = "Nimbrel";
  const double size = 92;
  const TextBox box = MeasureText(cr, name, kFontSans, size, true);
  const double x = cx - box.inkX - box.inkW / 2, y = cy - box.inkY - box.inkH / 2;
  cairo_new_path(cr);
  TextPath(cr, name, kFontSans, size, true, x + 4, y + 5);
  SetColor(cr, Hex(0x2A1840, 0.5));
  cairo_set_line_width(cr, 14);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_stroke(cr);
  cairo_new_path(cr);
  TextPath(cr, name, kFontSans, size, true, x, y);
  SetColor(cr, Hex(0x3A2150));
  cairo_set_line_width(cr, 14);
  cairo_stroke_preserve(cr);
  SetColor(cr, Hex(0xFFFFFF));
  cairo_set_line_width(cr, 7);
  cairo_stroke_preserve(cr);
  cairo_pattern_t* fill = cairo_pattern_create_linear(0, cy - box.inkH / 2, 0, cy + box.inkH / 2);
  cairo_pattern_add_color_stop_rgb(fill, 0.0, 1.0, 0.55, 0.72);
  cairo_pattern_add_color_stop_rgb(fill, 0.55, 1.0, 0.42, 0.55);
  cairo_pattern_add_color_stop_rgb(fill, 1.0, 1.0, 0.80, 0.30);
  cairo_set_source(cr, fill);
  cairo_fill(cr);
  cairo_pattern_destroy(fill);
  // a sparkle on the i and a leaf flourish under the name
  const TextBox n = MeasureText(cr, "N", kFontSans, size, true), i = MeasureText(cr, "i", kFontSans, size, true);
  StarPath(cr, x + n.logW + i.logW / 2, y + box.inkY - 2, 13, 4, 4, 0);
  SetColor(cr, Hex(0xFFF6A0));
  cairo_fill_preserve(cr);
  SetColor(cr, Hex(0x3A2150));
  cairo_set_line_width(cr, 2);
  cairo_stroke(cr);
  DrawTextCentered(cr, "-ミルネア-", kFontSans, 34, true, cx + 6, cy + box.inkH / 2 + 34, Hex(0xFFFFFF),
                   Hex(0x3A2150), 6);
}

void TitlePicture(cairo_t* cr) {
  // meadow fringe along the bottom
  cairo_new_path(cr);
  cairo_move_to(cr, 0, 480);
  for (int x = 0; x <= 640; x += 8) {
    const double h = 40 + 10 * std::sin(x * 0.021) + 6 * std::sin(x * 0.067 + 1.3);
    cairo_line_to(cr, x, 480 - h);
  }
  cairo_line_to(cr, 640, 480);
  cairo_close_path(cr);
  FillVertical(cr, 420, 480, Hex(0x7ED35E), Hex(0x3E8E3A));
  Rng rng(7);
  for (int i = 0; i < 70; ++i) {
    const double x = rng.Range(0, 640), y = rng.Range(446, 478);
    DrawDaisy(cr, x, y, rng.Range(3.5, 6.5), rng.Int(0, 5));
  }
  // grass blades
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  for (int i = 0; i < 160; ++i) {
    const double x = rng.Range(0, 640), base = rng.Range(452, 482), h = rng.Range(10, 26), lean = rng.Range(-6, 6);
    cairo_move_to(cr, x, base);
    cairo_curve_to(cr, x + lean * 0.3, base - h * 0.5, x + lean, base - h * 0.8, x + lean * 1.4, base - h);
    SetColor(cr, Mix(Hex(0x3E9A3A), Hex(0x9AE070), rng.Unit()));
    cairo_set_line_width(cr, 2.2);
    cairo_stroke(cr);
  }
  // the flower and its guardian
  DrawFlower(cr, 170, 462, 250, 1.0);
  DrawHeroineAt(cr, 92, 470, 2.3, 1, 12, true);
  TitleLogo(cr, 420, 96);
}

}  // namespace

AssetList MakeTitleImages() {
  AssetList out;
  Canvas full(640, 480);
  TitlePicture(full.cr());
  // TITLE01 / TITLE02: the two parts in power-of-two textures.
  for (int part = 0; part < 2; ++part) {
    Canvas piece(part == 0 ? 512 : 128, 512);
    cairo_set_source_surface(piece.cr(), full.surface(), part == 0 ? 0 : -512, 0);
    cairo_paint(piece.cr());
    out.push_back(Png(part == 0 ? "\\2D\\TITLE01.PNG" : "\\2D\\TITLE02.PNG", piece));
  }
  // TITLE03: the splash emblem, 256x256, shown on white.
  {
    Canvas logo(256, 256);
    cairo_t* cr = logo.cr();
    cairo_arc(cr, 128, 112, 84, 0, 2 * M_PI);
    SetColor(cr, Hex(0xFFF4F8));
    cairo_fill_preserve(cr);
    SetColor(cr, Hex(0xF2608E));
    cairo_set_line_width(cr, 6);
    cairo_stroke(cr);
    for (int i = 0; i < 12; ++i) {
      const double a = i * M_PI / 6;
      cairo_save(cr);
      cairo_translate(cr, 128 + std::cos(a) * 40, 112 + std::sin(a) * 40);
      cairo_rotate(cr, a);
      Ellipse(cr, 0, 0, 26, 12);
      cairo_restore(cr);
      SetColor(cr, i % 2 ? Hex(0xFFB8D8) : Hex(0xFF7FB0));
      cairo_fill_preserve(cr);
      SetColor(cr, Hex(0x3A2150));
      cairo_set_line_width(cr, 2);
      cairo_stroke(cr);
    }
    cairo_arc(cr, 128, 112, 18, 0, 2 * M_PI);
    SetColor(cr, Hex(0xFFD23A));
    cairo_fill_preserve(cr);
    SetColor(cr, Hex(0x3A2150));
    cairo_stroke(cr);
    DrawTextCentered(cr, "Nimbrel", kFontSans, 34, true, 128, 222, Hex(0xF2608E), Hex(0xFFFFFF), 0);
    DrawTextCentered(cr, "meadow games", kFontSans, 14, false, 128, 246, Hex(0x7A6A8A), Hex(0, 0), 0);
    out.push_back(Png("\\2D\\TITLE03.PNG", logo));
  }
  // TITLE04: the ranking page arrows, left at (0, 0) and right at (32, 0).
  {
    Canvas arrows(64, 32);
    cairo_t* cr = arrows.cr();
    for (int i = 0; i < 2; ++i) {
      const double x0 = 32.0 * i, dir = i == 0 ? -1 : 1, cx = x0 + 16;
      cairo_move_to(cr, cx + dir * 11, 16);
      cairo_line_to(cr, cx - dir * 8, 3);
      cairo_line_to(cr, cx - dir * 8, 29);
      cairo_close_path(cr);
      SetColor(cr, Hex(0xFFFFFF));
      cairo_fill_preserve(cr);
      SetColor(cr, Hex(0x203060));
      cairo_set_line_width(cr, 2);
      cairo_stroke(cr);
    }
    out.push_back(Png("\\2D\\TITLE04.PNG", arrows));
  }
  return out;
}

// ---------------------------------------------------------------------------
// The HUD sheet (INTERFACE01, 256x256):
//   y 24   ten 24x24 digits for the combo counter over an enemy
//   y 72   ten 24x24 score digits (drawn 20x24)
//   y 96   ten 24x24 day digits (drawn 24x32)
//   (0, 128, 64, 32)    the combo label, its number drawn over its left half
//   (64, 128, 192, 32)  the banner frame of the day (and, mirrored, of the score)
//   (0, 192, 192, 32)   the plate under the score with its label
//   (192, 192, 64, 32)  the "day" word after the day number
//   y 224  the caps and middles of the life and bomber gauges, 32x32 each; the
//          trough sits in rows 12..24, where the bars are drawn

namespace {

void DigitRow(cairo_t* cr, double y, double size, Rgba fill, Rgba fill2, Rgba rim, double rimWidth) {
  for (int d = 0; d < 10; ++d) {
    const double cx = 24.0 * d + 12, cy = y + 12;
    const std::string text(1, static_cast<char>('0' + d));
    const TextBox box = MeasureText(cr, text, kFontSans, size, true);
    const double x = cx - box.inkX - box.inkW / 2, ty = cy - box.inkY - box.inkH / 2;
    cairo_new_path(cr);
    TextPath(cr, text, kFontSans, size, true, x, ty);
    SetColor(cr, rim);
    cairo_set_line_width(cr, rimWidth);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke_preserve(cr);
    cairo_pattern_t* g = cairo_pattern_create_linear(0, cy - box.inkH / 2, 0, cy + box.inkH / 2);
    cairo_pattern_add_color_stop_rgba(g, 0, fill.r, fill.g, fill.b, fill.a);
    cairo_pattern_add_color_stop_rgba(g, 1, fill2.r, fill2.g, fill2.b, fill2.a);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
  }
}

void Banner(cairo_t* cr, double x, double y, double w, double h) {
  // A ribbon plate: rounded at the leading end, swallow-tailed at the other.
  cairo_new_path(cr);
  cairo_move_to(cr, x + 14, y + 3);
  cairo_line_to(cr, x + w - 2, y + 3);
  cairo_line_to(cr, x + w - 8, y + h / 2);
  cairo_line_to(cr, x + w - 2, y + h - 3);
  cairo_line_to(cr, x + 14, y + h - 3);
  cairo_arc_negative(cr, x + 14, y + h / 2, h / 2 - 3, M_PI / 2, -M_PI / 2);
  cairo_close_path(cr);
  // light enough that the score plate and its label show through the mirrored copy
  FillVertical(cr, y, y + h, Hex(0x2A3A78, 0.42), Hex(0x1A1E48, 0.42), true);
  SetColor(cr, Hex(0xFFE27A));
  cairo_set_line_width(cr, 2.4);
  cairo_stroke(cr);
  cairo_move_to(cr, x + 16, y + 7);
  cairo_line_to(cr, x + w - 12, y + 7);
  SetColor(cr, Hex(0xFFFFFF, 0.35));
  cairo_set_line_width(cr, 1.2);
  cairo_stroke(cr);
}

void GaugeCap(cairo_t* cr, double x, bool left, int icon) {
  // The trough end: a rounded cap joining the middle piece at rows 10..26.
  cairo_new_path(cr);
  if (left) {
    cairo_move_to(cr, x + 32, 10);
    cairo_line_to(cr, x + 20, 10);
    cairo_arc_negative(cr, x + 20, 18, 8, -M_PI / 2, M_PI / 2);
    cairo_line_to(cr, x + 32, 26);
  } else {
    cairo_move_to(cr, x, 10);
    cairo_line_to(cr, x + 12, 10);
    cairo_arc(cr, x + 12, 18, 8, -M_PI / 2, M_PI / 2);
    cairo_line_to(cr, x, 26);
  }
  cairo_close_path(cr);
  SetColor(cr, Hex(0x141a38, 0.75));
  cairo_fill_preserve(cr);
  SetColor(cr, Hex(0xFFE27A));
  cairo_set_line_width(cr, 2);
  cairo_stroke(cr);
  if (icon == 1) {  // the flower's life: a little bloom above the trough end
    DrawDaisy(cr, x + 13, 9, 8, 2);
  } else if (icon == 2) {  // the bomber: a star below it
    StarPath(cr, x + 13, 24, 8, 3.5, 5, 0);
    SetColor(cr, Hex(0xFFB03A));
    cairo_fill_preserve(cr);
    SetColor(cr, Hex(0x3A2150));
    cairo_set_line_width(cr, 1.4);
    cairo_stroke(cr);
  }
}

void GaugeMiddle(cairo_t* cr, double x) {
  cairo_rectangle(cr, x, 11, 31, 14);
  SetColor(cr, Hex(0x141a38, 0.75));
  cairo_fill(cr);
  for (double yy : {10.0, 26.0}) {
    cairo_move_to(cr, x, yy);
    cairo_line_to(cr, x + 31, yy);
  }
  SetColor(cr, Hex(0xFFE27A));
  cairo_set_line_width(cr, 2);
  cairo_stroke(cr);
}

// A tileable bar texture: soft diagonal bands over a glowing core.
void BarTexture(Canvas& canvas, Rgba a, Rgba b, uint32_t seed) {
  const int w = canvas.width(), h = canvas.height();
  uint32_t* px = canvas.Pixels();
  const int stride = canvas.StridePixels();
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const double stripes = 0.5 + 0.5 * std::sin(2 * M_PI * (x + y) * 4.0 / w);
      const double n = TileFbm(x * 8.0 / w, y * 8.0 / h, 8, 8, seed, 3);
      const double t = std::clamp(0.55 * stripes + 0.6 * n - 0.1, 0.0, 1.0);
      const Rgba c = Mix(a, b, t);
      const auto to8 = [](double v) { return static_cast<uint32_t>(std::clamp(v, 0.0, 1.0) * 255 + 0.5); };
      px[y * stride + x] = 0xFF000000u | (to8(c.r) << 16) | (to8(c.g) << 8) | to8(c.b);
    }
  }
  canvas.MarkDirty();
}

}  // namespace

AssetList MakeInterfaceImages() {
  AssetList out;
  {
    Canvas canvas(256, 256);
    cairo_t* cr = canvas.cr();
    DigitRow(cr, 24, 21, Hex(0xFFFFFF), Hex(0xD8E8FF), Hex(0x1A1E48), 3.4);
    DigitRow(cr, 72, 22, Hex(0xFFF6B0), Hex(0xFFB830), Hex(0x3A1E10), 3.4);
    DigitRow(cr, 96, 22, Hex(0xFFFFFF), Hex(0x9AE8FF), Hex(0x102050), 3.4);
    // combo label: the count sits on the left, the word on the right
    DrawTextFitted(cr, "HIT", kFontSans, 20, true, 47, 144, 30, 20, Hex(0xFFE860), Hex(0x3A1E10), 3.2);
    Banner(cr, 64, 128, 192, 32);
    // score plate with its label on the left
    RoundedRect(cr, 2, 196, 188, 24, 10);
    SetColor(cr, Hex(0x000000, 0.3));
    cairo_fill(cr);
    // the label sits between the tip of the mirrored banner's tail (plate x 30)
    // and the first digit (x 70)
    DrawTextFitted(cr, "SCORE", kFontSans, 13, true, 50, 206, 36, 12, Hex(0xFFE27A), Hex(0x1A1E48), 2.2);
    // the word after the day number
    // drawn at x 72: the digits end at 86 and the mode text starts at 128
    DrawTextFitted(cr, "日目", kFontSans, 15, true, 192 + 32, 208, 30, 16, Hex(0xFFFFFF), Hex(0x102050), 3.0);
    // gauge pieces: life (x 0..96) and bomber (x 96..192)
    cairo_save(cr);
    cairo_translate(cr, 0, 224);
    GaugeCap(cr, 0, true, 1);
    GaugeMiddle(cr, 32);
    GaugeCap(cr, 64, false, 0);
    GaugeCap(cr, 96, true, 2);
    GaugeMiddle(cr, 128);
    GaugeCap(cr, 160, false, 0);
    cairo_restore(cr);
    out.push_back(Png("\\2D\\INTERFACE01.PNG", canvas));
  }
  {
    Canvas life(128, 128);
    BarTexture(life, Hex(0x2EC860), Hex(0xC8FF7A), 11);
    out.push_back(Png("\\2D\\INTERFACE02.PNG", life));
    Canvas bomber(128, 128);
    BarTexture(bomber, Hex(0xFF5A1E), Hex(0xFFE25A), 23);
    out.push_back(Png("\\2D\\INTERFACE03.PNG", bomber));
  }
  {
    // The endless finale: a starry night over the meadow, the heroine resting by
    // her flower; the left part stays calm behind the tally text.
    Canvas full(640, 480);
    cairo_t* cr = full.cr();
    cairo_rectangle(cr, 0, 0, 640, 480);
    FillVertical(cr, 0, 480, Hex(0x0C1440), Hex(0x3A4A9A));
    Rng rng(99);
    for (int i = 0; i < 160; ++i) {
      const double x = rng.Range(0, 640), y = rng.Range(0, 360), r = rng.Range(0.6, 1.9);
      cairo_arc(cr, x, y, r, 0, 2 * M_PI);
      SetColor(cr, Hex(0xFFFFFF, rng.Range(0.4, 1.0)));
      cairo_fill(cr);
    }
    for (int i = 0; i < 6; ++i) {
      StarPath(cr, rng.Range(300, 620), rng.Range(20, 200), 6, 1.5, 4, 0);
      SetColor(cr, Hex(0xFFF6C0));
      cairo_fill(cr);
    }
    // the crescent: the moon's disc less its shadowed part, so the sky shows
    // through the bite
    cairo_save(cr);
    cairo_arc(cr, 560, 80, 38, 0, 2 * M_PI);
    cairo_clip(cr);
    cairo_rectangle(cr, 0, 0, 640, 480);
    cairo_arc(cr, 576, 70, 34, 0, 2 * M_PI);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    SetColor(cr, Hex(0xFFF4C8));
    cairo_fill(cr);
    cairo_restore(cr);
    cairo_new_path(cr);
    cairo_move_to(cr, 0, 480);
    for (int x = 0; x <= 640; x += 8) cairo_line_to(cr, x, 380 - 30 * std::sin(x * 0.006 + 0.4));
    cairo_line_to(cr, 640, 480);
    cairo_close_path(cr);
    FillVertical(cr, 340, 480, Hex(0x2A6A4A), Hex(0x12301E));
    for (int i = 0; i < 40; ++i) DrawDaisy(cr, rng.Range(0, 640), rng.Range(400, 478), rng.Range(3, 6), rng.Int(0, 5));
    DrawFlower(cr, 470, 430, 230, 1.0);
    DrawHeroineAt(cr, 560, 440, 1.7, 1, 13, false);
    RoundedRect(cr, 16, 56, 420, 160, 14);
    SetColor(cr, Hex(0x000010, 0.45));
    cairo_fill(cr);
    for (int part = 0; part < 2; ++part) {
      Canvas piece(part == 0 ? 512 : 128, 512);
      cairo_set_source_surface(piece.cr(), full.surface(), part == 0 ? 0 : -512, 0);
      cairo_paint(piece.cr());
      out.push_back(Png(part == 0 ? "\\2D\\INTERFACE04.PNG" : "\\2D\\INTERFACE05.PNG", piece));
    }
  }
  return out;
}

}  // namespace nimbrel::assetgen
