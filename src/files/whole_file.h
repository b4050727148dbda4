// Whole-file reads and writes for the small fixed-size records the game keeps
// on disk (settings and ranking).
#pragma once

#include <cstddef>
#include <string>

namespace nimbrel {

// Reads up to `count` bytes of an existing file into `buffer` (count 0: the
// file's size; the buffer must then be large enough). A shorter file is not an
// error: the bytes it lacks keep what the buffer held. Returns 1 if the file
// could be opened, else 0.
int ReadWholeFile(const std::string& path, void* buffer, size_t count);

// Replaces the file with exactly `count` bytes, atomically: the bytes go to a
// temporary file in the same folder, which is flushed to disk and then renamed
// over the old file. Either the old or the new complete file is there at every
// moment, and nothing is left behind on failure. Returns 1 when the new file is
// in place, 0 when anything failed (the old file is then untouched).
int WriteWholeFile(const std::string& path, const void* buffer, size_t count);

// Called with the path of every file WriteWholeFile has just replaced. Set by a
// platform whose files last only once copied elsewhere (the browser build keeps
// them in the page's storage); null everywhere else.
extern void (*wholeFileReplacedHook)(const std::string& path);

}  // namespace nimbrel
