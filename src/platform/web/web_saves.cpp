/*
 * Mirrors the game's files between the working folder and kPersistFolder, using the same
 * whole-file copy in both directions. At start-up RestoreKeptFiles walks the kept tree and writes
 * each file to its game path; later KeepReplacedFile maps one path with PersistedPath, copies that
 * file and then requests a sync. The restore has to run before the game reads those files.
 */
#include "platform/web/web_saves.h"

#include <emscripten.h>

#include <vector>

#include "platform/os_files.h"
#include "platform/platform.h"
#include "platform/web/web_page.h"

namespace nimbrel {

namespace {

bool ReadBytes(const std::string& path, std::vector<char>& out) {
  std::unique_ptr<InputFile> f = os::OpenForReading(path);
  if (!f) return false;
  out.resize(static_cast<size_t>(f->Size()));
  // A short read counts as failure, so CopyWhole does not put a truncated file in place.
  return f->Read(out.data(), out.size()) == out.size();
}

// The folders above a path, made where missing.
bool MakeParents(const std::string& path) {
  // The search starts at 1 so that a leading slash gives no empty folder name:
  // "/persist/DATA/config.dat" checks "/persist", then "/persist/DATA".
  for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    const std::string folder = path.substr(0, slash);
    const os::PathKind kind = os::KindOf(folder);
    if (kind == os::PathKind::Missing ? !os::MakeFolder(folder) : kind != os::PathKind::Folder) return false;
  }
  return true;
}

// The whole file under its new name, or nothing: a temporary file beside the
// target, renamed over it.
bool CopyWhole(const std::string& from, const std::string& to) {
  std::vector<char> bytes;
  if (!ReadBytes(from, bytes) || !MakeParents(to)) return false;
  const std::string temp = os::WriteTemporaryBeside(to, bytes.data(), bytes.size());
  if (temp.empty()) return false;
  if (!os::Rename(temp, to)) {
    os::RemoveFile(temp);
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
  std::vector<std::string> names;
  if (!os::ListFolder(folder, &names)) return;
  for (const std::string& name : names) {
    const std::string kept = folder + "/" + name;
    const os::PathKind kind = os::KindOf(kept);
    if (kind == os::PathKind::Folder) {
      RestoreFolder(kept);
    } else if (kind == os::PathKind::File) {
      // Cuts the folder name and its slash: "/persist/DATA/config.dat" becomes "DATA/config.dat",
      // relative to the working folder.
      const std::string game = kept.substr(std::string(kPersistFolder).size() + 1);
      if (!CopyWhole(kept, game)) DebugOutput("cannot restore " + game + " from the browser's storage");
    }
  }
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
  // A failed copy returns before the sync request, and the page is told, because the player would
  // otherwise learn of it only after a reload.
  if (!CopyWhole(gamePath, kept)) {
    DebugOutput("cannot keep " + gamePath + " in the browser's storage");
    TellPage("storage", "Saving to the browser's storage failed: the last change may not be kept.");
    return;
  }
  RequestSync();
}

}  // namespace nimbrel
