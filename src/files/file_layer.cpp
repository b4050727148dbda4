/*
 * Turns game paths into host files or in-memory entries. A path is split into components, each is
 * matched against the real directory, and the result is opened; reads that find nothing usable on
 * disk fall back to the overlay map. The overlay is keyed by text alone, through OverlayKey, and
 * its map is touched only under its mutex. Writing and directory creation use the same component
 * matching but consult neither the search folders nor the overlay.
 */
#include "files/file_layer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>

#include "common/text.h"

namespace nimbrel {

namespace fs = std::filesystem;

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
      // Repeated and trailing separators add nothing: "a//b/" gives "a" and "b".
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
    // A trail byte can have the value of a capital letter, and folding it would turn the character
    // into a different one.
    if (SjisPairAt(out, i)) {
      ++i;
      continue;
    }
    if (out[i] >= 'A' && out[i] <= 'Z') out[i] = static_cast<char>(out[i] - 'A' + 'a');
  }
  return out;
}

// An empty dir stands for the working folder and leaves the name relative; the root already ends
// in a slash, so "/" and "a" give "/a".
std::string Join(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

// stat follows symbolic links, so a dangling link counts as absent.
bool PathExists(const std::string& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0;
}

bool IsRegularFile(const std::string& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The directory entry of `dir` that `name` names without regard to case: the exact
// name when it exists, else the byte-wise smallest of the case-insensitive matches
// (so the choice does not depend on the order the directory lists them in).
std::string ResolveComponent(const std::string& dir, const std::string& name) {
  // Directory iteration does not list these two, so they pass through unchecked; ResolveBelow
  // tests the finished path instead.
  if (name == "." || name == "..") return name;
  if (PathExists(Join(dir, name))) return name;
  std::error_code ec;
  // With the error code overload, a missing or unreadable folder yields an empty result instead of
  // an exception.
  fs::directory_iterator it(dir.empty() ? fs::path(".") : fs::path(dir), ec);
  if (ec) return {};
  const std::string folded = FoldCase(name);
  std::string best;
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    std::string candidate = it->path().filename().string();
    // Capitals sort before small letters, so of "DATA.BIN" and "Data.bin" the first is chosen.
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

// The caller gets its own share of the bytes, taken under the lock. It can read them without the
// lock, and they outlive a RemoveOverlayFile call made meanwhile.
std::shared_ptr<const std::vector<uint8_t>> FindOverlay(const std::string& path) {
  const std::string key = OverlayKey(path);
  Overlay& o = TheOverlay();
  std::lock_guard<std::mutex> lock(o.mutex);
  auto it = o.files.find(key);
  return it == o.files.end() ? nullptr : it->second;
}

// Owns the stream and closes it on destruction. The size is the one measured at opening, and pos_
// mirrors the stream position, so Read and Seek must both keep it in step.
class DiskInputFile final : public InputFile {
 public:
  DiskInputFile(std::FILE* f, int64_t size) : file_(f), size_(size) {}
  ~DiskInputFile() override { std::fclose(file_); }
  size_t Read(void* dst, size_t bytes) override {
    size_t got = std::fread(dst, 1, bytes, file_);
    pos_ += static_cast<int64_t>(got);
    return got;
  }
  bool Seek(int64_t offset, int whence) override {
    // An unknown whence becomes -1 and is refused below.
    int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? pos_ : whence == SEEK_END ? size_ : -1;
    if (base < 0) return false;
    int64_t target = base + offset;
    // The end itself is a valid target. In a file of 100 bytes, -10 from the end gives 90; a
    // further 20 from there would be 110, which is refused and leaves the position at 90.
    if (target < 0 || target > size_) return false;
    if (::fseeko(file_, static_cast<off_t>(target), SEEK_SET) != 0) return false;
    pos_ = target;
    return true;
  }
  int64_t Tell() const override { return pos_; }
  int64_t Size() const override { return size_; }

 private:
  std::FILE* file_;
  int64_t size_;
  int64_t pos_ = 0;
};

class MemoryInputFile final : public InputFile {
 public:
  explicit MemoryInputFile(std::shared_ptr<const std::vector<uint8_t>> data) : data_(std::move(data)) {}
  size_t Read(void* dst, size_t bytes) override {
    // Seek and Read keep pos_ within 0 and the size, so this subtraction cannot wrap. With 10
    // bytes and pos_ at 8, a request for 4 returns 2.
    size_t left = data_->size() - static_cast<size_t>(pos_);
    size_t n = std::min(bytes, left);
    // An empty vector may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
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
std::FILE* OpenDiskFile(const std::string& path, int64_t* size) {
  std::string resolved = ResolveFilePath(path);
  // Checked before opening because fopen on a named pipe could block; the fstat below repeats the
  // test on the file actually opened, in case the name changed hands in between.
  if (resolved.empty() || !IsRegularFile(resolved)) return nullptr;
  std::FILE* f = std::fopen(resolved.c_str(), "rb");
  if (!f) return nullptr;
  struct stat st;
  if (::fstat(::fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) {
    std::fclose(f);
    return nullptr;
  }
  *size = static_cast<int64_t>(st.st_size);
  return f;
}

// No lock guards this list, so it must not change while another thread resolves a path.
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
  // Still needed after the loop, since "." and ".." components were accepted without a look at the
  // disk.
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
  // Runs only while nothing has been found, so an earlier folder hides the same path in a later
  // one.
  for (size_t i = 0; found.empty() && i < TheSearchFolders().size(); ++i) {
    // A search folder is a host path: taken as it is, only the game path below it is folded.
    const std::string& folder = TheSearchFolders()[i];
    if (!folder.empty() && PathExists(folder)) found = ResolveBelow(folder, parts);
  }
  return found;
}

// Opens the file rather than just looking it up, so that the answer covers read permission too.
bool FileExists(const std::string& path) {
  int64_t size = 0;
  if (std::FILE* f = OpenDiskFile(path, &size)) {
    std::fclose(f);
    return true;
  }
  return OverlayFileExists(path);
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& out) {
  int64_t size = 0;
  if (std::FILE* f = OpenDiskFile(path, &size)) {
    std::vector<uint8_t> data(static_cast<size_t>(size));
    size_t got = size ? std::fread(data.data(), 1, data.size(), f) : 0;
    std::fclose(f);
    // A short read falls through to the overlay, and out is assigned only on success, so a failed
    // call leaves the caller's buffer as it was.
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

std::unique_ptr<InputFile> OpenInputFile(const std::string& path) {
  int64_t size = 0;
  if (std::FILE* f = OpenDiskFile(path, &size)) return std::make_unique<DiskInputFile>(f, size);
  if (auto data = FindOverlay(path)) return std::make_unique<MemoryInputFile>(std::move(data));
  return nullptr;
}

bool MakeDirectories(const std::string& path) {
  bool absolute = false;
  std::vector<std::string> parts = SplitPath(path, &absolute);
  std::string cur = absolute ? "/" : "";
  for (const std::string& part : parts) {
    std::string actual = ResolveComponent(cur, part);
    // Existing parents are reused under the case they have on disk: with "SAVE" present,
    // "save/slot" creates "SAVE/slot".
    if (actual.empty()) {
      actual = part;
      // EEXIST is accepted because something else may have created the folder since the lookup.
      if (::mkdir(Join(cur, actual).c_str(), 0777) != 0 && errno != EEXIST) return false;
    }
    cur = Join(cur, actual);
  }
  // The last component may have matched a plain file, so existence alone is not enough.
  struct stat st;
  return !cur.empty() && ::stat(cur.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool WriteWholeFileAtomic(const std::string& path, const void* data, size_t size) {
  bool absolute = false;
  std::vector<std::string> parts = SplitPath(path, &absolute);
  if (parts.empty()) return false;
  std::string name = parts.back();
  parts.pop_back();
  std::string dir = absolute ? "/" : "";
  for (const std::string& part : parts) {
    std::string actual = ResolveComponent(dir, part);
    if (actual.empty()) return false;
    dir = Join(dir, actual);
  }
  // Replace the file the game already has under another letter case, not a sibling.
  std::string existing = ResolveComponent(dir, name);
  if (!existing.empty() && existing != "." && existing != "..") name = existing;
  std::string target = Join(dir, name);
  // The temporary file sits in the target's folder because rename cannot cross file systems.
  // mkstemp overwrites the six X's in place, hence the writable, null-terminated copy.
  std::string tmpl = Join(dir, "." + name + ".XXXXXX");
  std::vector<char> tmpName(tmpl.begin(), tmpl.end());
  tmpName.push_back('\0');
  int fd = ::mkstemp(tmpName.data());
  if (fd < 0) return false;
  const uint8_t* p = static_cast<const uint8_t*>(data);
  size_t left = size;
  bool ok = true;
  while (left > 0) {
    // A write may take only part of the data: with 10 bytes left and 4 written, p advances by 4
    // and the loop goes on with 6.
    ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  // Must precede the rename, or a crash could leave the new name pointing at contents that never
  // reached the disk.
  if (ok && ::fsync(fd) != 0) ok = false;
  // mkstemp creates the file readable by its owner only; this lets others read it. The result is
  // ignored, so a refusal here does not fail the write.
  if (ok) ::fchmod(fd, 0644);
  // Runs even after an earlier failure, to release the descriptor, and can itself report a delayed
  // write error.
  if (::close(fd) != 0) ok = false;
  if (ok && ::rename(tmpName.data(), target.c_str()) != 0) ok = false;
  // The old file is untouched at this point; only the temporary one has to go.
  if (!ok) ::unlink(tmpName.data());
  return ok;
}

// Works on text alone, so the file need not exist and links are not followed. From "/srv/game",
// the path "..\Data\A.BIN" gives "/srv/data/a.bin". A relative path therefore finds its entry only
// while the working directory gives the same prefix as when it was added.
std::string OverlayKey(const std::string& path) {
  std::vector<std::string> parts;
  bool absolute = false;
  std::vector<std::string> rel = SplitPath(path, &absolute);
  if (!absolute) {
    std::error_code ec;
    std::string cwd = fs::current_path(ec).string();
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
      // At the root there is nothing left to remove, so ".." stays there.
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
  // Refusing null data lets a null result from FindOverlay mean only that the entry is absent.
  if (!data) return false;
  const std::string key = OverlayKey(path);
  Overlay& o = TheOverlay();
  std::lock_guard<std::mutex> lock(o.mutex);
  // emplace does not replace an existing entry; its second member is false when the key was
  // already taken.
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
