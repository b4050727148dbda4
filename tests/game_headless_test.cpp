// A normal game started from the title menus with scripted keys reaches the day's
// battle, and the state dump shows it.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "scratch_folder.h"

namespace {

namespace fs = std::filesystem;

// Launches the headless binary as a separate process and judges it by exit code, console output
// and the JSON state it leaves behind. Run makes the scratch folder both the working directory and
// the data path, so the relative names keys.txt and s.json resolve inside it, and Read fetches the
// dump once the process has ended.
class GameHeadlessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(dir_ / "DATA");
  }

  int Run(const std::string& args, std::string* output) {
    const std::string command = "cd '" + dir_.string() + "' && '" NIMBREL_BINARY_DIR "/nimbrel-headless' --data '" +
                                dir_.string() + "' " + args + " 2>&1";
    FILE* p = popen(command.c_str(), "r");
    if (!p) return -1;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) output->append(buffer, n);
    // pclose waits for the child and returns a wait status, not an exit code. A process killed by
    // a signal gives -1 here, which cannot pass for success.
    const int raw = pclose(p);
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  }
  std::string Read(const std::string& name) {
    std::ifstream in(dir_ / name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }

  const nimbrel::ScratchFolder dir_{"game"};
};

TEST_F(GameHeadlessTest, NormalGameFromTheTitleReachesTheBattle) {
  // Z confirms each menu step; the opening and the day caption then run their
  // 241 + 221 frames.
  std::ofstream(dir_ / "keys.txt") << "20 Z 1\n60 Z 1\n100 Z 1\n140 Z 1\n180 Z 1\n220 Z 1\n";
  std::string output;
  ASSERT_EQ(Run("--video null --frames 900 --input keys.txt --state s.json", &output), 0) << output;
  EXPECT_NE(output.find("scene=game phase=Battle"), std::string::npos) << output;

  const std::string state = Read("s.json");
  const size_t game = state.find("\"game\":{");
  ASSERT_NE(game, std::string::npos) << state;
  // The search starts at the game object, so a field of the same name earlier in the dump cannot
  // satisfy it.
  const std::string section = state.substr(game);
  for (const char* field : {"\"phase\":\"Battle\"", "\"day\":0", "\"endless\":false", "\"flowerLifeMax\":1000",
                            "\"player\":{"}) {
    EXPECT_NE(section.find(field), std::string::npos) << field << " in " << section;
  }
}

}  // namespace
