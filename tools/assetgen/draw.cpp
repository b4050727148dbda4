/*
 * Builds pictures in memory with Cairo and text through Pango, and turns them into PNG bytes. A
 * Canvas owns its surface and context, while the free helpers work on a caller's context, either
 * adding to its current path or painting at once. Text is measured and outlined from identically
 * built layouts, so centring and fitting agree with what is drawn. The noise functions need no
 * context and depend on their arguments alone. Code that edits pixels directly calls Pixels first
 * and MarkDirty afterwards, so that Cairo sees the change.
 */
#include "draw.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>

namespace nimbrel::assetgen {

// Alpha is blended like the colours, and t is not clamped: 0 gives a, 1 gives b, and values
// outside that range extrapolate.
Rgba Mix(Rgba a, Rgba b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

Canvas::Canvas(int width, int height)
    : surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)),
      cr_(cairo_create(surface_)),
      width_(width),
      height_(height) {}

Canvas::~Canvas() {
  cairo_destroy(cr_);
  cairo_surface_destroy(surface_);
}

uint32_t* Canvas::Pixels() {
  cairo_surface_flush(surface_);
  return reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(surface_));
}

// Cairo gives the stride in bytes and ARGB32 takes four per pixel. Step between rows by this, not
// by the width, as rows may be padded.
int Canvas::StridePixels() const { return cairo_image_surface_get_stride(surface_) / 4; }

void Canvas::MarkDirty() { cairo_surface_mark_dirty(surface_); }

namespace {
cairo_status_t AppendBytes(void* closure, const unsigned char* data, unsigned int length) {
  auto* out = static_cast<std::vector<uint8_t>*>(closure);
  out->insert(out->end(), data, data + length);
  return CAIRO_STATUS_SUCCESS;
}
}  // namespace

std::vector<uint8_t> Canvas::Png() {
  std::vector<uint8_t> out;
  cairo_surface_flush(surface_);
  // Cairo hands over the file in chunks, so a failure midway could leave a partial picture;
  // clearing makes an empty result mean failure.
  if (cairo_surface_write_to_png_stream(surface_, AppendBytes, &out) != CAIRO_STATUS_SUCCESS) out.clear();
  return out;
}

void SetColor(cairo_t* cr, Rgba c) { cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a); }

void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
  // Limits the radius to half the shorter side, so corner arcs cannot overlap: a 40x10 box asked
  // for 8 gets 5 and has half-circle ends. Cairo joins successive arcs with the straight edges.
  r = std::min({r, w / 2, h / 2});
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
  cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

void StarPath(cairo_t* cr, double cx, double cy, double outer, double inner, int points, double rotation) {
  cairo_new_sub_path(cr);
  for (int i = 0; i < points * 2; ++i) {
    // Y grows downwards, so the quarter turn back puts the first outer point at the top. Five
    // points give ten vertices 36 degrees apart, alternating outer and inner radius.
    const double a = rotation + M_PI * i / points - M_PI / 2;
    const double r = (i % 2 == 0) ? outer : inner;
    cairo_line_to(cr, cx + r * std::cos(a), cy + r * std::sin(a));
  }
  cairo_close_path(cr);
}

void Ellipse(cairo_t* cr, double cx, double cy, double rx, double ry) {
  cairo_save(cr);
  cairo_translate(cr, cx, cy);
  cairo_scale(cr, rx, ry);
  cairo_new_sub_path(cr);
  cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
  // Restoring undoes the scaling but keeps the path, so a later stroke has an even width instead
  // of a stretched one.
  cairo_restore(cr);
}

void RadialGlow(cairo_t* cr, double cx, double cy, double r, Rgba inner, double falloff) {
  cairo_pattern_t* p = cairo_pattern_create_radial(cx, cy, 0, cx, cy, r);
  for (int i = 0; i <= 8; ++i) {
    const double t = i / 8.0;
    // Nine stops approximate a power curve. With falloff 1 the alpha halfway out is a quarter of
    // the centre's; with falloff 0 the fade is linear.
    const double a = std::pow(1.0 - t, 1.0 + falloff) * inner.a;
    cairo_pattern_add_color_stop_rgba(p, t, inner.r, inner.g, inner.b, a);
  }
  cairo_set_source(cr, p);
  cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
}

namespace {

// The same rendering options everywhere, whatever the machine's font settings.
PangoLayout* MakeLayout(cairo_t* cr, const std::string& utf8, const std::string& family, double pixels, bool bold) {
  // The caller owns the returned layout and releases it with g_object_unref.
  PangoLayout* layout = pango_cairo_create_layout(cr);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  // Without hinting, glyph shapes and advances scale almost linearly with size, which
  // DrawTextFitted relies on when it shrinks by a ratio.
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  pango_cairo_context_set_font_options(pango_layout_get_context(layout), options);
  // The options were changed on the context behind the layout's back, so the layout must be told
  // to drop anything computed from the old ones.
  pango_layout_context_changed(layout);
  cairo_font_options_destroy(options);
  PangoFontDescription* font = pango_font_description_new();
  pango_font_description_set_family(font, family.c_str());
  pango_font_description_set_weight(font, bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  // An absolute size is in Pango units per device unit, so the screen resolution does not affect
  // it.
  pango_font_description_set_absolute_size(font, pixels * PANGO_SCALE);
  pango_layout_set_font_description(layout, font);
  pango_font_description_free(font);
  pango_layout_set_text(layout, utf8.c_str(), -1);
  return layout;
}

}  // namespace

TextBox MeasureText(cairo_t* cr, const std::string& utf8, const std::string& family, double pixels, bool bold) {
  PangoLayout* layout = MakeLayout(cr, utf8, family, pixels, bold);
  PangoRectangle ink, logical;
  pango_layout_get_extents(layout, &ink, &logical);
  TextBox box{};
  box.inkX = ink.x / double(PANGO_SCALE);
  box.inkY = ink.y / double(PANGO_SCALE);
  box.inkW = ink.width / double(PANGO_SCALE);
  box.inkH = ink.height / double(PANGO_SCALE);
  box.logW = logical.width / double(PANGO_SCALE);
  box.logH = logical.height / double(PANGO_SCALE);
  box.baseline = pango_layout_get_baseline(layout) / double(PANGO_SCALE);
  g_object_unref(layout);
  return box;
}

void TextPath(cairo_t* cr, const std::string& utf8, const std::string& family, double pixels, bool bold, double x,
              double y) {
  PangoLayout* layout = MakeLayout(cr, utf8, family, pixels, bold);
  cairo_move_to(cr, x, y);
  pango_cairo_layout_path(cr, layout);
  g_object_unref(layout);
}

TextBox DrawTextCentered(cairo_t* cr, const std::string& utf8, const std::string& family, double pixels, bool bold,
                         double cx, double cy, Rgba fill, Rgba outline, double outlineWidth) {
  const TextBox box = MeasureText(cr, utf8, family, pixels, bold);
  // Cancels the ink's offset within the layout: for cx 100, inkX 2 and inkW 40, x is 78 and the
  // ink spans 80 to 120.
  const double x = cx - box.inkX - box.inkW / 2, y = cy - box.inkY - box.inkH / 2;
  // Drops any path left by the caller, which would otherwise be stroked and filled with the
  // letters.
  cairo_new_path(cr);
  TextPath(cr, utf8, family, pixels, bold, x, y);
  if (outlineWidth > 0 && outline.a > 0) {
    SetColor(cr, outline);
    cairo_set_line_width(cr, outlineWidth);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    // Stroked before the fill and with the path kept. An opaque fill then covers the inner half,
    // so a width of 4 shows 2 pixels of rim.
    cairo_stroke_preserve(cr);
  }
  SetColor(cr, fill);
  cairo_fill(cr);
  // Only the ink origin moves to canvas coordinates; the baseline stays relative to the layout
  // top, and the ink size excludes the outline.
  TextBox placed = box;
  placed.inkX += x;
  placed.inkY += y;
  return placed;
}

TextBox DrawTextFitted(cairo_t* cr, const std::string& utf8, const std::string& family, double pixels, bool bold,
                       double cx, double cy, double maxW, double maxH, Rgba fill, Rgba outline,
                       double outlineWidth) {
  TextBox box = MeasureText(cr, utf8, family, pixels, bold);
  const double need = std::max(box.inkW / std::max(maxW, 1.0), box.inkH / std::max(maxH, 1.0));
  // The tighter direction decides: ink of 120x20 in a 60x40 limit needs 2, so 32 pixels become 16.
  // Text that already fits is not enlarged, and the outline width is neither scaled nor counted.
  if (need > 1.0) pixels /= need;
  return DrawTextCentered(cr, utf8, family, pixels, bold, cx, cy, fill, outline, outlineWidth);
}

void FillVertical(cairo_t* cr, double y0, double y1, Rgba top, Rgba bottom, bool preserve) {
  cairo_pattern_t* p = cairo_pattern_create_linear(0, y0, 0, y1);
  cairo_pattern_add_color_stop_rgba(p, 0, top.r, top.g, top.b, top.a);
  cairo_pattern_add_color_stop_rgba(p, 1, bottom.r, bottom.g, bottom.b, bottom.a);
  cairo_set_source(cr, p);
  if (preserve) {
    cairo_fill_preserve(cr);
  } else {
    cairo_fill(cr);
  }
  cairo_pattern_destroy(p);
}

namespace {
double Lattice(int x, int y, uint32_t seed) {
  // Unsigned arithmetic wraps by definition, so negative coordinates and overflow still hash to
  // the same value everywhere.
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  return (h & 0xFFFFFF) / double(0xFFFFFF);
}
// The slope is zero at 0 and 1, so neighbouring noise cells meet without a visible crease.
double Smooth(double t) { return t * t * (3 - 2 * t); }
}  // namespace

double TileNoise(double x, double y, int px, int py, uint32_t seed) {
  // Floor, not truncation, keeps the fraction in 0..1 for negative input: -0.25 is cell -1 with
  // fraction 0.75.
  const double fx = std::floor(x), fy = std::floor(y);
  const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
  const double tx = Smooth(x - fx), ty = Smooth(y - fy);
  // The second modulo handles negative cells: with period 4, cell -1 becomes 3 and cell 4 becomes
  // 0, so opposite edges share lattice values. Both periods must be positive.
  auto at = [&](int i, int j) { return Lattice(((i % px) + px) % px, ((j % py) + py) % py, seed); };
  const double a = at(ix, iy), b = at(ix + 1, iy), c = at(ix, iy + 1), d = at(ix + 1, iy + 1);
  return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

double TileFbm(double x, double y, int px, int py, uint32_t seed, int octaves) {
  double sum = 0, amp = 0.5, norm = 0;
  for (int o = 0; o < octaves; ++o) {
    sum += amp * TileNoise(x, y, px, py, seed + o * 101);
    norm += amp;
    x *= 2;
    y *= 2;
    // The periods double along with the coordinates, so every octave still repeats over the
    // original tile.
    px *= 2;
    py *= 2;
    amp *= 0.5;
  }
  // Dividing by the summed weights (0.875 for three octaves) keeps the result in 0..1; at least
  // one octave is needed.
  return sum / norm;
}

}  // namespace nimbrel::assetgen

namespace nimbrel::assetgen {

namespace {
struct ReadState {
  const std::vector<uint8_t>* data;
  size_t at;
};
cairo_status_t ReadBytes(void* closure, unsigned char* out, unsigned int length) {
  auto* s = static_cast<ReadState*>(closure);
  // Cairo expects exactly the requested length, so a truncated PNG is reported as an error instead
  // of being partly filled.
  if (s->at + length > s->data->size()) return CAIRO_STATUS_READ_ERROR;
  std::copy(s->data->begin() + s->at, s->data->begin() + s->at + length, out);
  s->at += length;
  return CAIRO_STATUS_SUCCESS;
}
}  // namespace

std::vector<uint8_t> FlattenPreview(const std::vector<uint8_t>& png, Rgba background, double scale) {
  ReadState state{&png, 0};
  cairo_surface_t* image = cairo_image_surface_create_from_png_stream(ReadBytes, &state);
  // A failed decode still returns a surface object carrying the error, which is released before
  // giving back an empty result.
  if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(image);
    return {};
  }
  const int w = cairo_image_surface_get_width(image), h = cairo_image_surface_get_height(image);
  Canvas canvas(static_cast<int>(w * scale), static_cast<int>(h * scale));
  SetColor(canvas.cr(), background);
  cairo_paint(canvas.cr());
  // The scale must precede setting the source, because Cairo fixes the pattern's placement using
  // the transform in force at that moment.
  cairo_scale(canvas.cr(), scale, scale);
  cairo_set_source_surface(canvas.cr(), image, 0, 0);
  // The filter belongs to the source pattern just installed, so it is set after it; nearest keeps
  // enlarged pixels hard-edged.
  cairo_pattern_set_filter(cairo_get_source(canvas.cr()), CAIRO_FILTER_NEAREST);
  cairo_paint(canvas.cr());
  cairo_surface_destroy(image);
  return canvas.Png();
}

}  // namespace nimbrel::assetgen
