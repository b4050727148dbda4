#include "platform/gl/cpu_present.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace nimbrel {

bool CpuPresenter::ReadOrderFor(const SDL_Surface& surface, bool* bgra) {
  switch (surface.format->format) {
    case SDL_PIXELFORMAT_ARGB8888:
    case SDL_PIXELFORMAT_RGB888:  // XRGB: blue, green, red, unused in memory
      *bgra = true;
      return true;
    case SDL_PIXELFORMAT_ABGR8888:
    case SDL_PIXELFORMAT_BGR888:  // XBGR: red, green, blue, unused in memory
      *bgra = false;
      return true;
    default:
      return false;
  }
}

uint32_t* CpuPresenter::Picture(int w, int h) {
  width_ = w;
  height_ = h;
  pixels_.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
  return pixels_.data();
}

namespace {

// Output column i samples the picture at (i + 0.5) * from / to, as a texture
// sampled at pixel centres does.
int NearestSource(int i, int from, int to) {
  return static_cast<int>((2 * static_cast<int64_t>(i) + 1) * from / (2 * static_cast<int64_t>(to)));
}

// The two source positions and the weight of the second for output position
// i, with the edges clamped.
CpuPresenter::Tap LinearSource(int i, int from, int to) {
  // (i + 0.5) * from / to - 0.5 in 24.8 fixed point.
  const int64_t p = ((2 * static_cast<int64_t>(i) + 1) * from * 256) / (2 * static_cast<int64_t>(to)) - 128;
  if (p <= 0) return {0, 0, 0};
  const int first = static_cast<int>(p >> 8);
  if (first >= from - 1) return {from - 1, from - 1, 0};
  return {first, first + 1, static_cast<uint32_t>(p & 255)};
}

}  // namespace

void CpuPresenter::StretchNearest(uint8_t* out, int pitch, int w, int h) {
  columns_.resize(static_cast<size_t>(w));
  for (int i = 0; i < w; ++i) columns_[i] = NearestSource(i, width_, w);
  int lastRow = -1;
  const uint8_t* last = nullptr;
  for (int j = 0; j < h; ++j, out += pitch) {
    const int row = NearestSource(j, height_, h);
    if (row == lastRow) {
      std::memcpy(out, last, static_cast<size_t>(w) * 4);
      continue;
    }
    const uint32_t* from = pixels_.data() + static_cast<size_t>(row) * width_;
    auto* to = reinterpret_cast<uint32_t*>(out);
    for (int i = 0; i < w; ++i) to[i] = from[columns_[i]];
    lastRow = row;
    last = out;
  }
}

// The weighted sum of two rows of bytes, each byte with its own weight of b
// (0..256). Written plainly so that the compiler runs it on vector registers.
void Blend(uint8_t* out, const uint8_t* a, const uint8_t* b, const uint16_t* weight, size_t n) {
  for (size_t k = 0; k < n; ++k) {
    const uint32_t wb = weight[k];
    out[k] = static_cast<uint8_t>((a[k] * (256 - wb) + b[k] * wb + 128) >> 8);
  }
}

// Each source row is stretched across once into a row of the output's width
// (two are kept: the rows above and below the current output row), then the
// output row is the weighted sum of the two.
void CpuPresenter::StretchLinear(uint8_t* out, int pitch, int w, int h) {
  const size_t rowBytes = static_cast<size_t>(w) * 4;
  taps_.resize(static_cast<size_t>(w));
  columnWeights_.resize(rowBytes);
  for (int i = 0; i < w; ++i) {
    taps_[i] = LinearSource(i, width_, w);
    for (int c = 0; c < 4; ++c) columnWeights_[static_cast<size_t>(i) * 4 + c] = static_cast<uint16_t>(taps_[i].weight);
  }
  rows_.resize(rowBytes * 4);
  uint8_t* held[2] = {&rows_[0], &rows_[rowBytes]};
  auto* left = reinterpret_cast<uint32_t*>(&rows_[rowBytes * 2]);
  auto* right = reinterpret_cast<uint32_t*>(&rows_[rowBytes * 3]);
  int heldRow[2] = {-1, -1};
  auto across = [&](int row, int slot) {
    const uint32_t* from = pixels_.data() + static_cast<size_t>(row) * width_;
    for (int i = 0; i < w; ++i) {
      left[i] = from[taps_[i].first];
      right[i] = from[taps_[i].second];
    }
    Blend(held[slot], reinterpret_cast<const uint8_t*>(left), reinterpret_cast<const uint8_t*>(right),
          columnWeights_.data(), rowBytes);
    heldRow[slot] = row;
  };
  // Slot 0 holds the upper row of the output row, slot 1 the lower.
  auto hold = [&](int upper, int lower) {
    if (heldRow[0] != upper) {
      if (heldRow[1] == upper) {
        std::swap(held[0], held[1]);
        std::swap(heldRow[0], heldRow[1]);
      } else {
        across(upper, 0);
      }
    }
    if (lower != upper && heldRow[1] != lower) across(lower, 1);
  };
  rowWeights_.resize(rowBytes);
  for (int j = 0; j < h; ++j, out += pitch) {
    const Tap t = LinearSource(j, height_, h);
    hold(t.first, t.second);
    if (t.weight == 0) {
      std::memcpy(out, held[0], rowBytes);
      continue;
    }
    if (rowWeights_[0] != t.weight) std::fill(rowWeights_.begin(), rowWeights_.end(), static_cast<uint16_t>(t.weight));
    Blend(out, held[0], held[1], rowWeights_.data(), rowBytes);
  }
}

bool CpuPresenter::Show(SDL_Surface* dst, int x, int y, int w, int h, bool linear) {
  if (!dst || width_ <= 0 || height_ <= 0 || w <= 0 || h <= 0) return false;
  if (dst->format->BytesPerPixel != 4 || x < 0 || y < 0 || x + w > dst->w || y + h > dst->h) return false;
  const bool moved = dst != lastDst_ || dst->pixels != lastPixels_ || dst->w != lastSize_[0] ||
                     dst->h != lastSize_[1] || x != lastRect_[0] || y != lastRect_[1] || w != lastRect_[2] ||
                     h != lastRect_[3];
  if (SDL_MUSTLOCK(dst) && SDL_LockSurface(dst) != 0) return false;
  if (moved && (w != dst->w || h != dst->h)) {
    for (int row = 0; row < dst->h; ++row)
      std::memset(static_cast<uint8_t*>(dst->pixels) + static_cast<size_t>(row) * dst->pitch, 0,
                  static_cast<size_t>(dst->w) * 4);
  }
  uint8_t* out = static_cast<uint8_t*>(dst->pixels) + static_cast<size_t>(y) * dst->pitch + static_cast<size_t>(x) * 4;
  if (w == width_ && h == height_) {
    for (int j = 0; j < h; ++j)
      std::memcpy(out + static_cast<size_t>(j) * dst->pitch, pixels_.data() + static_cast<size_t>(j) * width_,
                  static_cast<size_t>(w) * 4);
  } else if (linear) {
    StretchLinear(out, dst->pitch, w, h);
  } else {
    StretchNearest(out, dst->pitch, w, h);
  }
  if (SDL_MUSTLOCK(dst)) SDL_UnlockSurface(dst);
  lastDst_ = dst;
  lastPixels_ = dst->pixels;
  lastSize_[0] = dst->w;
  lastSize_[1] = dst->h;
  lastRect_[0] = x;
  lastRect_[1] = y;
  lastRect_[2] = w;
  lastRect_[3] = h;
  return true;
}

}  // namespace nimbrel
