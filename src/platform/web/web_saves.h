// The player's files in the browser. The game keeps them where it always does
// (DATA/ beside the asset set, in the page's memory file system); the page's
// IndexedDB keeps a copy of each under kPersistFolder, a folder the page mounts
// as IDBFS and fills from the database before the game starts (web/pre.js).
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

// Copies every kept file back to its game path (at start-up, before the game
// reads its settings).
void RestoreKeptFiles();

// Copies a file the game has just replaced to its kept place and asks the page
// to sync the database. The file system's atomic writer calls it after each save.
void KeepReplacedFile(const std::string& gamePath);

}  // namespace nimbrel
