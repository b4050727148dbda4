// Feeds arbitrary bytes to the image decoders (PNG, BMP, TGA, JPEG and DDS).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  nimbrel::DecodedImage image;
  if (nimbrel::DecodeImage(data, size, image)) {
    if (image.width <= 0 || image.height <= 0 || image.width > nimbrel::kMaxImageSide ||
        image.height > nimbrel::kMaxImageSide ||
        image.rgba.size() != static_cast<size_t>(image.width) * image.height * 4)
      std::abort();
  }
  return 0;
}
