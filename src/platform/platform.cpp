/*
 * Holds the single shared Platform object and writes debug lines to stderr.
 */
#include "platform/platform.h"

#include <cstdio>

namespace nimbrel {

Platform platform;

void DebugOutput(const std::string& line) { std::fprintf(stderr, "nimbrel: %s\n", line.c_str()); }

}  // namespace nimbrel
