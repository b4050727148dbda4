// The player's files in the browser. The game keeps them where it always does
// (DATA/ beside the asset set, in the page's memory file system); the page's
// IndexedDB keeps a copy of each under kPersistFolder, a folder the page mounts
// as IDBFS and fills from the database before the game starts.
//
// Every file the game replaces is copied there at once, whole (a temporary
// file renamed over the old copy), and the database is brought up to date in
// one transaction, which IndexedDB commits entirely or not at all: a reload at
// any moment finds the old or the new version of each file, never a mix.
#pragma once

#include <string>

namespace nimbrel {

constexpr const char* kPersistFolder = "/persist";

// The copy of a game path under kPersistFolder ("./DATA/config.dat" gives
// "/persist/DATA/config.dat"); empty for a path outside the working folder,
// which is not kept.
std::string PersistedPath(const std::string& gamePath);

// Copies every kept file back to its game path (start-up, before the settings
// are read), then copies each file the game replaces from then on.
void KeepSavedFilesInBrowser();

}  // namespace nimbrel
