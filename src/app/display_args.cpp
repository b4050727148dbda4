#include "app/display_args.h"

namespace nimbrel {

namespace {

struct DisplayArg {
  const char* arg;
  const char* key;       // in the options file
  const char* expected;  // for the message
};

constexpr DisplayArg kDisplayArgs[] = {
    {"--scale-filter", "scale-filter", "smooth, sharp or integer"},
    {"--vsync", "vsync", "on or off"},
    {"--internal-scale", "internal-scale", "1, 2, 3 or 4"},
    {"--auto-pause", "auto-pause", "on or off"},
    {"--rumble", "rumble", "on or off"},
};

const DisplayArg* Find(const std::string& arg) {
  for (const DisplayArg& a : kDisplayArgs) {
    if (arg == a.arg) return &a;
  }
  return nullptr;
}

}  // namespace

bool IsDisplayArg(const std::string& arg) { return Find(arg) != nullptr; }

bool AddDisplayArg(const std::string& arg, const std::string& value, OptionOverrides* overrides, std::string* error) {
  const DisplayArg* a = Find(arg);
  Options probe;
  if (a == nullptr || !ApplyOption(probe, a->key, value)) {
    if (error) *error = arg + ": expected " + (a ? a->expected : "a known option") + ", got \"" + value + "\"";
    return false;
  }
  overrides->emplace_back(a->key, value);
  return true;
}

void ApplyOverrides(const OptionOverrides& overrides, Options& o) {
  for (const auto& [key, value] : overrides) ApplyOption(o, key, value);
}

}  // namespace nimbrel
