// The operating system's files, as the file system (src/fs) uses them. Paths
// are host paths taken exactly as given: "/" separated, in the letter case the
// disk holds. Case folding, the archive overlay and the search folders are the
// file system's; these calls only reach the disk.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/input_file.h"

namespace nimbrel::os {

enum class PathKind { Missing, File, Folder, Other };

// What the path names, through links (a dangling link is Missing).
PathKind KindOf(const std::string& path);

// Where a symbolic link points, as the link holds it; empty when the path is
// no link (or the link cannot be read).
std::string LinkTarget(const std::string& path);

// The names a folder holds, without "." and "..", in the order it lists them.
// False when it cannot be listed.
bool ListFolder(const std::string& path, std::vector<std::string>* names);

// A regular file open for reading. The open cannot stall on a pipe or device,
// and anything but a regular file is refused. Null on failure; `why` (when
// given) then says why, as "it cannot be opened (...)" or "it is not a regular file".
std::unique_ptr<InputFile> OpenForReading(const std::string& path, std::string* why = nullptr);

// Writes the bytes into a new temporary file beside `path`, flushed to disk, and
// returns its name; "" on failure, when nothing is left behind. Where the system
// can, the file has no name until it is complete, so a process killed while
// writing leaves nothing either.
std::string WriteTemporaryBeside(const std::string& path, const void* data, size_t size);

// Removes the temporaries WriteTemporaryBeside made for `path` whose writing
// process no longer runs (killed before it could rename them).
void RemoveStaleTemporaries(const std::string& path);

bool Rename(const std::string& from, const std::string& to);  // replaces `to`
bool RemoveFile(const std::string& path);

// Makes one folder; true when it was made or something already has the name
// (the caller looks at what it is).
bool MakeFolder(const std::string& path);

// Puts a folder's entries on disk, so a rename into it lasts. Some file systems
// cannot sync a folder; that changes nothing about the result.
void SyncFolder(const std::string& path);

// The working folder ("" when it cannot be told), entering another (errno says
// why not), and the folder of the running executable ("" when it cannot be told).
std::string CurrentFolder();
bool EnterFolder(const std::string& path);
std::string ExecutableFolder();

// An exclusive lock on a file (made when missing), waited for and held while the
// object lives, against other processes holding the same file's lock. Where the
// file cannot be made (a read-only folder) nothing is held.
class FileLock {
 public:
  explicit FileLock(const std::string& path);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  bool Held() const { return handle_ >= 0; }

 private:
  int handle_;
};

}  // namespace nimbrel::os
