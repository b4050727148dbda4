#include "render/device.h"

#include "platform/platform.h"

namespace nimbrel {

RenderDevice renderDevice;

int CreateRenderDevice(gfx::Device* device, bool fullScreen) {
  renderDevice = RenderDevice{};
  renderDevice.device = device ? device : platform.device;
  renderDevice.presentParameters.windowed = !fullScreen;
  return renderDevice.device ? 1 : 0;
}
void ReleaseRenderDevice() { renderDevice = RenderDevice{}; }
gfx::Device* GetDevice() { return renderDevice.device; }
const PresentParameters& GetPresentParameters() { return renderDevice.presentParameters; }
void SetDefaultRenderStates() {}
void SetProjection(float, float, float) {}
void SetViewCamera(const Vec3&, const Vec3&, const Vec3&, float) {}
Matrix GetInverseView() { return renderDevice.inverseView; }
void SetDirectionalLight(uint32_t, const Vec3&, float, float, float, float, float) {}
void SetAmbientColor(float, float, float, float) {}
void SetFog(gfx::FogMode, float, float, uint32_t) {}
void DrawDebugText(const char*, int, int, int, int, uint32_t) {}
bool SaveBackBuffer(const std::string&) { return false; }

}  // namespace nimbrel
