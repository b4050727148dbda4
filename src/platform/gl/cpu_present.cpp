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

CpuPresenter::CpuPresenter(int helpers) : helpers_(std::clamp(helpers, 0, 3)) {}

CpuPresenter::~CpuPresenter() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
  }
  start_.notify_all();
  for (std::thread& t : threads_) t.join();
}

int CpuPresenter::DefaultHelpers() {
  const int processors = static_cast<int>(std::thread::hardware_concurrency());
  return std::clamp(processors - 1, 0, 3);
}

// Output rows in bands, one for the caller and one for each helper.
void CpuPresenter::Stretch(const Job& job) {
  const int bands = helpers_ + 1;
  scratch_.resize(static_cast<size_t>(bands));
  if (helpers_ == 0 || job.h < 64) {
    for (int band = 0; band < bands; ++band) StretchBand(job, band);
    return;
  }
  if (threads_.empty())
    for (int i = 1; i <= helpers_; ++i) threads_.emplace_back(&CpuPresenter::Work, this, i);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    job_ = job;
    running_ = helpers_;
    ++generation_;
  }
  start_.notify_all();
  StretchBand(job, 0);
  std::unique_lock<std::mutex> lock(mutex_);
  finished_.wait(lock, [this] { return running_ == 0; });
}

void CpuPresenter::Work(int band) {
  uint64_t seen = 0;
  for (;;) {
    Job job;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      start_.wait(lock, [&] { return quit_ || generation_ != seen; });
      if (quit_) return;
      seen = generation_;
      job = job_;
    }
    StretchBand(job, band);
    std::lock_guard<std::mutex> lock(mutex_);
    if (--running_ == 0) finished_.notify_one();
  }
}

void CpuPresenter::StretchBand(const Job& job, int band) {
  const int bands = helpers_ + 1;
  const int first = job.h * band / bands, last = job.h * (band + 1) / bands;
  if (first >= last) return;
  if (job.linear)
    StretchLinear(job, first, last, scratch_[static_cast<size_t>(band)]);
  else
    StretchNearest(job, first, last);
}

void CpuPresenter::StretchNearest(const Job& job, int first, int last) {
  const size_t rowBytes = static_cast<size_t>(job.w) * 4;
  int lastRow = -1;
  const uint8_t* previous = nullptr;
  uint8_t* out = job.out + static_cast<size_t>(first) * job.pitch;
  for (int j = first; j < last; ++j, out += job.pitch) {
    const int row = NearestSource(j, height_, job.h);
    if (row == lastRow) {
      std::memcpy(out, previous, rowBytes);
      continue;
    }
    const uint32_t* from = pixels_.data() + static_cast<size_t>(row) * width_;
    auto* to = reinterpret_cast<uint32_t*>(out);
    for (int i = 0; i < job.w; ++i) to[i] = from[columns_[i]];
    lastRow = row;
    previous = out;
  }
}

namespace {

// The weighted sum of two rows of bytes, each byte with its own weight of b
// (0..256). Written plainly so that the compiler runs it on vector registers.
void Blend(uint8_t* out, const uint8_t* a, const uint8_t* b, const uint16_t* weight, size_t n) {
  for (size_t k = 0; k < n; ++k) {
    const uint32_t wb = weight[k];
    out[k] = static_cast<uint8_t>((a[k] * (256 - wb) + b[k] * wb + 128) >> 8);
  }
}

// The same with one weight for the whole row.
void Blend(uint8_t* out, const uint8_t* a, const uint8_t* b, uint32_t wb, size_t n) {
  const uint32_t wa = 256 - wb;
  for (size_t k = 0; k < n; ++k) out[k] = static_cast<uint8_t>((a[k] * wa + b[k] * wb + 128) >> 8);
}

}  // namespace

// Each source row is stretched across once into a row of the output's width
// (two are kept: the rows above and below the current output row), then the
// output row is the weighted sum of the two.
void CpuPresenter::StretchLinear(const Job& job, int first, int last, std::vector<uint8_t>& scratch) {
  const int w = job.w;
  const size_t rowBytes = static_cast<size_t>(w) * 4;
  scratch.resize(rowBytes * 4);
  uint8_t* held[2] = {&scratch[0], &scratch[rowBytes]};
  auto* left = reinterpret_cast<uint32_t*>(&scratch[rowBytes * 2]);
  auto* right = reinterpret_cast<uint32_t*>(&scratch[rowBytes * 3]);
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
  uint8_t* out = job.out + static_cast<size_t>(first) * job.pitch;
  for (int j = first; j < last; ++j, out += job.pitch) {
    const Tap t = LinearSource(j, height_, job.h);
    hold(t.first, t.second);
    if (t.weight == 0)
      std::memcpy(out, held[0], rowBytes);
    else
      Blend(out, held[0], held[1], t.weight, rowBytes);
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
  } else {
    // What each output column samples, for every band alike.
    if (linear) {
      taps_.resize(static_cast<size_t>(w));
      columnWeights_.resize(static_cast<size_t>(w) * 4);
      for (int i = 0; i < w; ++i) {
        taps_[i] = LinearSource(i, width_, w);
        for (int c = 0; c < 4; ++c) columnWeights_[static_cast<size_t>(i) * 4 + c] = static_cast<uint16_t>(taps_[i].weight);
      }
    } else {
      columns_.resize(static_cast<size_t>(w));
      for (int i = 0; i < w; ++i) columns_[i] = NearestSource(i, width_, w);
    }
    Job job;
    job.out = out;
    job.pitch = dst->pitch;
    job.w = w;
    job.h = h;
    job.linear = linear;
    Stretch(job);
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
