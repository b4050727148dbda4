// Feeds arbitrary bytes as a music loop-point file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "sound/music.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  uint32_t start = 0, end = 0;
  nimbrel::ParseLoopFile(reinterpret_cast<const char*>(data), size, &start, &end);
  // Both numbers saturate below 2^31, so the end never wraps below the start.
  if (end < start || start > 0x7FFFFFFFu) std::abort();
  return 0;
}
