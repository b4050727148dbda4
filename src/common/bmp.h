// Writing pictures as uncompressed 24-bit BMP files (screenshots, saved frames).
#pragma once

#include <cstdint>
#include <string>

namespace nimbrel {

// Writes width x height pixels given as RGBA8, row 0 at the top, as a 24-bit
// bottom-up BMP file (alpha is dropped). False when the size is not positive or
// the file cannot be written; a partly written file is removed.
bool WriteBmp(const std::string& path, int width, int height, const uint8_t* rgba);

// The same, but only as a new file: nothing that already has the name (a file,
// a link, even a dangling one, a pipe) is opened or followed. False then.
bool WriteNewBmp(const std::string& path, int width, int height, const uint8_t* rgba);

}  // namespace nimbrel
