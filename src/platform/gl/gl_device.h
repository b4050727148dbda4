// The OpenGL graphics device: one set of shaders on desktop OpenGL 3.3 core or
// OpenGL ES 3.0 (WebGL 2 too), drawing every frame into an offscreen
// framebuffer of 640x480 times the internal scale, laid out top row first,
// presented letterboxed at 4:3 into the window.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx.h"

struct SDL_Window;

namespace nimbrel {

// Which context the device asks for: desktop 3.3 core, ES 3.0, or the first of
// the two that can be had.
enum class GLApi { Auto, Desktop, ES };

// How Present shows the picture. OpenGL draws it scaled into the window.
// Cpu reads it back and stretches it into the window system's own surface of
// the window (X11 only; OpenGL elsewhere): on a rasteriser that runs on the CPU
// this costs a fraction of the scaled draw. Auto takes Cpu on Mesa's software
// rasterisers and OpenGL on every other driver. Offscreen, the present target
// is then a surface in memory. The picture drawn is the same either way.
enum class GLPresentPath { Auto, OpenGL, Cpu };
// "auto", "gl" or "cpu", as the command lines spell them; false for anything else.
bool ParsePresentPath(const std::string& text, GLPresentPath* path);
const char* PresentPathName(GLPresentPath path);

// A device drawing for `window`, which must have been created with
// SDL_WINDOW_OPENGL. Returns null and a readable reason in `error` when no
// suitable OpenGL context can be had.
std::unique_ptr<gfx::Device> CreateGLDevice(SDL_Window* window, std::string* error, GLApi api = GLApi::Auto,
                                            GLPresentPath path = GLPresentPath::Auto);

// A device with its own hidden window and context (pixel tests, the headless
// tool). Present only finishes the frame, unless a present target is given
// (width and height > 0): then Present shows the picture in an offscreen target
// of that size as it would in a window of that size, and ReadPresentTarget
// gives what it shows. ReadPicture gives the picture at the size it is drawn,
// ReadBackBuffer the picture at 640x480.
std::unique_ptr<gfx::Device> CreateOffscreenGLDevice(std::string* error, GLApi api = GLApi::Auto,
                                                     int presentWidth = 0, int presentHeight = 0,
                                                     GLPresentPath path = GLPresentPath::Auto);

// The way a GL device shows its picture (OpenGL or Cpu, never Auto). False for
// other devices.
bool GLDevicePresentPath(const gfx::Device& device, GLPresentPath* path);

// The context a device draws with: api "gl" or "gles", profile "core" or "es",
// and the version string the driver reports. False for other devices.
struct GLContextInfo {
  std::string api, profile, version;
};
bool GLDeviceContext(const gfx::Device& device, GLContextInfo* info);

// The last presented picture of an offscreen device's present target, RGBA8,
// row 0 at the top. False without a present target.
bool ReadPresentTarget(gfx::Device& device, std::vector<uint8_t>& rgba, int& width, int& height);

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
// The same for a present filter: SharpInteger takes the largest whole multiple
// of 640x480 that fits (at least 1), the others the letterbox.
PresentRect PresentRectFor(gfx::PresentFilter filter, int drawableWidth, int drawableHeight);

// OpenGL errors the device has met since it was created (0 for other devices);
// every error is also written to the debug output.
uint32_t GLDeviceErrorCount(const gfx::Device& device);

}  // namespace nimbrel
