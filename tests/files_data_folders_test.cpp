// Portable and installed mode: which folder the game's data comes from, where the
// player's files go, and the file system's search through the install folder.
#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "archive_fixture.h"
#include "files/settings.h"
#include "fs/data_folders.h"
#include "fs/file_system.h"

namespace nimbrel {
namespace {

namespace fs = std::filesystem;
using testing::ScratchDir;

// Leaves the file system searching the working folder alone, whatever a test did.
struct SearchFoldersReset {
  ~SearchFoldersReset() { SetSearchFolders({}); }
};

// Restores an environment variable a test changes.
class SavedEnv {
 public:
  explicit SavedEnv(const char* name) : name_(name) {
    const char* v = std::getenv(name);
    had_ = v != nullptr;
    if (had_) value_ = v;
  }
  ~SavedEnv() {
    if (had_) {
      setenv(name_, value_.c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  bool had_ = false;
  std::string value_;
};

TEST(DataFoldersTest, PicksTheModeAndNamesEveryFolderSearched) {
  ScratchDir dir;
  const std::string root = dir.path();
  for (const char* f : {"cwd/DATA/x", "exe/DATA/x", "lone/bin/x", "inst/share/nimbrel/DATA/Image.pac",
                        "noarch/share/nimbrel/DATA/SE.pac", "own/DATA/Image.pac", "given/data/x"}) {
    ScratchDir::Write(f, "x");
  }
  fs::create_directories(root + "/inst/bin");
  fs::create_directories(root + "/noarch/bin");
  fs::create_directories(root + "/empty");
  const std::string user = root + "/home/nimbrel";
  struct Case {
    std::string dataDir, cwd, exe, userDir;
    bool found, portable;
    std::string userRoot, installRoot;
    std::vector<std::string> searched;
  } cases[] = {
      // --data DIR is portable on DIR (any letter case of DATA), and only DIR.
      {root + "/given", root + "/cwd", root + "/exe", user, true, true, root + "/given", "", {root + "/given/DATA"}},
      {root + "/empty", root + "/cwd", root + "/exe", user, false, true, "", "", {root + "/empty/DATA"}},
      // The working folder comes before the executable's.
      {"", root + "/cwd", root + "/exe", user, true, true, root + "/cwd", "", {root + "/cwd/DATA"}},
      {"", root + "/empty", root + "/exe", user, true, true, root + "/exe", "",
       {root + "/empty/DATA", root + "/exe/DATA"}},
      // Installed: the data beside ../share/nimbrel, the user folder written.
      {"", root + "/empty", root + "/inst/bin", user, true, false, user, root + "/inst/share/nimbrel",
       {root + "/empty/DATA", root + "/inst/bin/DATA", root + "/inst/share/nimbrel/DATA", user + "/DATA"}},
      // An install without its picture archive is no data, unless the player brought their own.
      {"", root + "/empty", root + "/noarch/bin", user, false, false, "", "",
       {root + "/empty/DATA", root + "/noarch/bin/DATA", root + "/noarch/share/nimbrel/DATA", user + "/DATA"}},
      {"", root + "/empty", root + "/noarch/bin", root + "/own", true, false, root + "/own",
       root + "/noarch/share/nimbrel",
       {root + "/empty/DATA", root + "/noarch/bin/DATA", root + "/noarch/share/nimbrel/DATA", root + "/own/DATA"}},
      // Without a user folder there is nowhere to write.
      {"", root + "/empty", root + "/inst/bin", "", false, false, "", "",
       {root + "/empty/DATA", root + "/inst/bin/DATA", root + "/inst/share/nimbrel/DATA"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dataDir + " | " + c.cwd + " | " + c.exe + " | " + c.userDir);
    DataFolders f;
    std::vector<std::string> searched;
    ASSERT_EQ(FindDataFolders({c.dataDir, c.cwd, c.exe, "../share/nimbrel", c.userDir}, &f, &searched), c.found);
    EXPECT_EQ(searched, c.searched);
    if (!c.found) {
      std::string message = NoDataMessage(searched);
      for (const std::string& s : searched) EXPECT_NE(message.find(s), std::string::npos) << message;
      continue;
    }
    EXPECT_EQ(f.portable, c.portable);
    EXPECT_EQ(f.userRoot, c.userRoot);
    EXPECT_EQ(f.installRoot, c.installRoot);
  }
}

TEST(DataFoldersTest, InstalledModeReadsThePlayersFilesFirstAndWritesOnlyThere) {
  ScratchDir dir;
  SearchFoldersReset reset;
  const std::string root = dir.path();
  ScratchDir::Write("usr/share/nimbrel/DATA/Image.pac", "installed pictures");
  ScratchDir::Write("usr/share/nimbrel/DATA/SE.pac", "installed sounds");
  ScratchDir::Write("usr/share/nimbrel/DATA/BGM/000.OGG", "installed track");
  ScratchDir::Write("home/nimbrel/DATA/SE.pac", "the player's sounds");
  const DataFolders installed{false, root + "/home/nimbrel", root + "/usr/share/nimbrel"};
  std::string error;
  ASSERT_TRUE(EnterDataFolders(installed, &error)) << error;
  EXPECT_EQ(WorkingDir(), root + "/home/nimbrel");

  std::vector<uint8_t> bytes;
  auto read = [&](const std::string& path) {
    return ReadWholeFile(path, bytes) ? std::string(bytes.begin(), bytes.end()) : std::string("(none)");
  };
  EXPECT_EQ(read("DATA/se.pac"), "the player's sounds");
  EXPECT_EQ(read("./DATA/Image.pac"), "installed pictures");
  EXPECT_EQ(read("data\\bgm\\000.ogg"), "installed track");
  EXPECT_EQ(read("DATA/BGM/001.OGG"), "(none)");
  EXPECT_TRUE(FileExists("DATA/Image.pac"));
  // The player's records are written in the user folder, never the install.
  Settings s{};
  s.mark = 300;
  EXPECT_TRUE(WriteWholeFileAtomic(SettingsPath, &s, sizeof s));
  EXPECT_TRUE(fs::exists(root + "/home/nimbrel/DATA/config.dat"));
  EXPECT_FALSE(fs::exists(root + "/usr/share/nimbrel/DATA/config.dat"));

  // Portable mode searches nothing but its own folder again.
  ASSERT_TRUE(EnterDataFolders({true, root + "/usr/share/nimbrel", ""}, &error)) << error;
  EXPECT_TRUE(SearchFolders().empty());
  ASSERT_TRUE(EnterDataFolders({true, root + "/home/nimbrel", ""}, &error)) << error;
  EXPECT_EQ(read("DATA/Image.pac"), "(none)");

  // A user folder that cannot be made is a clear error.
  ScratchDir::Write(root + "/file", "x");
  EXPECT_FALSE(EnterDataFolders({false, root + "/file/nimbrel", root + "/usr/share/nimbrel"}, &error));
  EXPECT_NE(error.find(root + "/file/nimbrel/DATA"), std::string::npos) << error;
}

TEST(DataFoldersTest, TheUserFolderIsTheOneSdlNames) {
  ScratchDir dir;
  SavedEnv xdg("XDG_DATA_HOME"), home("HOME");
  auto sdlPrefPath = [] {
    char* p = SDL_GetPrefPath("", "nimbrel");
    std::string s = p ? p : "";
    SDL_free(p);
    if (!s.empty() && s.back() == '/') s.pop_back();
    return s;
  };
  setenv("HOME", (dir.path() + "/home").c_str(), 1);
  fs::create_directories(dir.path() + "/home");
  setenv("XDG_DATA_HOME", (dir.path() + "/xdg").c_str(), 1);
  EXPECT_EQ(UserDataDir(), dir.path() + "/xdg/nimbrel");
  EXPECT_EQ(UserDataDir(), sdlPrefPath());
  unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(UserDataDir(), dir.path() + "/home/.local/share/nimbrel");
  EXPECT_EQ(UserDataDir(), sdlPrefPath());
  // An empty XDG_DATA_HOME counts as unset (SDL would take the root folder).
  setenv("XDG_DATA_HOME", "", 1);
  EXPECT_EQ(UserDataDir(), dir.path() + "/home/.local/share/nimbrel");
}

}  // namespace
}  // namespace nimbrel
