// The application icon for the desktop: the guarded flower against the meadow
// sky, in a rounded tile with the game's golden rim. Written as hicolor PNGs of
// every usual size and as a scalable SVG drawn by the same code.
#include <cairo-svg.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "assetgen.h"
#include "draw.h"
#include "figures.h"
#include "fs/file_system.h"

namespace nimbrel::assetgen {
namespace {

constexpr double kUnits = 256;  // the drawing's own square, scaled to each size

// Small sizes show the bloom alone, large enough to read; from 48 pixels up the
// whole flower stands in its meadow.
void DrawIcon(cairo_t* cr, double pixels) {
  const bool closeUp = pixels < 48;
  cairo_save(cr);
  cairo_scale(cr, pixels / kUnits, pixels / kUnits);
  const double inset = closeUp ? 4 : 10, radius = closeUp ? 40 : 48;
  RoundedRect(cr, inset, inset, kUnits - 2 * inset, kUnits - 2 * inset, radius);
  cairo_save(cr);
  cairo_clip_preserve(cr);
  FillVertical(cr, inset, kUnits - inset, Hex(0x7CC8FF), Hex(0xFFF2D6));
  if (closeUp) {
    DrawFlower(cr, 128, 128 + 440, 440, 1.0);
  } else {
    RadialGlow(cr, 196, 64, 70, Hex(0xFFF6B0, 0.9));
    // the meadow: a low hill with a few daisies
    cairo_move_to(cr, 0, 196);
    cairo_curve_to(cr, 70, 176, 186, 176, kUnits, 200);
    cairo_line_to(cr, kUnits, kUnits);
    cairo_line_to(cr, 0, kUnits);
    cairo_close_path(cr);
    FillVertical(cr, 176, kUnits, Hex(0x8EDC6A), Hex(0x3E9A3C));
    DrawDaisy(cr, 52, 214, 11, 0);
    DrawDaisy(cr, 206, 222, 10, 3);
    DrawDaisy(cr, 176, 236, 8, 1);
    DrawFlower(cr, 128, 226, 170, 1.0);
  }
  cairo_restore(cr);
  // the rim, as on the game's medallions
  RoundedRect(cr, inset, inset, kUnits - 2 * inset, kUnits - 2 * inset, radius);
  SetColor(cr, Hex(0xFFE27A));
  cairo_set_line_width(cr, closeUp ? 14 : 10);
  cairo_stroke_preserve(cr);
  SetColor(cr, Hex(0x5A3A2A));
  cairo_set_line_width(cr, closeUp ? 6 : 3);
  cairo_stroke(cr);
  cairo_restore(cr);
}

cairo_status_t AppendBytes(void* closure, const unsigned char* data, unsigned int length) {
  auto* out = static_cast<std::vector<uint8_t>*>(closure);
  out->insert(out->end(), data, data + length);
  return CAIRO_STATUS_SUCCESS;
}

std::vector<uint8_t> Svg() {
  std::vector<uint8_t> out;
  cairo_surface_t* surface = cairo_svg_surface_create_for_stream(AppendBytes, &out, kUnits, kUnits);
  cairo_t* cr = cairo_create(surface);
  DrawIcon(cr, kUnits);
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  cairo_surface_destroy(surface);
  return out;
}

bool Write(const std::string& folder, const std::string& name, const std::vector<uint8_t>& data) {
  if (data.empty() || !MakeDirectories(folder)) return false;
  return WriteWholeFileAtomic(folder + "/" + name, data.data(), data.size());
}

constexpr int kSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};  // as dist/CMakeLists.txt installs them

}  // namespace

bool WriteIcons(const std::string& dir) {
  for (int size : kSizes) {
    Canvas canvas(size, size);
    DrawIcon(canvas.cr(), size);
    const std::string folder = dir + "/hicolor/" + std::to_string(size) + "x" + std::to_string(size) + "/apps";
    if (!Write(folder, "nimbrel.png", canvas.Png())) {
      std::fprintf(stderr, "assetgen: cannot write %s/nimbrel.png\n", folder.c_str());
      return false;
    }
  }
  if (!Write(dir + "/hicolor/scalable/apps", "nimbrel.svg", Svg())) {
    std::fprintf(stderr, "assetgen: cannot write %s/hicolor/scalable/apps/nimbrel.svg\n", dir.c_str());
    return false;
  }
  return true;
}

}  // namespace nimbrel::assetgen
