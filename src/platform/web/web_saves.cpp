#include "platform/web/web_saves.h"

#include <dirent.h>
#include <emscripten.h>
#include <sys/stat.h>

#include <cstdio>
#include <vector>

#include "files/file_layer.h"
#include "files/whole_file.h"
#include "platform/platform.h"

namespace nimbrel {

namespace {

bool ReadFileBytes(const std::string& path, std::vector<char>& out) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  out.clear();
  char chunk[4096];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) out.insert(out.end(), chunk, chunk + got);
  const bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

// The page runs one database transaction for everything replaced since the last
// one (web/pre.js).
EM_JS(void, RequestSync, (), {
  if (Module.nimbrelSync) Module.nimbrelSync();
});

void KeepReplacedFile(const std::string& path) {
  const std::string kept = PersistedPath(path);
  if (kept.empty()) return;  // the copy itself, or a file outside the game's folder
  std::vector<char> bytes;
  const size_t slash = kept.find_last_of('/');
  if (!ReadFileBytes(path, bytes) || !MakeDirectories(kept.substr(0, slash)) ||
      !WriteWholeFile(kept, bytes.data(), bytes.size())) {
    DebugOutput("cannot keep " + path + " in the browser's storage");
    return;
  }
  RequestSync();
}

// Copies the files under `folder` (a path below kPersistFolder) back to their
// game paths.
void RestoreFolder(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    const std::string kept = folder + "/" + name;
    struct stat st;
    if (::stat(kept.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      RestoreFolder(kept);
      continue;
    }
    if (!S_ISREG(st.st_mode)) continue;
    const std::string game = kept.substr(std::string(kPersistFolder).size() + 1);
    std::vector<char> bytes;
    const size_t slash = game.find_last_of('/');
    if (!ReadFileBytes(kept, bytes) || (slash != std::string::npos && !MakeDirectories(game.substr(0, slash))) ||
        !WriteWholeFile(game, bytes.data(), bytes.size())) {
      DebugOutput("cannot restore " + game + " from the browser's storage");
    }
  }
  ::closedir(dir);
}

}  // namespace

std::string PersistedPath(const std::string& gamePath) {
  std::string p = gamePath;
  while (p.compare(0, 2, "./") == 0) p.erase(0, 2);
  if (p.empty() || p[0] == '/' || p.compare(0, 3, "../") == 0 || p.find("/../") != std::string::npos) return "";
  return std::string(kPersistFolder) + "/" + p;
}

void KeepSavedFilesInBrowser() {
  wholeFileReplacedHook = nullptr;  // restoring is no save
  RestoreFolder(kPersistFolder);
  wholeFileReplacedHook = KeepReplacedFile;
}

}  // namespace nimbrel
