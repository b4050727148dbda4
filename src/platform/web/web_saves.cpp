#include "platform/web/web_saves.h"

#include <dirent.h>
#include <emscripten.h>
#include <sys/stat.h>

#include <cstdio>
#include <vector>

#include "platform/platform.h"
#include "platform/web/web_page.h"

namespace nimbrel {

namespace {

bool ReadBytes(const std::string& path, std::vector<char>& out) {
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

// The folders above a path, made where missing.
bool MakeParents(const std::string& path) {
  for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    const std::string folder = path.substr(0, slash);
    struct stat st;
    if (::stat(folder.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) return false;
    } else if (::mkdir(folder.c_str(), 0777) != 0) {
      return false;
    }
  }
  return true;
}

// The whole file under its new name, or nothing: a temporary file beside the
// target, renamed over it.
bool CopyWhole(const std::string& from, const std::string& to) {
  std::vector<char> bytes;
  if (!ReadBytes(from, bytes) || !MakeParents(to)) return false;
  const std::string temp = to + ".tmp";
  std::FILE* f = std::fopen(temp.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  ok = std::fclose(f) == 0 && ok;
  if (!ok || std::rename(temp.c_str(), to.c_str()) != 0) {
    std::remove(temp.c_str());
    return false;
  }
  return true;
}

// The page runs one database transaction for everything copied since the last
// one (web/pre.js).
EM_JS(void, RequestSync, (), {
  if (Module.nimbrelSync) Module.nimbrelSync();
});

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
    } else if (S_ISREG(st.st_mode)) {
      const std::string game = kept.substr(std::string(kPersistFolder).size() + 1);
      if (!CopyWhole(kept, game)) DebugOutput("cannot restore " + game + " from the browser's storage");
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

void RestoreKeptFiles() { RestoreFolder(kPersistFolder); }

void KeepReplacedFile(const std::string& gamePath) {
  const std::string kept = PersistedPath(gamePath);
  if (kept.empty()) return;
  if (!CopyWhole(gamePath, kept)) {
    DebugOutput("cannot keep " + gamePath + " in the browser's storage");
    TellPage("storage", "Saving to the browser's storage failed: the last change may not be kept.");
    return;
  }
  RequestSync();
}

}  // namespace nimbrel
