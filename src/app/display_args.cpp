/*
 * One table drives both the usage rows and the check of their values. Each row's function tries
 * its value on throwaway options and, if it is accepted, records a key and value pair. The
 * recorded pairs are laid over the real options later, in a separate call.
 */
#include "app/display_args.h"

namespace nimbrel {

namespace {

struct DisplayArg {
  const char* arg;
  const char* key;       // in the options file
  const char* value;     // for the usage
  const char* expected;  // for the message
  const char* help;
};

constexpr DisplayArg kDisplayArgs[] = {
    {"--scale-filter", "scale-filter", "smooth|sharp|integer", "smooth, sharp or integer", "how the picture is scaled, for this run"},
    {"--vsync", "vsync", "on|off", "on or off", "present in step with the display, for this run"},
    {"--internal-scale", "internal-scale", "1..4", "1, 2, 3 or 4", "draw at this multiple of 640x480, for this run"},
    {"--auto-pause", "auto-pause", "on|off", "on or off", "pause a battle when the window loses the focus, for this run"},
    {"--rumble", "rumble", "on|off", "on or off", "shake the pads with the camera, for this run"},
};

const DisplayArg* Find(const std::string& arg) {
  for (const DisplayArg& a : kDisplayArgs) {
    if (arg == a.arg) return &a;
  }
  return nullptr;
}

}  // namespace

void AddDisplayOptions(CommandLineTable& table, OptionOverrides* overrides) {
  for (const DisplayArg& a : kDisplayArgs) {
    const std::string name = a.arg;
    // `name` is copied into the function, but `overrides` is a bare pointer that must stay valid
    // until parsing is done.
    table.push_back({name, a.value, a.help, [name, overrides](const std::string& v, std::string* error) {
                       return AddDisplayArg(name, v, overrides, error);
                     }});
  }
}

bool AddDisplayArg(const std::string& arg, const std::string& value, OptionOverrides* overrides, std::string* error) {
  const DisplayArg* a = Find(arg);
  Options probe;
  // The null test comes first, so an unknown argument never reaches a->key. The probe is
  // discarded, so a refused value changes and records nothing.
  if (a == nullptr || !ApplyOption(probe, a->key, value)) {
    if (error) *error = arg + ": expected " + (a ? a->expected : "a known option") + ", got \"" + value + "\"";
    return false;
  }
  overrides->emplace_back(a->key, value);
  return true;
}

void ApplyOverrides(const OptionOverrides& overrides, Options& o) {
  // Pairs go on in the order recorded, so with "--vsync on --vsync off" the "off" is applied last.
  for (const auto& [key, value] : overrides) ApplyOption(o, key, value);
}

}  // namespace nimbrel
