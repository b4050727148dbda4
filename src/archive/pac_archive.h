// The .pac resource archive: one format definition shared by the reader the game
// uses and the writer the asset tool uses.
//
// Layout (little-endian): "YPAC", version (int32, 1), entry count (int32, > 0),
// reserved (4 bytes), then count directory entries of 112 bytes (a 96-byte
// NUL-terminated Shift-JIS name such as "\2D\FONT01.PNG", a 64-bit data offset and
// a 64-bit data size, of which the low 32 bits count), then the raw entry data.
//
// Extract does not write to disk: it makes the selected entries readable through
// the file system under <archive path without extension>\<entry name> until the
// archive is closed. A loose file on disk at the same path wins.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/input_file.h"

namespace nimbrel {

constexpr char kPacMagic[4] = {'Y', 'P', 'A', 'C'};
constexpr int32_t kPacVersion = 1;
constexpr size_t kPacHeaderSize = 16;
constexpr size_t kPacEntrySize = 112;
constexpr size_t kPacNameSize = 96;  // including the terminating NUL
constexpr size_t kPacOffsetField = 96;
constexpr size_t kPacSizeField = 104;

// One directory entry as the reader keeps it.
struct PacEntry {
  std::string name;              // up to 95 bytes, "\" separated
  uint32_t offset = 0;
  uint32_t size = 0;
  std::vector<uint8_t> data;     // the entry's bytes while held, else empty
  bool hasData = false;
  std::string extractedPath;     // the overlay path this archive published, or empty
  int extracted = 0;             // 1 while this archive must withdraw that path
};

class PacArchive {
 public:
  // Opens the archive and reads its directory; on any failure the archive stays
  // not open and every later operation does nothing.
  explicit PacArchive(const std::string& archivePath);
  ~PacArchive();
  PacArchive(const PacArchive&) = delete;
  PacArchive& operator=(const PacArchive&) = delete;

  // Publishes every entry matching a pattern "\dir\sub\*.ext" (directory matched
  // exactly, extension compared over the pattern's length without regard to case,
  // ".*" taking all). Returns false when the archive is not open.
  bool Extract(const std::string& pattern);

  // Withdraws everything this archive published and releases the file.
  void Close();

  bool IsOpen() const { return open_; }
  int32_t EntryCount() const { return entryCount_; }
  const std::vector<PacEntry>& Entries() const { return entries_; }
  const std::string& ArchivePath() const { return archivePath_; }

 private:
  void ExtractEntry(PacEntry& entry);  // the first entry of the selected name
  bool ReadEntryData(PacEntry& entry);

  std::unique_ptr<InputFile> file_;
  std::string archivePath_;
  int32_t entryCount_ = 0;
  bool open_ = false;
  uint64_t fileSize_ = 0;
  std::vector<PacEntry> entries_;
  uint64_t published_ = 0;  // bytes of the distinct regions published so far
  std::unordered_map<uint64_t, std::weak_ptr<const std::vector<uint8_t>>> regions_;  // offset << 32 | size
};

// The writer: entries in the given order, data packed after the directory.
struct PacEntryData {
  std::string name;  // Shift-JIS bytes, "\" separated, beginning with "\"; at most 95 bytes
  std::vector<uint8_t> data;
};

// Builds the archive image in memory. False (and `out` untouched) when a name is
// empty or too long or the archive would not fit 32-bit offsets.
bool BuildPacArchive(const std::vector<PacEntryData>& entries, std::vector<uint8_t>& out);
// Writes the archive atomically (temporary file in the same folder, then renamed),
// creating the folder when it is missing.
bool WritePacArchive(const std::string& path, const std::vector<PacEntryData>& entries);

// Shift-JIS aware splitting of archive names: the position of the last "\" (or
// "." for the extension) that is not the trail byte of a double-byte character,
// or std::string::npos.
size_t PacLastSeparator(const std::string& name);
size_t PacLastDot(const std::string& name);

}  // namespace nimbrel
