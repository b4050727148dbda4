// Where the game's files live, and the paths of the files the player keeps.
//
// Portable mode: one folder holds DATA/ with everything, read and written there
// (the build folder, an unpacked copy, or --data DIR). Installed mode: the game
// data is read from the install folder (<prefix>/share/nimbrel, found from the
// executable, so a moved install still works) and the user folder
// ($XDG_DATA_HOME/nimbrel) takes what the player writes; archives, tracks and
// loose files of the player's own there win over the installed ones.
//
// In both modes the game's own paths stay "DATA/...": the portable or user folder
// becomes the working folder, and the file system looks in the install folder for
// a game file the working folder lacks.
#pragma once

#include <string>
#include <vector>

namespace nimbrel {

// The player's files, relative to the user folder (the working folder once
// EnterDataFolders ran). In portable mode they are where they always were.
constexpr const char* SettingsPath = "./DATA/config.dat";
constexpr const char* RankingPath = "./DATA/ranking.dat";
constexpr const char* OptionsPath = "./DATA/options.txt";
// Held (flock) while the records are read back, merged and written.
constexpr const char* RecordsLockPath = "./DATA/records.lock";
constexpr const char* ScreenshotNameFormat = "ScreenShot%04d.bmp";
constexpr const char* ReplayFolderPath = "./replays";

struct DataFolderQuery {
  std::string dataDir;          // --data DIR: portable mode on DIR; empty when not given
  std::string workingDir;       // where the program was started
  std::string executableDir;    // where the program lives
  std::string installRelative;  // the install folder, relative to executableDir
  std::string userDir;          // the per-user folder (UserDataDir()); empty when none is known
};

struct DataFolders {
  bool portable = true;
  std::string userRoot;     // becomes the working folder; its DATA/ is written
  std::string installRoot;  // installed mode: searched after userRoot
};

// Picks the mode: --data DIR; else a DATA folder in the working folder, then
// beside the executable (portable); else the install folder, when it (or the
// user folder) holds the game's picture archive. False when no data is found;
// `searched` then names every folder looked at, in order.
bool FindDataFolders(const DataFolderQuery& query, DataFolders* out, std::vector<std::string>* searched);

// Makes the choice current: creates the user folder's DATA/ in installed mode,
// enters userRoot and gives the file system the install folder to search. False
// with a message when the folder cannot be made or entered.
bool EnterDataFolders(const DataFolders& folders, std::string* error);

// The message for a start where no data was found, naming every folder searched.
std::string NoDataMessage(const std::vector<std::string>& searched);

// $XDG_DATA_HOME/nimbrel, else $HOME/.local/share/nimbrel: the folder
// SDL_GetPrefPath("", "nimbrel") names on Linux, without its trailing slash and
// without creating it (so a start that finds no data leaves nothing behind). An
// empty XDG_DATA_HOME counts as unset, as the XDG rules say. Empty when neither
// variable is set.
std::string UserDataDir();

// The folder of the running executable ("." when it cannot be told).
std::string ExecutableDir();
// The working folder ("." when it cannot be told).
std::string WorkingDir();

}  // namespace nimbrel
