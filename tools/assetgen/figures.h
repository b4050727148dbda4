// The characters and the flower, drawn at any size: the sprite sheets use them
// cell by cell, the title and the finale pictures draw them large.
#pragma once

#include <cairo.h>

namespace nimbrel::assetgen {

// The heroine in the pose of a sheet cell (sheet 0 or 1, cell 0..15), standing
// on (x, groundY), `scale` times her sprite size; mirrored faces +x.
void DrawHeroineAt(cairo_t* cr, double x, double groundY, double scale, int sheet, int cell, bool mirrored);
// The enemy creature in the pose of an ENEMY01 cell (0..7).
void DrawCritterAt(cairo_t* cr, double x, double groundY, double scale, int cell, bool mirrored);
// The flower the heroine guards: a tall stem, leaves and a many-petalled bloom.
void DrawFlower(cairo_t* cr, double x, double groundY, double height, double openness);
// A small meadow flower (daisy-like), petals in a colour index 0..4.
void DrawDaisy(cairo_t* cr, double x, double y, double radius, int colour);

}  // namespace nimbrel::assetgen
