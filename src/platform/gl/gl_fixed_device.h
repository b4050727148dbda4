// The fixed-function OpenGL device on a compatibility context, kept beside the
// shader device only to measure the two side by side.
#pragma once

#include <memory>
#include <string>

#include "platform/gfx.h"

struct SDL_Window;

namespace nimbrel {

std::unique_ptr<gfx::Device> CreateFixedGLDevice(SDL_Window* window, std::string* error);
std::unique_ptr<gfx::Device> CreateOffscreenFixedGLDevice(std::string* error);

}  // namespace nimbrel
