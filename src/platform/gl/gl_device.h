// The OpenGL graphics device: fixed function on a compatibility context,
// drawing every frame into a 640x480 offscreen framebuffer laid out top row
// first, presented letterboxed at 4:3 into the window.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/gfx.h"

struct SDL_Window;

namespace nimbrel {

// A device drawing for `window`, which must have been created with
// SDL_WINDOW_OPENGL. Returns null and a readable reason in `error` when no
// suitable OpenGL context can be had.
std::unique_ptr<gfx::Device> CreateGLDevice(SDL_Window* window, std::string* error);

// What an offscreen device presents into: nothing (0 x 0: Present only finishes
// the frame), or a target of the size a window would have, filled as Present fills
// a window (the picture scaled and letterboxed, the bars black), so that a
// headless run pays what a window of that size costs.
struct OffscreenPresent {
  int width = 0, height = 0;
};

// A device with its own hidden window and context (pixel tests, the headless
// tool). ReadBackBuffer gives the 640x480 picture.
std::unique_ptr<gfx::Device> CreateOffscreenGLDevice(std::string* error, OffscreenPresent present = {});

// Mesa's software rasteriser starts one thread per CPU. The 640x480 picture
// has only 80 of its 64x64 tiles: past 8 threads a frame gets slower and costs
// more CPU (the idling title used about a sixth more CPU with 16 threads than
// with 8). Caps the count at 8 unless LP_NUM_THREADS is set already; must run
// before video starts. No other driver reads the variable.
void LimitSoftwareRasteriserThreads();

// Where Present puts the 640x480 picture in a drawable of the given size: the
// largest 4:3 rectangle that fits, centred (black bars fill the rest).
struct PresentRect {
  int x, y, width, height;
};
PresentRect LetterboxRect(int drawableWidth, int drawableHeight);

// OpenGL errors the device has met since it was created (0 for other devices);
// every error is also written to the debug output.
uint32_t GLDeviceErrorCount(const gfx::Device& device);

}  // namespace nimbrel
