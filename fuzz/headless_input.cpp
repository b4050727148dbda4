// The headless runner's key-script parser on arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/input_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<nimbrel::ScriptedKey> keys;
  std::string error;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  if (nimbrel::ParseInputScript(text, &keys, &error)) {
    for (const auto& k : keys) nimbrel::ScriptKeyDown(keys, k.virtualKey, k.frame);
  } else if (error.rfind("line ", 0) != 0) {
    __builtin_trap();  // every error names its line
  }
  return 0;
}
