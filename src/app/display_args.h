// The command line's options for display and pads, each setting one of the
// player's options for this run only: --scale-filter smooth|sharp|integer,
// --vsync on|off, --internal-scale 1..4, --auto-pause on|off, --rumble on|off.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "app/command_line.h"
#include "files/options.h"

namespace nimbrel {

// Options of the command line as (file key, value) pairs, in the order given.
using OptionOverrides = std::vector<std::pair<std::string, std::string>>;

// Checks `value` for the option `arg` and records it; false with a message
// ("--vsync: expected on or off, got \"maybe\"") when it is bad.
bool AddDisplayArg(const std::string& arg, const std::string& value, OptionOverrides* overrides, std::string* error);

// Their rows of the command line, recording into `overrides`.
void AddDisplayOptions(CommandLineTable& table, OptionOverrides* overrides);

// Lays the recorded values over `o`.
void ApplyOverrides(const OptionOverrides& overrides, Options& o);

}  // namespace nimbrel
