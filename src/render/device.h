// The render device: owns the graphics device for the run, sets the render-state
// baseline every drawing operation returns to, and offers the camera, projection,
// light, fog, debug-text and screenshot operations the scenes call.
#pragma once

#include <cstdint>
#include <string>

#include "common/math.h"
#include "platform/gfx.h"

namespace nimbrel {

struct PresentParameters {
  int backBufferWidth = gfx::kBackBufferWidth;
  int backBufferHeight = gfx::kBackBufferHeight;
  int backBufferCount = 1;
  bool windowed = true;
  bool enableAutoDepthStencil = true;
  int depthBits = 16;
  bool lockableBackBuffer = true;
};

// Module state of the render device.
struct RenderDevice {
  gfx::Device* device = nullptr;
  PresentParameters presentParameters;
  int vertexFog = 0;    // 1 when the device applies fog per vertex
  Matrix view{};        // identity after creation
  Matrix inverseView{};
  Matrix projection{};
};
extern RenderDevice renderDevice;

// Takes the graphics device the process entry created (platform.device when none
// is given), sets the baseline states and the default projection, builds the sine
// table, resets the screen fade and creates its texture, and empties the texture
// caches. 1 on success, 0 when there is no device.
int CreateRenderDevice(gfx::Device* device, bool fullScreen);
// Frees the fade texture and the debug font and lets go of the device (which the
// process entry owns).
void ReleaseRenderDevice();
gfx::Device* GetDevice();
const PresentParameters& GetPresentParameters();

// Sets every state of the baseline (also used by tests to compare against).
void SetDefaultRenderStates();

void SetProjection(float fovY, float zn, float zf);
void SetViewCamera(const Vec3& eye, const Vec3& at, const Vec3& up, float tilt);
Matrix GetInverseView();
void SetDirectionalLight(uint32_t index, const Vec3& direction, float r, float g, float b, float ambient,
                         float specular);
void SetAmbientColor(float a, float r, float g, float b);
void SetFog(gfx::FogMode mode, float start, float end, uint32_t color);

// Debug text in the rectangle (x, y)-(x + w, y + h), broken at word boundaries;
// fog is on afterwards whatever it was before.
void DrawDebugText(const char* text, int x, int y, int w, int h, uint32_t color);

// Writes the back buffer as a 24-bit BMP file. False when it cannot be written.
bool SaveBackBuffer(const std::string& fileName, bool newFileOnly = false);

}  // namespace nimbrel
