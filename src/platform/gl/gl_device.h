// The OpenGL graphics device: fixed function on a compatibility context,
// drawing every frame into a 640x480 offscreen framebuffer laid out top row
// first, presented letterboxed at 4:3 into the window.
#pragma once

#include <memory>
#include <string>

#include "platform/gfx.h"

struct SDL_Window;

namespace nimbrel {

// A device drawing for `window`, which must have been created with
// SDL_WINDOW_OPENGL. Returns null and a readable reason in `error` when no
// suitable OpenGL context can be had.
std::unique_ptr<gfx::Device> CreateGLDevice(SDL_Window* window, std::string* error);

// A device with its own hidden window and context (pixel tests, the headless
// tool). Present only finishes the frame; ReadBackBuffer gives the picture.
std::unique_ptr<gfx::Device> CreateOffscreenGLDevice(std::string* error);

}  // namespace nimbrel
