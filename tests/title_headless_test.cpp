// The title scene in the built nimbrel-headless on the generated assets: a player's
// way from the splash through the menu, the system settings and the ranking into a
// normal game, checked screen by screen from the state dump.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "scratch_folder.h"

namespace {

namespace fs = std::filesystem;

// Frames of the script below and the screen each should show.
constexpr const char* kScript =
    "# splash -> title -> main menu\n"
    "30 Z 1\n"
    "60 Z 1\n"
    "# down to the system settings; Decide still down when the config step looks\n"
    "100 DOWN 1\n"
    "104 DOWN 1\n"
    "108 DOWN 1\n"
    "120 Z 3\n"
    "150 RIGHT 1\n"
    "180 X 1\n"
    "# the ranking, its second page, and back\n"
    "200 DOWN 1\n"
    "204 DOWN 1\n"
    "220 Z 1\n"
    "240 RIGHT 1\n"
    "280 X 1\n"
    "# a normal game\n"
    "300 Z 1\n";

class TitleHeadlessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(dir_ / "DATA");
    const fs::path assets = fs::path(NIMBREL_BINARY_DIR) / "DATA";
    for (const char* name : {"Image.pac", "SE.pac", "BGM"}) {
      ASSERT_TRUE(fs::exists(assets / name)) << name;
      fs::create_symlink(assets / name, dir_ / "DATA" / name);
    }
    std::ofstream(dir_ / "keys.txt") << kScript;
  }

  // Runs the script for `frames` frames; the state dump as text, or "" on failure.
  std::string Run(int frames, const std::string& extra = "--video null") {
    fs::remove(dir_ / "DATA" / "config.dat");
    fs::remove(dir_ / "s.json");
    const std::string command = "cd '" + dir_.string() + "' && '" NIMBREL_BINARY_DIR "/nimbrel-headless' --data '" +
                                dir_.string() + "' --input keys.txt --state s.json --frames " +
                                std::to_string(frames) + " " + extra + " >out.txt 2>&1";
    const int raw = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << Read("out.txt");
    return Read("s.json");
  }
  std::string Read(const std::string& name) {
    std::ifstream in(dir_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  const nimbrel::ScratchFolder dir_{"title-run"};
};

TEST_F(TitleHeadlessTest, ScriptedWayFromTheSplashIntoAGame) {
  struct Stop {
    int frames;
    const char* title;  // the title section, or the scene when the game has started
  } stops[] = {
      {20, "\"title\":{\"screen\":0,"},
      {50, "\"title\":{\"screen\":1,"},
      {95, "\"title\":{\"screen\":2,\"cursor\":0,"},
      {170, "\"title\":{\"screen\":5,\"cursor\":0,"},
      {215, "\"title\":{\"screen\":2,\"cursor\":2,"},
      {270, "\"title\":{\"screen\":6,\"cursor\":0,\"valueA\":0}"},
      {310, "\"title\":{\"screen\":2,\"cursor\":0,"},
  };
  for (const Stop& s : stops) {
    const std::string state = Run(s.frames);
    EXPECT_NE(state.find("\"scene\":\"title\""), std::string::npos) << s.frames << ": " << state;
    EXPECT_NE(state.find(s.title), std::string::npos) << s.frames << ": " << state;
  }

  // The whole way on the GL device, with a picture of every screen.
  const char* shots[] = {"splash", "title", "menu", "system", "menu2", "ranking", "veil", "game"};
  const int shotFrames[] = {20, 50, 95, 170, 215, 270, 310, 390};
  std::string extra;
  for (int i = 0; i < 8; ++i) extra += " --shot " + std::to_string(shotFrames[i]) + ":" + shots[i] + ".png";
  const std::string state = Run(400, extra);
  EXPECT_NE(state.find("\"scene\":\"game\""), std::string::npos) << state;
  EXPECT_NE(state.find("\"difficulty\":3"), std::string::npos) << state;
  std::string previous;
  for (const char* shot : shots) {
    const std::string png = Read(std::string(shot) + ".png");
    EXPECT_EQ(png.substr(1, 3), "PNG") << shot;
    EXPECT_NE(png, previous) << shot;
    previous = png;
  }
  // The difficulty chosen in the settings is in the file, at byte 60.
  const std::string config = Read("DATA/config.dat");
  ASSERT_EQ(config.size(), 76u);
  EXPECT_EQ(config[60], 3);
}

}  // namespace
