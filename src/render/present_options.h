// The player's display options handed to the device: filter, vsync and the
// internal resolution. Only how the picture is shown depends on them.
#pragma once

#include "files/options.h"
#include "platform/gfx.h"

namespace nimbrel {

gfx::PresentSettings PresentSettingsFor(const Options& o);

// Gives the device the settings of `options` (at start and after every change).
void ApplyPresentOptions();

}  // namespace nimbrel
