// The present through the CPU, for software rasterisers: the picture, read
// back from OpenGL, is scaled into an SDL surface (the window's own, or one in
// memory for an offscreen present target). Scaling 640x480 pixels up to a
// desktop-sized window costs a rasteriser on the CPU several times what a plain
// stretch of the rows does, so there the stretch is the cheaper way to show it.
#pragma once

#include <cstdint>
#include <vector>

struct SDL_Surface;

namespace nimbrel {

class CpuPresenter {
 public:
  // The byte order the picture must be read in to match `surface`'s pixels:
  // true for blue, green, red, alpha (or unused), false for red, green, blue,
  // alpha. Returns false for surfaces of any other layout.
  static bool ReadOrderFor(const SDL_Surface& surface, bool* bgra);

  // Room for a picture of w x h 32-bit pixels, top row first, to read into.
  uint32_t* Picture(int w, int h);

  // Shows the picture read last in `dst` at the rectangle (x, y, w, h), scaled
  // with the nearest pixel or linearly. The bars around it are cleared only
  // when the surface, its size or the rectangle changed since the last call:
  // a surface keeps its pixels between frames. False when SDL cannot stretch
  // into `dst`.
  bool Show(SDL_Surface* dst, int x, int y, int w, int h, bool linear);

  // The next Show clears the bars again (the surface lost its pixels).
  void Forget() { lastDst_ = nullptr; }

  // A linear sample: two source positions and the weight of the second, 0..256.
  struct Tap {
    int first, second;
    uint32_t weight;
  };

 private:
  void StretchNearest(uint8_t* out, int pitch, int w, int h);
  void StretchLinear(uint8_t* out, int pitch, int w, int h);

  std::vector<uint32_t> pixels_;
  std::vector<int> columns_;     // nearest: each output column's source column
  std::vector<Tap> taps_;        // linear: each output column's two source columns
  std::vector<uint16_t> columnWeights_, rowWeights_;  // linear: per byte of an output row
  std::vector<uint8_t> rows_;    // linear: two source rows stretched across, and room to stretch one
  int width_ = 0, height_ = 0;
  const SDL_Surface* lastDst_ = nullptr;
  const void* lastPixels_ = nullptr;
  int lastSize_[2] = {0, 0};
  int lastRect_[4] = {0, 0, 0, 0};
};

}  // namespace nimbrel
