#include "fs/file_system.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <set>

#include "common/text.h"
#include "platform/os_files.h"

namespace nimbrel {

void (*wholeFileReplacedHook)(const std::string& path) = nullptr;

namespace {

bool IsSeparator(const std::string& s, size_t i) { return s[i] == '/' || s[i] == '\\'; }

// Splits a path at "/" and "\" (a "\" that is a Shift-JIS trail byte stays in its
// component). Empty components are dropped; `absolute` tells whether it began with one.
std::vector<std::string> SplitPath(const std::string& path, bool* absolute) {
  std::vector<std::string> parts;
  std::string cur;
  *absolute = !path.empty() && IsSeparator(path, 0);
  for (size_t i = 0; i < path.size(); ++i) {
    if (SjisPairAt(path, i)) {
      cur += path[i];
      cur += path[i + 1];
      ++i;
    } else if (IsSeparator(path, i)) {
      if (!cur.empty()) parts.push_back(cur);
      cur.clear();
    } else {
      cur += path[i];
    }
  }
  if (!cur.empty()) parts.push_back(cur);
  return parts;
}

// ASCII case folding that leaves the trail bytes of double-byte characters alone.
std::string FoldCase(const std::string& s) {
  std::string out = s;
  for (size_t i = 0; i < out.size(); ++i) {
    if (SjisPairAt(out, i)) {
      ++i;
      continue;
    }
    if (out[i] >= 'A' && out[i] <= 'Z') out[i] = static_cast<char>(out[i] - 'A' + 'a');
  }
  return out;
}

std::string Join(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

bool PathExists(const std::string& p) { return os::KindOf(p) != os::PathKind::Missing; }

// The directory entry of `dir` that `name` names without regard to case: the exact
// name when it exists, else the byte-wise smallest of the case-insensitive matches
// (so the choice does not depend on the order the directory lists them in).
std::string ResolveComponent(const std::string& dir, const std::string& name) {
  if (name == "." || name == "..") return name;
  if (PathExists(Join(dir, name))) return name;
  std::vector<std::string> names;
  if (!os::ListFolder(dir, &names)) return {};
  const std::string folded = FoldCase(name);
  std::string best;
  for (const std::string& candidate : names) {
    if (FoldCase(candidate) == folded && (best.empty() || candidate < best)) best = candidate;
  }
  return best;
}

struct Overlay {
  std::mutex mutex;
  std::map<std::string, std::shared_ptr<const std::vector<uint8_t>>> files;
};

Overlay& TheOverlay() {
  static Overlay overlay;
  return overlay;
}

std::shared_ptr<const std::vector<uint8_t>> FindOverlay(const std::string& path) {
  const std::string key = OverlayKey(path);
  Overlay& o = TheOverlay();
  std::lock_guard<std::mutex> lock(o.mutex);
  auto it = o.files.find(key);
  return it == o.files.end() ? nullptr : it->second;
}

class MemoryInputFile final : public InputFile {
 public:
  explicit MemoryInputFile(std::shared_ptr<const std::vector<uint8_t>> data) : data_(std::move(data)) {}
  size_t Read(void* dst, size_t bytes) override {
    size_t left = data_->size() - static_cast<size_t>(pos_);
    size_t n = std::min(bytes, left);
    if (n) std::memcpy(dst, data_->data() + pos_, n);
    pos_ += static_cast<int64_t>(n);
    return n;
  }
  bool Seek(int64_t offset, int whence) override {
    int64_t size = Size();
    int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? pos_ : whence == SEEK_END ? size : -1;
    if (base < 0) return false;
    int64_t target = base + offset;
    if (target < 0 || target > size) return false;
    pos_ = target;
    return true;
  }
  int64_t Tell() const override { return pos_; }
  int64_t Size() const override { return static_cast<int64_t>(data_->size()); }

 private:
  std::shared_ptr<const std::vector<uint8_t>> data_;
  int64_t pos_ = 0;
};

// Opens a regular file on disk that a game path names; nullptr when there is none.
std::unique_ptr<InputFile> OpenDiskFile(const std::string& path) {
  std::string resolved = ResolveFilePath(path);
  return resolved.empty() ? nullptr : os::OpenForReading(resolved);
}

std::vector<std::string>& TheSearchFolders() {
  static std::vector<std::string> folders;
  return folders;
}

// Resolves the components of `parts` one by one below `cur` ("" for the
// working folder, "/" for the root).
std::string ResolveBelow(std::string cur, const std::vector<std::string>& parts) {
  for (const std::string& part : parts) {
    std::string actual = ResolveComponent(cur, part);
    if (actual.empty()) return {};
    cur = Join(cur, actual);
  }
  return PathExists(cur) ? cur : std::string();
}

}  // namespace

void SetSearchFolders(std::vector<std::string> folders) { TheSearchFolders() = std::move(folders); }

const std::vector<std::string>& SearchFolders() { return TheSearchFolders(); }

std::string ResolveFilePath(const std::string& path) {
  if (path.empty()) return {};
  bool absolute = false;
  std::vector<std::string> parts = SplitPath(path, &absolute);
  if (parts.empty()) return absolute ? "/" : std::string();
  if (absolute) return ResolveBelow("/", parts);
  std::string found = ResolveBelow("", parts);
  for (size_t i = 0; found.empty() && i < TheSearchFolders().size(); ++i) {
    // A search folder is a host path: taken as it is, only the game path below it is folded.
    const std::string& folder = TheSearchFolders()[i];
    if (!folder.empty() && PathExists(folder)) found = ResolveBelow(folder, parts);
  }
  return found;
}

bool FileExists(const std::string& path) { return OpenDiskFile(path) != nullptr || OverlayFileExists(path); }

uint64_t MaxDataFileBytes(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  const size_t dot = path.find_last_of('.');
  std::string ext = dot == std::string::npos || (slash != std::string::npos && dot < slash) ? "" : path.substr(dot);
  for (char& c : ext) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  constexpr uint64_t MB = 1u << 20;
  static const struct {
    const char* ext;
    uint64_t bytes;
  } kCaps[] = {
      // pictures up to 4096 x 4096 RGBA uncompressed, and their headers
      {".png", 65 * MB}, {".bmp", 65 * MB}, {".tga", 65 * MB}, {".jpg", 65 * MB}, {".jpeg", 65 * MB},
      {".dds", 65 * MB}, {".tgs", 65 * MB},
      {".x", 32 * MB},    // meshes
      {".wav", 64 * MB},  // sound effects
      {".sli", 64 * 1024}, {".txt", 1 * MB}, {".dat", 1 * MB},
  };
  for (const auto& c : kCaps) {
    if (ext == c.ext) return c.bytes;
  }
  return 256 * MB;
}

void ReportRefusedFile(const std::string& path, const std::string& why) {
  static std::mutex mutex;
  static std::set<std::string> told;
  std::lock_guard<std::mutex> lock(mutex);
  if (told.size() < 4096 && told.insert(OverlayKey(path)).second) {
    std::fprintf(stderr, "nimbrel: %s is not used: %s\n", path.c_str(), why.c_str());
  }
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& out) {
  if (std::unique_ptr<InputFile> f = OpenDiskFile(path)) {
    const int64_t size = f->Size();
    if (static_cast<uint64_t>(size) > MaxDataFileBytes(path)) {
      ReportRefusedFile(path, "it holds " + std::to_string(size) + " bytes, more than a file of its kind may (" +
                                  std::to_string(MaxDataFileBytes(path)) + ")");
      return false;
    }
    std::vector<uint8_t> data(static_cast<size_t>(size));
    size_t got = size ? f->Read(data.data(), data.size()) : 0;
    if (got == data.size()) {
      out = std::move(data);
      return true;
    }
  }
  if (auto data = FindOverlay(path)) {
    out = *data;
    return true;
  }
  return false;
}

bool ReadRecordFile(const std::string& path, void* buffer, size_t count) {
  std::unique_ptr<InputFile> f = OpenInputFile(path);
  if (!f) return false;
  if (count == 0) count = static_cast<size_t>(f->Size());
  // Files are replaced by rename, never rewritten in place, so a reader always
  // sees one complete version and needs no lock.
  if (count) f->Read(buffer, count);
  return true;
}

std::unique_ptr<InputFile> OpenInputFile(const std::string& path) {
  if (std::unique_ptr<InputFile> f = OpenDiskFile(path)) return f;
  if (auto data = FindOverlay(path)) return std::make_unique<MemoryInputFile>(std::move(data));
  return nullptr;
}

bool MakeDirectories(const std::string& path) {
  bool absolute = false;
  std::vector<std::string> parts = SplitPath(path, &absolute);
  std::string cur = absolute ? "/" : "";
  for (const std::string& part : parts) {
    std::string actual = ResolveComponent(cur, part);
    if (actual.empty()) {
      actual = part;
      if (!os::MakeFolder(Join(cur, actual))) return false;
    }
    cur = Join(cur, actual);
  }
  return !cur.empty() && os::KindOf(cur) == os::PathKind::Folder;
}

namespace {

std::string FolderOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// The host path a write to `path` replaces: its folder resolved without regard
// to case, and the file the folder already has under another letter case kept.
// Empty when the folder does not exist.
std::string WriteTarget(const std::string& path) {
  bool absolute = false;
  std::vector<std::string> parts = SplitPath(path, &absolute);
  if (parts.empty()) return {};
  std::string name = parts.back();
  parts.pop_back();
  std::string dir = absolute ? "/" : "";
  for (const std::string& part : parts) {
    std::string actual = ResolveComponent(dir, part);
    if (actual.empty()) return {};
    dir = Join(dir, actual);
  }
  std::string existing = ResolveComponent(dir, name);
  if (!existing.empty() && existing != "." && existing != "..") name = existing;
  return Join(dir, name);
}

// The path at the end of the chain of links from `path`, or the path itself.
std::string ThroughLinks(const std::string& path) {
  std::string p = path;
  for (int hops = 0; hops < 40; ++hops) {
    const std::string target = os::LinkTarget(p);
    if (target.empty()) return p;
    p = target[0] == '/' ? target : FolderOf(p) + "/" + target;
  }
  return path;  // a loop of links: the link itself is replaced
}

}  // namespace

bool WriteWholeFileAtomic(const std::string& path, const void* data, size_t size) {
  const std::string resolved = WriteTarget(path);
  if (resolved.empty()) return false;
  const std::string target = ThroughLinks(resolved);
  const std::string temp = os::WriteTemporaryBeside(target, data, size);
  if (temp.empty()) return false;
  if (!os::Rename(temp, target)) {
    os::RemoveFile(temp);
    return false;
  }
  os::SyncFolder(FolderOf(target));
  os::RemoveStaleTemporaries(target);
  if (wholeFileReplacedHook) wholeFileReplacedHook(target);
  return true;
}

std::string OverlayKey(const std::string& path) {
  std::vector<std::string> parts;
  bool absolute = false;
  std::vector<std::string> rel = SplitPath(path, &absolute);
  if (!absolute) {
    const std::string cwd = os::CurrentFolder();
    // The working directory is a host path: only "/" separates it.
    size_t start = 0;
    while (start < cwd.size()) {
      size_t end = cwd.find('/', start);
      if (end == std::string::npos) end = cwd.size();
      if (end > start) parts.push_back(cwd.substr(start, end - start));
      start = end + 1;
    }
  }
  for (std::string& part : rel) {
    if (part == ".") continue;
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(std::move(part));
  }
  std::string key;
  for (const std::string& part : parts) {
    key += '/';
    key += FoldCase(part);
  }
  return key.empty() ? "/" : key;
}

bool AddOverlayFile(const std::string& path, std::shared_ptr<const std::vector<uint8_t>> data) {
  if (!data) return false;
  const std::string key = OverlayKey(path);
  Overlay& o = TheOverlay();
  std::lock_guard<std::mutex> lock(o.mutex);
  return o.files.emplace(key, std::move(data)).second;
}

void RemoveOverlayFile(const std::string& path) {
  const std::string key = OverlayKey(path);
  Overlay& o = TheOverlay();
  std::lock_guard<std::mutex> lock(o.mutex);
  o.files.erase(key);
}

bool OverlayFileExists(const std::string& path) { return FindOverlay(path) != nullptr; }

size_t OverlayFileCount() {
  Overlay& o = TheOverlay();
  std::lock_guard<std::mutex> lock(o.mutex);
  return o.files.size();
}

}  // namespace nimbrel
