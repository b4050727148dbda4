// Image decoding by content: PNG, BMP, TGA and JPEG through stb_image, DDS (DXT1,
// DXT3, DXT5 and the common uncompressed layouts) by our own decoder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace nimbrel {

struct DecodedImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // width * height * 4 bytes, row 0 at the top
};

// Largest side accepted; anything bigger is treated as corrupt.
constexpr int kMaxImageSide = 4096;

// False when the bytes are not an image we can read (a corrupt image is a missing one).
bool DecodeImage(const uint8_t* data, size_t size, DecodedImage& out);

}  // namespace nimbrel
