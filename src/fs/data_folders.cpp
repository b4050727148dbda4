/*
 * Decides which folders the game reads from and writes to, then switches the process over to them.
 * The folder getters supply the starting points of a query, FindDataFolders tests them by looking
 * at the disk without changing anything, and EnterDataFolders acts on the result. Entering changes
 * the working folder, so WorkingDir gives the starting folder only before that.
 */
#include "fs/data_folders.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "fs/file_system.h"
#include "platform/os_files.h"

namespace nimbrel {

namespace fs = std::filesystem;

namespace {

std::string Join(const std::string& dir, const std::string& name) {
  // An empty dir must give a relative name, not "/DATA" at the root.
  if (dir.empty()) return name;
  return dir.back() == '/' ? dir + name : dir + "/" + name;
}

// The DATA folder of `root` (named in any letter case), or "" when there is none.
std::string DataFolderOf(const std::string& root) {
  std::string resolved = ResolveFilePath(Join(root, "DATA"));
  return !resolved.empty() && os::KindOf(resolved) == os::PathKind::Folder ? resolved : std::string();
}

// Folds "." and ".." of a host path, as text alone: the disk is not looked at.
std::string Normal(const std::string& path) {
  // With "/usr/bin" and "../share/nimbrel/" joined, this gives "/usr/share/nimbrel"; the loop
  // drops the trailing slash but keeps a lone "/".
  std::string s = fs::path(path).lexically_normal().string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

void Note(std::vector<std::string>* searched, const std::string& folder) {
  if (!searched) return;
  // Working and executable folder may be the same; it is then listed once, at its first place.
  for (const std::string& s : *searched) {
    if (s == folder) return;
  }
  searched->push_back(folder);
}

}  // namespace

bool FindDataFolders(const DataFolderQuery& q, DataFolders* out, std::vector<std::string>* searched) {
  if (searched) searched->clear();
  auto portable = [&](const std::string& root) {
    // Noted before the test, so that a failed search can name this folder too.
    Note(searched, Normal(Join(root, "DATA")));
    if (DataFolderOf(root).empty()) return false;
    *out = DataFolders{true, root, {}};
    return true;
  };
  // An explicit folder is final: if it has no DATA, the search fails instead of falling back to
  // other data.
  if (!q.dataDir.empty()) return portable(q.dataDir);
  if (portable(q.workingDir) || portable(q.executableDir)) return true;

  // Installed: the game data is the install folder's (or, for a player who
  // brought a whole set of their own, the user folder's).
  const std::string install = Normal(Join(q.executableDir, q.installRelative));
  const std::string pictures = "DATA/Image.pac";
  Note(searched, Join(install, "DATA"));
  if (!q.userDir.empty()) Note(searched, Join(q.userDir, "DATA"));
  // Without a user folder there is nowhere to write, so even a complete install is turned down.
  if (q.userDir.empty()) return false;
  if (ResolveFilePath(Join(install, pictures)).empty() && ResolveFilePath(Join(q.userDir, pictures)).empty()) {
    return false;
  }
  *out = DataFolders{false, q.userDir, install};
  return true;
}

bool EnterDataFolders(const DataFolders& f, std::string* error) {
  if (!f.portable && !MakeDirectories(Join(f.userRoot, "DATA"))) {
    if (error) *error = "cannot create the user folder " + Join(f.userRoot, "DATA") + ": " + std::strerror(errno);
    return false;
  }
  if (!os::EnterFolder(f.userRoot)) {
    if (error) *error = "cannot enter the data folder " + f.userRoot + ": " + std::strerror(errno);
    return false;
  }
  // Set only after the folder was entered; portable mode passes an empty list, so no install
  // folder is searched.
  SetSearchFolders(f.portable ? std::vector<std::string>{} : std::vector<std::string>{f.installRoot});
  return true;
}

std::string NoDataMessage(const std::vector<std::string>& searched) {
  std::string m = "The game data (the DATA folder with Image.pac) was not found. Folders searched:";
  for (const std::string& s : searched) m += "\n  " + s;
  m += "\nStart the game with --data DIR for a folder that holds DATA/.";
  return m;
}

std::string UserDataDir() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && *xdg) return Normal(Join(xdg, "nimbrel"));
  const char* home = std::getenv("HOME");
  if (home && *home) return Normal(Join(home, ".local/share/nimbrel"));
  return {};
}

std::string ExecutableDir() {
  std::string folder = os::ExecutableFolder();
  return folder.empty() ? std::string(".") : folder;
}

std::string WorkingDir() {
  std::string folder = os::CurrentFolder();
  return folder.empty() ? std::string(".") : folder;
}

}  // namespace nimbrel
