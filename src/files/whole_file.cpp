#include "files/whole_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace nimbrel {

void (*wholeFileReplacedHook)(const std::string& path) = nullptr;

namespace {

bool WriteAll(int fd, const void* buffer, size_t count) {
  const char* p = static_cast<const char*>(buffer);
  while (count > 0) {
    ssize_t written = ::write(fd, p, count);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (written == 0) return false;
    p += written;
    count -= static_cast<size_t>(written);
  }
  return true;
}

std::string FolderOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// A name next to the target that no other writer (another thread or another
// running copy of the game) is using.
std::string TempName(const std::string& path) {
  static std::atomic<unsigned> serial{0};
  return path + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(serial++);
}

std::string BaseOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A process killed between naming its temporary file and renaming it leaves the
// temporary behind. Once a save has succeeded, the temporaries of this file
// whose writer no longer runs are removed; those of a running copy are kept.
void RemoveStaleTemps(const std::string& path) {
  const std::string prefix = BaseOf(path) + ".tmp";
  const std::string folder = FolderOf(path);
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  while (const dirent* entry = ::readdir(dir)) {
    const char* name = entry->d_name;
    if (std::strncmp(name, prefix.c_str(), prefix.size()) != 0) continue;
    char* end = nullptr;
    long pid = std::strtol(name + prefix.size(), &end, 10);
    if (end == name + prefix.size() || *end != '-' || pid <= 0) continue;
    const char* serial = end + 1;
    std::strtoul(serial, &end, 10);
    if (end == serial || *end != '\0') continue;
    if (pid == ::getpid() || ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    ::unlink((folder + "/" + name).c_str());
  }
  ::closedir(dir);
}

// The rename is only durable once the folder itself is on disk; some file
// systems refuse to sync a folder, which changes nothing about the result.
void SyncFolder(const std::string& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

bool WriteAndSync(int fd, const void* buffer, size_t count) {
  if (!WriteAll(fd, buffer, count)) return false;
  while (::fsync(fd) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

// Writes the bytes into an unnamed file in the folder and then links it under a
// fresh temporary name, so a process killed while writing leaves nothing behind.
// Returns the temporary name, or "" when the file system cannot do this.
std::string WriteUnnamedTemp(const std::string& path, const void* buffer, size_t count) {
#ifdef O_TMPFILE
  int fd = ::open(FolderOf(path).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd < 0) return "";
  std::string temp;
  if (WriteAndSync(fd, buffer, count)) {
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    for (int attempt = 0; attempt < 16; ++attempt) {
      std::string name = TempName(path);
      if (::linkat(AT_FDCWD, self, AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        temp = name;
        break;
      }
      if (errno != EEXIST) break;
    }
  }
  if (::close(fd) != 0 && !temp.empty()) {
    ::unlink(temp.c_str());
    temp.clear();
  }
  return temp;
#else
  (void)path;
  (void)buffer;
  (void)count;
  return "";
#endif
}

std::string WriteNamedTemp(const std::string& path, const void* buffer, size_t count) {
  int fd = -1;
  std::string temp;
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    temp = TempName(path);
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return "";
  }
  if (fd < 0) return "";
  bool ok = WriteAndSync(fd, buffer, count);
  if (::close(fd) != 0) ok = false;
  if (!ok) {
    ::unlink(temp.c_str());
    return "";
  }
  return temp;
}

}  // namespace

int ReadWholeFile(const std::string& path, void* buffer, size_t count) {
  // Non-blocking open so that a pipe or device at the path cannot stall start-up;
  // only a regular file counts as the record.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return 0;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return 0;
  }
  if (count == 0) count = static_cast<size_t>(st.st_size);
  // Files are replaced by rename, never rewritten in place, so a reader always
  // sees one complete version and needs no lock.
  char* p = static_cast<char*>(buffer);
  while (count > 0) {
    ssize_t got = ::read(fd, p, count);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    p += got;
    count -= static_cast<size_t>(got);
  }
  ::close(fd);
  return 1;
}

namespace {

// A record kept as a link (say to a synced folder) is replaced where the link
// points, so the link goes on seeing every save: the path at the end of the
// chain of links, or the path itself.
std::string ThroughLinks(const std::string& path) {
  std::string p = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
    char target[4096];
    const ssize_t n = ::readlink(p.c_str(), target, sizeof target - 1);
    if (n <= 0) return p;
    target[n] = '\0';
    p = target[0] == '/' ? std::string(target) : FolderOf(p) + "/" + target;
  }
  return path;  // a loop of links: the link itself is replaced
}

}  // namespace

int WriteWholeFile(const std::string& linkedPath, const void* buffer, size_t count) {
  if (linkedPath.empty()) return 0;
  const std::string path = ThroughLinks(linkedPath);
  std::string temp = WriteUnnamedTemp(path, buffer, count);
  if (temp.empty()) temp = WriteNamedTemp(path, buffer, count);
  if (temp.empty()) return 0;
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    ::unlink(temp.c_str());
    return 0;
  }
  SyncFolder(FolderOf(path));
  RemoveStaleTemps(path);
  if (wholeFileReplacedHook) wholeFileReplacedHook(path);
  return 1;
}

}  // namespace nimbrel
