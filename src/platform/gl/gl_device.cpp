#include "platform/gl/gl_device.h"

namespace nimbrel {

std::unique_ptr<gfx::Device> CreateGLDevice(SDL_Window*, std::string* error) {
  if (error) *error = "OpenGL device not available yet";
  return nullptr;
}

std::unique_ptr<gfx::Device> CreateOffscreenGLDevice(std::string* error) {
  if (error) *error = "OpenGL device not available yet";
  return nullptr;
}

}  // namespace nimbrel
