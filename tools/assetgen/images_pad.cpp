// The pad's button glyphs, drawn in the manner of the key caps of the common
// image: the same navy rim, the same light face and the same pink badge with the
// button's number. One row of 24x24 cells per pad layout (generic, Xbox-style,
// PlayStation-style, Nintendo-style, in that order), one cell per input slot 4
// to 19 at x = 24 (slot - 4), as the game's prompts look them up.
#include <cmath>
#include <string>

#include "assetgen.h"
#include "draw.h"

namespace nimbrel::assetgen {

namespace {

constexpr Rgba kRim = Hex(0x1E2A48);
constexpr Rgba kFaceTop = Hex(0xFFFFFF);
constexpr Rgba kFaceBottom = Hex(0xB8C4DC);

enum class Shape { Face, Shoulder, Trigger, Pill, Stick };
// What a face button shows: a letter or one of the four shapes.
enum class Mark { Text, Cross, Circle, Square, Triangle, Diamond };

struct Glyph {
  Shape shape;
  const char* text;
  Mark mark = Mark::Text;
  uint32_t ink = 0x1E2A48;  // the mark's colour
  int position = 0;  // a generic face button: 0 south, 1 east, 2 west, 3 north
};

// Cells of buttons 1..16 (A, B, X, Y, LB, RB, Back, Start, the stick clicks,
// the triggers, guide, the extra button and the two paddles) per layout.
struct Layout {
  Glyph glyphs[16];
};

const Layout kLayouts[4] = {
    // Generic: the face buttons by their place in the diamond.
    {{{Shape::Face, "", Mark::Diamond, 0x1E2A48, 0}, {Shape::Face, "", Mark::Diamond, 0x1E2A48, 1},
      {Shape::Face, "", Mark::Diamond, 0x1E2A48, 2}, {Shape::Face, "", Mark::Diamond, 0x1E2A48, 3},
      {Shape::Shoulder, "L1"}, {Shape::Shoulder, "R1"}, {Shape::Pill, "SELECT"}, {Shape::Pill, "START"},
      {Shape::Stick, "L3"}, {Shape::Stick, "R3"}, {Shape::Trigger, "L2"}, {Shape::Trigger, "R2"},
      {Shape::Pill, "HOME"}, {Shape::Pill, "MISC"}, {Shape::Pill, "P1"}, {Shape::Pill, "P2"}}},
    // Xbox-style: the letters in their colours.
    {{{Shape::Face, "A", Mark::Text, 0x3C9A1E}, {Shape::Face, "B", Mark::Text, 0xD0302A},
      {Shape::Face, "X", Mark::Text, 0x2A64C8}, {Shape::Face, "Y", Mark::Text, 0xC89400},
      {Shape::Shoulder, "LB"}, {Shape::Shoulder, "RB"}, {Shape::Pill, "VIEW"}, {Shape::Pill, "MENU"},
      {Shape::Stick, "LS"}, {Shape::Stick, "RS"}, {Shape::Trigger, "LT"}, {Shape::Trigger, "RT"},
      {Shape::Pill, "GUIDE"}, {Shape::Pill, "SHARE"}, {Shape::Pill, "P1"}, {Shape::Pill, "P2"}}},
    // PlayStation-style: the four shapes in their colours.
    {{{Shape::Face, "", Mark::Cross, 0x3A6AC8}, {Shape::Face, "", Mark::Circle, 0xD03C3C},
      {Shape::Face, "", Mark::Square, 0xB0489C}, {Shape::Face, "", Mark::Triangle, 0x1E9470},
      {Shape::Shoulder, "L1"}, {Shape::Shoulder, "R1"}, {Shape::Pill, "SHARE"}, {Shape::Pill, "OPTIONS"},
      {Shape::Stick, "L3"}, {Shape::Stick, "R3"}, {Shape::Trigger, "L2"}, {Shape::Trigger, "R2"},
      {Shape::Pill, "PS"}, {Shape::Pill, "MIC"}, {Shape::Pill, "P1"}, {Shape::Pill, "P2"}}},
    // Nintendo-style: plain letters, minus and plus.
    {{{Shape::Face, "A"}, {Shape::Face, "B"}, {Shape::Face, "X"}, {Shape::Face, "Y"},
      {Shape::Shoulder, "L"}, {Shape::Shoulder, "R"}, {Shape::Face, "−"}, {Shape::Face, "+"},
      {Shape::Stick, "LS"}, {Shape::Stick, "RS"}, {Shape::Trigger, "ZL"}, {Shape::Trigger, "ZR"},
      {Shape::Pill, "HOME"}, {Shape::Pill, "CAP"}, {Shape::Pill, "P1"}, {Shape::Pill, "P2"}}},
};

void FillBody(cairo_t* cr, double y0, double y1) {
  FillVertical(cr, y0, y1, kFaceTop, kFaceBottom, true);
  SetColor(cr, kRim);
  cairo_set_line_width(cr, 1.6);
  cairo_stroke(cr);
}

void DrawMark(cairo_t* cr, const Glyph& g, double cx, double cy) {
  const Rgba ink = Hex(g.ink);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_line_width(cr, 1.9);
  SetColor(cr, ink);
  switch (g.mark) {
    case Mark::Text:
      DrawTextFitted(cr, g.text, kFontSans, 12, true, cx, cy, 10, 10, ink, Hex(0, 0), 0);
      break;
    case Mark::Cross:
      cairo_move_to(cr, cx - 4, cy - 4);
      cairo_line_to(cr, cx + 4, cy + 4);
      cairo_move_to(cr, cx + 4, cy - 4);
      cairo_line_to(cr, cx - 4, cy + 4);
      cairo_stroke(cr);
      break;
    case Mark::Circle:
      cairo_arc(cr, cx, cy, 4.3, 0, 2 * M_PI);
      cairo_stroke(cr);
      break;
    case Mark::Square:
      cairo_rectangle(cr, cx - 3.8, cy - 3.8, 7.6, 7.6);
      cairo_stroke(cr);
      break;
    case Mark::Triangle:
      cairo_move_to(cr, cx, cy - 4.8);
      cairo_line_to(cr, cx + 4.8, cy + 3.4);
      cairo_line_to(cr, cx - 4.8, cy + 3.4);
      cairo_close_path(cr);
      cairo_stroke(cr);
      break;
    case Mark::Diamond: {
      // Four dots where the face buttons sit; the one meant is filled.
      const double dx[4] = {0, 4.6, -4.6, 0}, dy[4] = {4.6, 0, 0, -4.6};
      for (int i = 0; i < 4; ++i) {
        cairo_new_path(cr);
        cairo_arc(cr, cx + dx[i], cy + dy[i], 2.3, 0, 2 * M_PI);
        SetColor(cr, i == g.position ? Hex(0xE0508C) : Hex(0x1E2A48, 0.35));
        cairo_fill(cr);
      }
      break;
    }
  }
}

void PadGlyph(cairo_t* cr, double x, double y, const Glyph& g, int number) {
  cairo_save(cr);
  // The body keeps to the upper left, so the badge leaves its label readable.
  const double cx = x + 10, cy = y + 10;
  switch (g.shape) {
    case Shape::Face:
      cairo_new_path(cr);
      cairo_arc(cr, cx, cy, 8.8, 0, 2 * M_PI);
      FillBody(cr, y + 1, y + 19);
      DrawMark(cr, g, cx, cy);
      break;
    case Shape::Shoulder:
      RoundedRect(cr, x + 1.5, y + 2, 20, 11, 5);
      FillBody(cr, y + 2, y + 13);
      DrawTextFitted(cr, g.text, kFontSans, 10, true, x + 11, y + 7.5, 15, 7.5, kRim, Hex(0, 0), 0);
      break;
    case Shape::Trigger:
      cairo_new_path(cr);
      cairo_move_to(cr, x + 3, y + 15);
      cairo_line_to(cr, x + 3, y + 7);
      cairo_curve_to(cr, x + 3, y + 0.5, x + 19, y + 0.5, x + 19, y + 7);
      cairo_line_to(cr, x + 19, y + 15);
      cairo_close_path(cr);
      FillBody(cr, y + 1.5, y + 15);
      DrawTextFitted(cr, g.text, kFontSans, 10, true, x + 11, y + 8.5, 13, 7.5, kRim, Hex(0, 0), 0);
      break;
    case Shape::Pill:
      RoundedRect(cr, x + 1, y + 2.5, 22, 9.5, 4.75);
      FillBody(cr, y + 2.5, y + 12);
      DrawTextFitted(cr, g.text, kFontSans, 8, true, x + 12, y + 7.25, 18.5, 6, kRim, Hex(0, 0), 0);
      break;
    case Shape::Stick:
      cairo_new_path(cr);
      cairo_arc(cr, cx, cy, 8.8, 0, 2 * M_PI);
      FillBody(cr, y + 1, y + 19);
      // The stick's dished top.
      cairo_arc(cr, cx, cy, 6, 0, 2 * M_PI);
      SetColor(cr, Hex(0x1E2A48, 0.45));
      cairo_set_line_width(cr, 1.0);
      cairo_stroke(cr);
      DrawTextFitted(cr, g.text, kFontSans, 9, true, cx, cy, 10, 7.5, kRim, Hex(0, 0), 0);
      break;
  }
  // The button's number, as on the key caps.
  const double bx = x + 17.5, by = y + 17.5;
  cairo_new_path(cr);
  cairo_arc(cr, bx, by, 6.2, 0, 2 * M_PI);
  SetColor(cr, Hex(0xE0508C));
  cairo_fill_preserve(cr);
  SetColor(cr, Hex(0xFFFFFF));
  cairo_set_line_width(cr, 1.0);
  cairo_stroke(cr);
  DrawTextFitted(cr, std::to_string(number), kFontSans, 9.5, true, bx, by, 9.5, 8, Hex(0xFFFFFF), Hex(0, 0), 0);
  cairo_restore(cr);
}

}  // namespace

AssetList MakePadGlyphs() {
  Canvas canvas(512, 128);
  for (int row = 0; row < 4; ++row) {
    for (int i = 0; i < 16; ++i) {
      PadGlyph(canvas.cr(), 24.0 * i, 24.0 * row, kLayouts[row].glyphs[i], i + 1);
    }
  }
  AssetList out;
  out.push_back({"\\2D\\PAD01.PNG", canvas.Png()});
  return out;
}

}  // namespace nimbrel::assetgen
