#include "render/present_options.h"

#include "render/device.h"

namespace nimbrel {

gfx::PresentSettings PresentSettingsFor(const Options& o) {
  gfx::PresentSettings s;
  switch (o.scaleFilter) {
    case ScaleFilter::Smooth: s.filter = gfx::PresentFilter::Smooth; break;
    case ScaleFilter::SharpFit: s.filter = gfx::PresentFilter::SharpFit; break;
    case ScaleFilter::SharpInteger: s.filter = gfx::PresentFilter::SharpInteger; break;
  }
  s.vsync = o.vsync;
  s.internalScale = o.internalScale < 1 ? 1 : o.internalScale > 4 ? 4 : o.internalScale;
  return s;
}

void ApplyPresentOptions() {
  if (gfx::Device* device = GetDevice()) device->SetPresentSettings(PresentSettingsFor(options));
}

}  // namespace nimbrel
