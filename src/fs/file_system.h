// The file system: every file the game reads or writes goes through here. Paths
// are resolved without regard to letter case, component by component, with "/"
// and "\" as equivalent separators, because the game names files in another case
// than the disks and archives hold them. A relative path not in the working folder
// is looked for in the search folders (installed mode). An in-memory overlay
// (filled by PacArchive::Extract) serves archive entries under their derived
// paths; a loose file on disk wins. The disk itself is reached only through
// platform/os_files.h.
#pragma once

#include <cstddef>
#include <cstdint>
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

// Reads a whole file (disk first, then the overlay). False when it cannot be read
// or is larger than its kind may be (said once on stderr).
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& out);

// Reads the first `count` bytes of a file (count 0: all of it; the buffer must
// then be large enough) into `buffer`, as the fixed-size records are read. A
// shorter file is not an error: the bytes it lacks keep what the buffer held.
// False when there is no such file.
bool ReadRecordFile(const std::string& path, void* buffer, size_t count);

// The most bytes a data file of this kind (by its extension) may hold: larger
// loose files and archive entries are refused before anything is read.
uint64_t MaxDataFileBytes(const std::string& path);

// Says on stderr, once per file, that a data file was refused, naming it and why.
void ReportRefusedFile(const std::string& path, const std::string& why);

// Replaces a file with exactly these bytes, atomically: they go to a temporary
// file in the same folder, which is flushed to disk and renamed over the old
// file, and the folder is then flushed too. Either the old or the new complete
// file is there at every moment; a failure leaves the old file and nothing else,
// and temporaries of writers killed earlier go with the next good write. The
// folder must exist (its name is resolved case-insensitively); an existing file
// under another letter case is the one replaced, and a file kept as a link is
// replaced where the link points, so the link goes on seeing every save.
// Relative paths are written in the working folder, never a search folder.
bool WriteWholeFileAtomic(const std::string& path, const void* data, size_t size);

// Called with the path of every file WriteWholeFileAtomic has just replaced. Set
// by a platform whose files last only once copied elsewhere (the browser build
// keeps them in the page's storage); null everywhere else.
extern void (*wholeFileReplacedHook)(const std::string& path);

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
