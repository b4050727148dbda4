#include "platform/image.h"

namespace nimbrel {

bool DecodeImage(const uint8_t*, size_t, DecodedImage&) { return false; }

}  // namespace nimbrel
