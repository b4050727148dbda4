// The file layer: every game file is opened through here. Paths are resolved
// without regard to letter case, component by component, with "/" and "\" as
// equivalent separators, because the game names files in another case than the
// disks and archives hold them. An in-memory overlay (filled by PacArchive::Extract)
// serves archive entries under their derived paths; a loose file on disk wins.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/input_file.h"

namespace nimbrel {

// The existing path on disk that a game path names (case-insensitively), or an
// empty string when there is none. A relative path is looked up in the working
// folder, then in each search folder; one found in the working folder stays relative.
std::string ResolveFilePath(const std::string& path);

// The folders searched, in order, for a relative game path the working folder
// does not hold (installed mode: the install folder). Set at start-up before
// other threads run; empty (the default) means the working folder alone.
// Writes always go to the working folder.
void SetSearchFolders(std::vector<std::string> folders);
const std::vector<std::string>& SearchFolders();

// True when the path names a readable regular file on disk or an overlay entry.
bool FileExists(const std::string& path);

// Reads a whole file (disk first, then the overlay). False when it cannot be read.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& out);

// Writes a whole file atomically: a temporary file in the same folder is written,
// flushed and renamed over the old one, so a failure never leaves half a file.
// The folder must exist (its name is resolved case-insensitively).
bool WriteWholeFileAtomic(const std::string& path, const void* data, size_t size);

// Creates a directory and its missing parents; true when it exists afterwards.
bool MakeDirectories(const std::string& path);

// A file open for reading (platform/input_file.h), from disk or from the overlay.
std::unique_ptr<InputFile> OpenInputFile(const std::string& path);

// The overlay. Paths are made absolute against the working directory of the call
// and compared without regard to case. Adding a path that is already present
// fails and leaves the first entry in place.
bool AddOverlayFile(const std::string& path, std::shared_ptr<const std::vector<uint8_t>> data);
void RemoveOverlayFile(const std::string& path);
bool OverlayFileExists(const std::string& path);
size_t OverlayFileCount();

// The overlay key of a path: absolute, "/" separated, "." and ".." folded, ASCII
// letters lower-cased; "\" counts as a separator except as the trail byte of a
// Shift-JIS double-byte character.
std::string OverlayKey(const std::string& path);

}  // namespace nimbrel
