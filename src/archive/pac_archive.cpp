#include "archive/pac_archive.h"

#include <cstring>
#include <memory>
#include <string_view>
#include <unordered_map>

#include "common/text.h"
#include "fs/file_system.h"
#include "platform/os_files.h"
#include "platform/platform.h"

namespace nimbrel {

namespace {

uint32_t ReadU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

void PutU32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualNoCase(const char* a, const char* b, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

// Compares the entry's extension with the pattern's over the pattern's length,
// as a C string comparison would: a shorter entry extension ends in its NUL.
bool ExtensionMatches(const std::string& entryExt, const std::string& patternExt) {
  if (entryExt.size() < patternExt.size()) return false;
  return EqualNoCase(entryExt.data(), patternExt.data(), patternExt.size());
}

std::string DirectoryPart(const std::string& s) {
  size_t sep = PacLastSeparator(s);
  return sep == std::string::npos ? std::string() : s.substr(0, sep);
}

std::string ExtensionPart(const std::string& s) {
  size_t dot = PacLastDot(s);
  return dot == std::string::npos ? std::string() : s.substr(dot);
}

// An entry name must stay under the extraction root: components separated by
// single "\" or "/", none of them "." or "..", no drive or stream colon, and no
// doubled leading separator (a network root).
bool EntryNameIsSafe(const std::string& name) {
  std::vector<std::string> parts;
  std::string cur;
  bool sawSeparator = false;
  for (size_t i = 0; i < name.size(); ++i) {
    if (SjisPairAt(name, i)) {
      cur += name[i];
      cur += name[i + 1];
      ++i;
      continue;
    }
    const char c = name[i];
    if (c == ':') return false;
    if (c == '\\' || c == '/') {
      // Only the very first separator may open an empty (root) component.
      if (cur.empty() && (i != 0 || sawSeparator)) return false;
      if (!cur.empty()) parts.push_back(cur);
      cur.clear();
      sawSeparator = true;
      continue;
    }
    cur += c;
  }
  if (cur.empty()) return false;  // no file name, or a trailing separator
  parts.push_back(cur);
  for (const std::string& p : parts) {
    if (p == "." || p == "..") return false;
  }
  return true;
}

}  // namespace

size_t PacLastSeparator(const std::string& name) {
  size_t last = std::string::npos;
  for (size_t i = 0; i < name.size(); ++i) {
    if (SjisPairAt(name, i)) {
      ++i;
      continue;
    }
    if (name[i] == '\\') last = i;
  }
  return last;
}

size_t PacLastDot(const std::string& name) {
  size_t last = std::string::npos;
  for (size_t i = 0; i < name.size(); ++i) {
    if (SjisPairAt(name, i)) {
      ++i;
      continue;
    }
    if (name[i] == '.') last = i;
  }
  return last;
}

PacArchive::PacArchive(const std::string& archivePath) : archivePath_(archivePath) {
  std::string resolved = ResolveFilePath(archivePath);
  if (resolved.empty()) return;  // a missing archive is the search path's to report
  // A pipe or device in the archive's place cannot stall start-up: only a
  // regular file is opened.
  std::string why;
  file_ = os::OpenForReading(resolved, &why);
  if (!file_) {
    ReportRefusedFile(archivePath, why);
    return;
  }
  fileSize_ = static_cast<uint64_t>(file_->Size());

  // Named by the file found, so a damaged archive of the player's or of the
  // install can be told apart.
  auto fail = [this, &resolved](const char* message, const char* plain) {
    if (message) DebugOutput(resolved + ": " + message);
    ReportRefusedFile(archivePath_, plain);
    file_.reset();
  };

  std::string ext = ExtensionPart(archivePath);
  if (ext.size() != 4 || !EqualNoCase(ext.data(), ".pac", 4)) {
    fail("拡張子が違うね。", "its name does not end in .pac");
    return;
  }

  uint8_t header[kPacHeaderSize];
  size_t got = file_->Read(header, sizeof header);
  if (got < 4 || !EqualNoCase(reinterpret_cast<const char*>(header), kPacMagic, 4)) {
    fail("なんか違うと思う。", "it is not an archive (its first bytes are wrong)");
    return;
  }
  if (got < 8 || static_cast<int32_t>(ReadU32(header + 4)) != kPacVersion) {
    fail("パックファイルのバージョンが違う", "its archive version is not 1");
    return;
  }
  const int32_t count = got < 12 ? 0 : static_cast<int32_t>(ReadU32(header + 8));
  // A count the file cannot hold is as abnormal as a count of zero; checking it
  // here keeps a hostile header from asking for a huge directory allocation.
  if (count <= 0 || got < kPacHeaderSize ||
      static_cast<uint64_t>(count) * kPacEntrySize > fileSize_ - kPacHeaderSize) {
    fail("ファイル数が異常", "its entry count does not fit the file");
    return;
  }

  std::vector<uint8_t> dir(static_cast<size_t>(count) * kPacEntrySize);
  if (file_->Read(dir.data(), dir.size()) != dir.size()) {
    fail("ファイル数が異常", "its directory cannot be read");
    return;
  }
  entries_.reserve(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t* e = dir.data() + static_cast<size_t>(i) * kPacEntrySize;
    const void* nul = std::memchr(e, 0, kPacNameSize);
    size_t len = nul ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - e) : kPacNameSize - 1;
    PacEntry entry;
    entry.name.assign(reinterpret_cast<const char*>(e), len);
    entry.offset = ReadU32(e + kPacOffsetField);
    entry.size = ReadU32(e + kPacSizeField);
    entries_.push_back(std::move(entry));
  }
  entryCount_ = count;
  open_ = true;
}

PacArchive::~PacArchive() { Close(); }

bool PacArchive::Extract(const std::string& pattern) {
  if (!open_) return false;
  const std::string dirPart = DirectoryPart(pattern);
  const std::string extPart = ExtensionPart(pattern);
  if (extPart.empty()) return true;  // a pattern without an extension part selects nothing
  // Names are collected first: extracting looks entries up by name again, and a
  // repeated name always finds its first entry. The lookup goes through an index
  // built once per call, so a directory of thousands of entries stays linear.
  std::vector<std::string> selected;
  for (const PacEntry& entry : entries_) {
    if (DirectoryPart(entry.name) != dirPart) continue;
    if (extPart == ".*" || ExtensionMatches(ExtensionPart(entry.name), extPart)) selected.push_back(entry.name);
  }
  if (selected.empty()) return true;
  std::unordered_map<std::string_view, PacEntry*> firstByName;
  firstByName.reserve(entries_.size());
  for (PacEntry& entry : entries_) firstByName.emplace(entry.name, &entry);
  for (const std::string& name : selected) ExtractEntry(*firstByName.at(name));
  return true;
}

bool PacArchive::ReadEntryData(PacEntry& entry) {
  if (entry.hasData) return true;
  if (static_cast<uint64_t>(entry.offset) + entry.size > fileSize_) {
    DebugOutput("archive entry beyond the end of " + archivePath_ + ": " + Cp932ToUtf8(entry.name));
    return false;
  }
  std::vector<uint8_t> data(entry.size);
  if (!file_->Seek(entry.offset, SEEK_SET) || (entry.size && file_->Read(data.data(), data.size()) != data.size())) {
    DebugOutput("archive entry unreadable in " + archivePath_ + ": " + Cp932ToUtf8(entry.name));
    return false;
  }
  entry.data = std::move(data);
  entry.hasData = true;
  return true;
}

void PacArchive::ExtractEntry(PacEntry& entry) {
  if (entry.extracted) return;
  if (!EntryNameIsSafe(entry.name)) {
    DebugOutput("archive entry skipped, its name leaves " + archivePath_ + ": " + Cp932ToUtf8(entry.name));
    return;
  }
  size_t dot = PacLastDot(archivePath_);
  const std::string root = dot == std::string::npos ? archivePath_ : archivePath_.substr(0, dot);
  const std::string target = root + "\\" + entry.name;
  // A loose file on disk (or an entry already published) takes the place of this one.
  if (FileExists(target)) return;
  if (entry.size > MaxDataFileBytes(entry.name)) {
    DebugOutput("archive entry skipped in " + archivePath_ + ", larger than a file of its kind may be: " +
                Cp932ToUtf8(entry.name));
    return;
  }
  // The entries of a well-formed archive never overlap, so what one archive publishes
  // stays within its size; entries naming one region share one copy of it.
  std::shared_ptr<const std::vector<uint8_t>> data;
  const uint64_t region = (static_cast<uint64_t>(entry.offset) << 32) | entry.size;
  if (auto it = regions_.find(region); it != regions_.end()) data = it->second.lock();
  if (!data) {
    if (published_ + entry.size > fileSize_) {
      DebugOutput("archive entry skipped in " + archivePath_ + ", its data overlaps other entries: " +
                  Cp932ToUtf8(entry.name));
      return;
    }
    if (!ReadEntryData(entry)) return;
    data = std::make_shared<const std::vector<uint8_t>>(std::move(entry.data));
    entry.data.clear();
    entry.hasData = false;
    published_ += entry.size;
    regions_[region] = data;
  }
  const std::string key = OverlayKey(target);
  if (!AddOverlayFile(key, std::move(data))) return;
  entry.extractedPath = key;
  entry.extracted = 1;
}

void PacArchive::Close() {
  if (!open_) return;
  for (PacEntry& entry : entries_) {
    if (entry.extracted) RemoveOverlayFile(entry.extractedPath);
    entry.extracted = 0;
  }
  entries_.clear();
  entries_.shrink_to_fit();
  regions_.clear();
  published_ = 0;
  file_.reset();
  archivePath_.clear();
  entryCount_ = 0;
  open_ = false;
}

bool BuildPacArchive(const std::vector<PacEntryData>& entries, std::vector<uint8_t>& out) {
  if (entries.empty() || entries.size() > 0x7FFFFFFF / kPacEntrySize) return false;
  uint64_t total = kPacHeaderSize + entries.size() * kPacEntrySize;
  for (const PacEntryData& e : entries) {
    if (e.name.empty() || e.name.size() >= kPacNameSize || std::memchr(e.name.data(), 0, e.name.size()))
      return false;
    total += e.data.size();
  }
  if (total > 0xFFFFFFFFull) return false;
  std::vector<uint8_t> image(static_cast<size_t>(total), 0);
  std::memcpy(image.data(), kPacMagic, 4);
  PutU32(image.data() + 4, static_cast<uint32_t>(kPacVersion));
  PutU32(image.data() + 8, static_cast<uint32_t>(entries.size()));
  size_t offset = kPacHeaderSize + entries.size() * kPacEntrySize;
  for (size_t i = 0; i < entries.size(); ++i) {
    uint8_t* d = image.data() + kPacHeaderSize + i * kPacEntrySize;
    std::memcpy(d, entries[i].name.data(), entries[i].name.size());
    PutU32(d + kPacOffsetField, static_cast<uint32_t>(offset));
    PutU32(d + kPacSizeField, static_cast<uint32_t>(entries[i].data.size()));
    if (!entries[i].data.empty()) std::memcpy(image.data() + offset, entries[i].data.data(), entries[i].data.size());
    offset += entries[i].data.size();
  }
  out = std::move(image);
  return true;
}

bool WritePacArchive(const std::string& path, const std::vector<PacEntryData>& entries) {
  std::vector<uint8_t> image;
  if (!BuildPacArchive(entries, image)) return false;
  const size_t sep = path.find_last_of("/\\");
  if (sep != std::string::npos && sep > 0 && !MakeDirectories(path.substr(0, sep))) return false;
  return WriteWholeFileAtomic(path, image.data(), image.size());
}

}  // namespace nimbrel
