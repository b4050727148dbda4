// The game as a player gets it: its command line, a start without data, and the
// install tree (files, validators, a start from / with a fresh home that writes
// only to the user folder).
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

#include "scratch_folder.h"

namespace {

namespace fs = std::filesystem;

struct RunResult {
  int status = -1;
  std::string output;  // stdout and stderr
};

RunResult Sh(const std::string& command) {
  RunResult r;
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (!p) return r;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) r.output.append(buffer, n);
  int raw = pclose(p);
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return r;
}

std::string Quote(const fs::path& p) { return "'" + p.string() + "'"; }

// No display, so no message box can wait for a click.
const std::string kNoDisplay = "env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_DATA_HOME ";

class InstallTest : public ::testing::Test {
 protected:
  std::set<std::string> Tree(const fs::path& root) {
    std::set<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root)) out.insert(fs::relative(e.path(), root).string());
    return out;
  }

  const nimbrel::ScratchFolder dir_{"install"};
};

TEST_F(InstallTest, CommandLineAnswersAndAStartWithoutDataNamesTheFoldersSearched) {
  const std::string game = NIMBREL_BINARY_DIR "/nimbrel";
  RunResult version = Sh(kNoDisplay + Quote(game) + " --version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.output, "nimbrel " NIMBREL_PROJECT_VERSION "\n");
  RunResult help = Sh(kNoDisplay + Quote(game) + " --help");
  EXPECT_EQ(help.status, 0);
  for (const char* option : {"--data DIR", "--fullscreen", "--windowed", "--version"}) {
    EXPECT_NE(help.output.find(option), std::string::npos) << help.output;
  }
  RunResult unknown = Sh(kNoDisplay + Quote(game) + " --colour");
  EXPECT_EQ(unknown.status, 2);
  EXPECT_NE(unknown.output.find("unknown option --colour\nusage: nimbrel"), std::string::npos) << unknown.output;
  EXPECT_EQ(Sh(kNoDisplay + Quote(game) + " --data ''").status, 2);

  // A copy of the executable far from any data, started in an empty folder.
  fs::create_directories(dir_ / "bin");
  fs::create_directories(dir_ / "work");
  fs::create_directories(dir_ / "home");
  fs::copy_file(game, dir_ / "bin" / "nimbrel");
  RunResult none = Sh("cd " + Quote(dir_ / "work") + " && " + kNoDisplay + "HOME=" + Quote(dir_ / "home") + " " +
                      Quote(dir_ / "bin" / "nimbrel"));
  EXPECT_EQ(none.status, 1);
  for (const fs::path& searched : {dir_ / "work" / "DATA", dir_ / "bin" / "DATA", dir_ / "share/nimbrel/DATA",
                                   dir_ / "home/.local/share/nimbrel/DATA"}) {
    EXPECT_NE(none.output.find("\n  " + searched.string() + "\n"), std::string::npos) << none.output;
  }
  EXPECT_TRUE(fs::is_empty(dir_ / "home"));  // nothing is left behind
  RunResult given = Sh(kNoDisplay + Quote(game) + " --data " + Quote(dir_ / "work"));
  EXPECT_EQ(given.status, 1);
  EXPECT_NE(given.output.find((dir_ / "work" / "DATA").string()), std::string::npos) << given.output;
}

TEST_F(InstallTest, InstalledTreeValidatesAndTheGameWritesOnlyToTheUserFolder) {
  const fs::path root = dir_ / "root", home = dir_ / "home";
  RunResult install = Sh("DESTDIR=" + Quote(root) + " cmake --install " NIMBREL_BINARY_DIR " --prefix /usr");
  ASSERT_EQ(install.status, 0) << install.output;
  const fs::path usr = root / "usr";
  for (const char* file : {"bin/nimbrel", "share/nimbrel/DATA/Image.pac", "share/nimbrel/DATA/SE.pac",
                           "share/nimbrel/DATA/BGM/000.OGG", "share/nimbrel/DATA/BGM/006.OGG.sli",
                           "share/applications/io.github.nimbrel.Nimbrel.desktop",
                           "share/metainfo/io.github.nimbrel.Nimbrel.metainfo.xml", "share/man/man6/nimbrel.6",
                           "share/icons/hicolor/16x16/apps/nimbrel.png", "share/icons/hicolor/256x256/apps/nimbrel.png",
                           "share/icons/hicolor/scalable/apps/nimbrel.svg", "share/doc/nimbrel/copyright"}) {
    EXPECT_TRUE(fs::is_regular_file(usr / file)) << file;
  }
  // The game links nothing only the tests use.
  RunResult needed = Sh("readelf -d " + Quote(usr / "bin/nimbrel"));
  EXPECT_NE(needed.output.find("libSDL2"), std::string::npos) << needed.output;
  EXPECT_EQ(needed.output.find("vorbisenc"), std::string::npos) << needed.output;
  // The player's files of the build folder stay out of the install.
  for (const char* file : {"config.dat", "ranking.dat", "options.txt", "assetgen.manifest"}) {
    EXPECT_FALSE(fs::exists(usr / "share/nimbrel/DATA" / file)) << file;
  }
  RunResult desktop = Sh("desktop-file-validate " + Quote(usr / "share/applications/io.github.nimbrel.Nimbrel.desktop"));
  EXPECT_EQ(desktop.status, 0) << desktop.output;
  RunResult metainfo =
      Sh("appstreamcli validate --no-net " + Quote(usr / "share/metainfo/io.github.nimbrel.Nimbrel.metainfo.xml"));
  EXPECT_EQ(metainfo.status, 0) << metainfo.output;
  EXPECT_NE(Sh("grep -c 'version=\"" NIMBREL_PROJECT_VERSION "\"' " +
               Quote(usr / "share/metainfo/io.github.nimbrel.Nimbrel.metainfo.xml"))
                .output,
            "0\n");

  // Started from / with a fresh home, closed after a few seconds as a desktop
  // session would (SIGTERM): the settings are in the user folder, the install is untouched.
  const std::set<std::string> before = Tree(root);
  fs::create_directories(home);
  const std::string start = "cd / && " + kNoDisplay + "HOME=" + Quote(home) + " XDG_DATA_HOME=" +
                            Quote(home / "xdg") + " SDL_AUDIODRIVER=dummy ";
  const std::string play = Quote(usr / "bin/nimbrel") + " --windowed & pid=$!; sleep 3; kill -TERM $pid; wait $pid";
  const bool xvfb = Sh("command -v xvfb-run").status == 0;
  RunResult run = xvfb ? Sh(start + "SDL_VIDEODRIVER=x11 xvfb-run -a sh -c '" + play + "'")
                       : Sh(start + "SDL_VIDEODRIVER=offscreen sh -c '" + play + "'");
  EXPECT_EQ(run.status, 0) << run.output;
  const fs::path user = home / "xdg/nimbrel/DATA";
  EXPECT_EQ(fs::file_size(user / "config.dat"), 76u);
  EXPECT_EQ(fs::file_size(user / "ranking.dat"), 10084u);
  EXPECT_EQ(Tree(root), before);
}

}  // namespace
