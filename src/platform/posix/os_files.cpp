// The file calls on POSIX systems: Linux, and the browser's file system under
// Emscripten.
#include "platform/os_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace nimbrel::os {

namespace {

// Owns the stream from construction and closes it on destruction. The size is fixed at opening,
// and the position is tracked here, so Tell and Size never query the stream.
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
    // An unknown whence gives -1 and is refused. With a size of 100, SEEK_END and -10 lead to 90,
    // and exactly 100 is still allowed, but 101 or -1 fails and leaves the position as it was.
    int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? pos_ : whence == SEEK_END ? size_ : -1;
    if (base < 0) return false;
    int64_t target = base + offset;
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

// A single write may take only part of the buffer, so this continues from where it stopped and
// repeats a call that a signal interrupted. A write of zero bytes counts as failure, otherwise the
// loop might never end.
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

// The temporary-file writers give out a name only after this succeeds, so a returned name stands
// for contents already flushed with fsync.
bool WriteAndSync(int fd, const void* buffer, size_t count) {
  if (!WriteAll(fd, buffer, count)) return false;
  while (::fsync(fd) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

// The result can be opened as a folder in each case: "save/a.dat" gives "save", "a.dat" gives "."
// and "/a.dat" gives "/".
std::string FolderOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A name next to the target that no other writer (another thread or another
// running copy of the game) is using: <path>.tmp<process>-<serial>.
std::string TempName(const std::string& path) {
  static std::atomic<unsigned> serial{0};
  // RemoveStaleTemporaries parses this exact shape to find the owning process, so the two must
  // change together.
  return path + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(serial++);
}

// Writes the bytes into an unnamed file in the folder and then links it under a
// fresh temporary name. Returns the temporary name, or "" when the file system
// cannot do this.
std::string WriteUnnamedTemp(const std::string& path, const void* buffer, size_t count) {
#ifdef O_TMPFILE
  // Until it is linked the file has no name, so a crash during writing leaves nothing behind. It
  // is made in the target's folder because a hard link cannot cross file systems.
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
      // Only a name already taken is worth another serial. Other errors, such as /proc not being
      // mounted, end the attempts and leave the result empty.
      if (errno != EEXIST) break;
    }
  }
  // Closing can report a late write error, so the name just linked is withdrawn again.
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
    // O_EXCL makes the call fail on an existing name, so another writer's file is never opened or
    // truncated.
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return "";
  }
  if (fd < 0) return "";
  bool ok = WriteAndSync(fd, buffer, count);
  // The descriptor is closed even after a failed write, and a failed close also discards the file.
  if (::close(fd) != 0) ok = false;
  if (!ok) {
    ::unlink(temp.c_str());
    return "";
  }
  return temp;
}

}  // namespace

// Follows symbolic links, so a link to a file is a File and a dangling link is Missing. Other stat
// failures, such as a folder that may not be searched, also read as Missing.
PathKind KindOf(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return PathKind::Missing;
  return S_ISREG(st.st_mode) ? PathKind::File : S_ISDIR(st.st_mode) ? PathKind::Folder : PathKind::Other;
}

std::string LinkTarget(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return {};
  char target[PATH_MAX];
  // readlink adds no terminating zero, so the string is built from the returned length. Only one
  // link is resolved, and the target may be relative.
  const ssize_t n = ::readlink(path.c_str(), target, sizeof target - 1);
  return n <= 0 ? std::string() : std::string(target, static_cast<size_t>(n));
}

// The list is cleared only once the folder is open, so a failure leaves the caller's names
// untouched. Names come in the file system's order, unsorted.
bool ListFolder(const std::string& path, std::vector<std::string>* names) {
  DIR* dir = ::opendir(path.empty() ? "." : path.c_str());
  if (dir == nullptr) return false;
  names->clear();
  while (const dirent* entry = ::readdir(dir)) {
    const char* name = entry->d_name;
    if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0) names->emplace_back(name);
  }
  ::closedir(dir);
  return true;
}

std::unique_ptr<InputFile> OpenForReading(const std::string& path, std::string* why) {
  // Opened without blocking, so a pipe or device in the file's place cannot
  // stall start-up; only a regular file is read, and then blocking again.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (why) *why = std::string("it cannot be opened (") + std::strerror(errno) + ")";
    return nullptr;
  }
  struct stat st;
  // The check is made on the open descriptor, not the path, so it concerns the very file that will
  // be read even if the path is replaced meanwhile.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    if (why) *why = "it is not a regular file";
    return nullptr;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  std::FILE* f = ::fdopen(fd, "rb");
  if (!f) {
    // The message is built before close, which could change errno. The descriptor is closed by
    // hand here because only a successful fdopen takes it over.
    if (why) *why = std::string("it cannot be opened (") + std::strerror(errno) + ")";
    ::close(fd);
    return nullptr;
  }
  return std::make_unique<DiskInputFile>(f, static_cast<int64_t>(st.st_size));
}

// Tries the unnamed way first and falls back to a named file when that yields "". Either way the
// temporary lies in the target's folder, where Rename can move it over the target.
std::string WriteTemporaryBeside(const std::string& path, const void* data, size_t size) {
  std::string temp = WriteUnnamedTemp(path, data, size);
  return temp.empty() ? WriteNamedTemp(path, data, size) : temp;
}

void RemoveStaleTemporaries(const std::string& path) {
  const std::string prefix = BaseOf(path) + ".tmp";
  const std::string folder = FolderOf(path);
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  while (const dirent* entry = ::readdir(dir)) {
    const char* name = entry->d_name;
    if (std::strncmp(name, prefix.c_str(), prefix.size()) != 0) continue;
    char* end = nullptr;
    // For the target "a.dat", the name "a.dat.tmp1234-7" gives process 1234 and serial 7. A name
    // that departs from this shape is left alone.
    long pid = std::strtol(name + prefix.size(), &end, 10);
    if (end == name + prefix.size() || *end != '-' || pid <= 0) continue;
    const char* serial = end + 1;
    std::strtoul(serial, &end, 10);
    if (end == serial || *end != '\0') continue;
    // Signal 0 sends nothing and only tests whether the process exists. Just ESRCH proves it gone;
    // a refusal for lack of permission means it is running. Our own files stay, since another
    // thread may be writing one.
    if (pid == ::getpid() || ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    ::unlink((folder + "/" + name).c_str());
  }
  ::closedir(dir);
}

bool Rename(const std::string& from, const std::string& to) { return ::rename(from.c_str(), to.c_str()) == 0; }

bool RemoveFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

// Creates only the last part of the path, so the parent must exist. A name that is already there
// counts as success.
bool MakeFolder(const std::string& path) { return ::mkdir(path.c_str(), 0777) == 0 || errno == EEXIST; }

// Flushes the folder's entries, which a file's own fsync need not cover, so that a rename lasts
// through a power loss. Failures are ignored.
void SyncFolder(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

std::string CurrentFolder() {
  char buffer[PATH_MAX];
  return ::getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string();
}

bool EnterFolder(const std::string& path) { return ::chdir(path.c_str()) == 0; }

std::string ExecutableFolder() {
  char buffer[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return {};
  std::string exe(buffer, static_cast<size_t>(n));
  const size_t slash = exe.find_last_of('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? std::string("/") : exe.substr(0, slash);
}

// Waits until any other holder lets go, starting again when a signal interrupts the wait. If the
// file cannot be opened, handle_ stays negative and both the wait and the destructor's close are
// skipped.
FileLock::FileLock(const std::string& path) : handle_(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
  while (handle_ >= 0 && ::flock(handle_, LOCK_EX) != 0 && errno == EINTR) {
  }
}

FileLock::~FileLock() {
  // Closing the descriptor releases the lock; the lock file itself stays on disk.
  if (handle_ >= 0) ::close(handle_);
}

}  // namespace nimbrel::os
