// Writing saved frames as PNG files.
#pragma once

#include <cstdint>
#include <string>

namespace nimbrel {

// Writes width x height RGBA8 pixels (row 0 at the top) as an RGB PNG file.
// False when the size is not positive or the file cannot be written; a partly
// written file is removed.
bool WritePng(const std::string& path, int width, int height, const uint8_t* rgba);

}  // namespace nimbrel
