// The present through the CPU, for software rasterisers: the picture, read
// back from OpenGL, is scaled into an SDL surface (the window's own, or one in
// memory for an offscreen present target). Scaling 640x480 pixels up to a
// desktop-sized window costs a rasteriser on the CPU several times what a plain
// stretch of the rows does, so there the stretch is the cheaper way to show it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

struct SDL_Surface;

namespace nimbrel {

class CpuPresenter {
 public:
  // Up to `helpers` threads of its own share each stretch with the caller's
  // (started on the first stretch, stopped with the presenter).
  explicit CpuPresenter(int helpers = DefaultHelpers());
  ~CpuPresenter();
  CpuPresenter(const CpuPresenter&) = delete;
  CpuPresenter& operator=(const CpuPresenter&) = delete;

  // One helper for each processor past the first, at most three.
  static int DefaultHelpers();

  // The byte order the picture must be read in to match `surface`'s pixels:
  // true for blue, green, red, alpha (or unused), false for red, green, blue,
  // alpha. Returns false for surfaces of any other layout.
  static bool ReadOrderFor(const SDL_Surface& surface, bool* bgra);

  // Room for a picture of w x h 32-bit pixels, top row first, to read into.
  uint32_t* Picture(int w, int h);

  // Shows the picture read last in `dst` at the rectangle (x, y, w, h),
  // scaled with the nearest pixel or linearly, both sampling at pixel centres
  // as a texture would. The bars around it are cleared only when the surface,
  // its size or the rectangle changed since the last call: a surface keeps its
  // pixels between frames. False for a surface of another pixel size or a
  // rectangle outside it.
  bool Show(SDL_Surface* dst, int x, int y, int w, int h, bool linear);

  // A linear sample: two source positions and the weight of the second, 0..256.
  struct Tap {
    int first, second;
    uint32_t weight;
  };

 private:
  // One stretch: the output's first pixel, its pitch and size.
  struct Job {
    uint8_t* out = nullptr;
    int pitch = 0, w = 0, h = 0;
    bool linear = false;
  };
  void Stretch(const Job& job);
  void StretchBand(const Job& job, int band);
  void StretchNearest(const Job& job, int first, int last);
  void StretchLinear(const Job& job, int first, int last, std::vector<uint8_t>& scratch);
  void Work(int band);

  std::vector<uint32_t> pixels_;
  int width_ = 0, height_ = 0;
  std::vector<int> columns_;             // nearest: each output column's source column
  std::vector<Tap> taps_;                // linear: each output column's two source columns
  std::vector<uint16_t> columnWeights_;  // linear: per byte of an output row
  std::vector<std::vector<uint8_t>> scratch_;  // linear: each band's rows

  int helpers_ = 0;
  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable start_, finished_;
  Job job_;
  uint64_t generation_ = 0;
  int running_ = 0;
  bool quit_ = false;

  const SDL_Surface* lastDst_ = nullptr;
  const void* lastPixels_ = nullptr;
  int lastSize_[2] = {0, 0};
  int lastRect_[4] = {0, 0, 0, 0};
};

}  // namespace nimbrel
