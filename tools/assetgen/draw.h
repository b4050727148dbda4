// Drawing helpers over Cairo and Pango for the generated pictures.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <string>
#include <vector>

namespace nimbrel::assetgen {

struct Rgba {
  double r, g, b, a;
};
constexpr Rgba Hex(uint32_t rgb, double a = 1.0) {
  return {((rgb >> 16) & 255) / 255.0, ((rgb >> 8) & 255) / 255.0, (rgb & 255) / 255.0, a};
}
Rgba Mix(Rgba a, Rgba b, double t);

// A transparent ARGB picture with its Cairo context.
class Canvas {
 public:
  Canvas(int width, int height);
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  cairo_t* cr() const { return cr_; }
  cairo_surface_t* surface() const { return surface_; }
  int width() const { return width_; }
  int height() const { return height_; }

  // Premultiplied ARGB pixels, row by row (flushes pending drawing first).
  uint32_t* Pixels();
  int StridePixels() const;
  void MarkDirty();

  // The picture as PNG bytes.
  std::vector<uint8_t> Png();

 private:
  cairo_surface_t* surface_;
  cairo_t* cr_;
  int width_, height_;
};

void SetColor(cairo_t* cr, Rgba c);
void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double r);
void StarPath(cairo_t* cr, double cx, double cy, double outer, double inner, int points, double rotation);
void Ellipse(cairo_t* cr, double cx, double cy, double rx, double ry);
// A soft round glow: colour at the centre fading to nothing at radius r.
void RadialGlow(cairo_t* cr, double cx, double cy, double r, Rgba inner, double falloff = 1.0);

// Text through Pango. `font` is a Pango description such as "IPAPGothic Bold 20"
// (sizes in pixels: the generator renders at 96 dpi equivalence by using absolute sizes).
struct TextBox {
  double inkX, inkY, inkW, inkH;  // ink rectangle relative to the layout origin
  double logW, logH;              // logical size
  double baseline;                // from the layout top
};
TextBox MeasureText(cairo_t* cr, const std::string& utf8, const std::string& family, double pixels, bool bold);
// Adds the text outline to the current path with the layout origin at (x, y).
void TextPath(cairo_t* cr, const std::string& utf8, const std::string& family, double pixels, bool bold, double x,
              double y);
// Draws text centred (by its ink) on (cx, cy): an outline of `outlineWidth` in
// `outline` under a fill in `fill`. Returns the ink box used.
TextBox DrawTextCentered(cairo_t* cr, const std::string& utf8, const std::string& family, double pixels, bool bold,
                         double cx, double cy, Rgba fill, Rgba outline, double outlineWidth);
// Like DrawTextCentered but shrinks the size until the ink fits maxW x maxH.
TextBox DrawTextFitted(cairo_t* cr, const std::string& utf8, const std::string& family, double pixels, bool bold,
                       double cx, double cy, double maxW, double maxH, Rgba fill, Rgba outline,
                       double outlineWidth);
// The bold caption letters of the effect sheets: a rim and a two-colour fill,
// shrunk to fit maxW x maxH, centred on (cx, cy).
void DrawCaption(cairo_t* cr, const std::string& text, double cx, double cy, double size, double maxW, double maxH,
                 Rgba top, Rgba bottom, double rim);
// Fills the current path with a vertical gradient from top to bottom colour.
void FillVertical(cairo_t* cr, double y0, double y1, Rgba top, Rgba bottom, bool preserve = false);

// A picture painted over a flat background and scaled, for looking at it.
std::vector<uint8_t> FlattenPreview(const std::vector<uint8_t>& png, Rgba background, double scale);

constexpr const char* kFontSans = "IPAPGothic";   // proportional, for titles and captions
constexpr const char* kFontMono = "IPAGothic";    // fixed pitch, for the glyph sheets

// Tileable value noise in 0..1 with integer periods px, py (in lattice cells).
double TileNoise(double x, double y, int px, int py, uint32_t seed);
// Fractal sum of TileNoise over a few octaves, still tileable.
double TileFbm(double x, double y, int px, int py, uint32_t seed, int octaves);

}  // namespace nimbrel::assetgen
