// Finished games are on disk the moment they are ranked: a copy killed with
// SIGKILL loses none, and copies playing on one folder keep each other's games.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "files/ranking.h"
#include "scratch_folder.h"

namespace nimbrel {
namespace {

namespace fs = std::filesystem;

class HeadlessRecordsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(dir_ / "DATA");
  }

  // Starts the headless game on the folder with its output thrown away.
  pid_t Start(const std::vector<std::string>& args) {
    pid_t pid = fork();
    if (pid == 0) {
      std::vector<std::string> all = {NIMBREL_BINARY_DIR "/nimbrel-headless", "--data", dir_.string(), "--video",
                                      "null"};
      all.insert(all.end(), args.begin(), args.end());
      std::vector<char*> argv;
      for (std::string& a : all) argv.push_back(a.data());
      argv.push_back(nullptr);
      freopen("/dev/null", "w", stdout);
      freopen("/dev/null", "w", stderr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    return pid;
  }

  // The used rows of the normal table as stored; -1 when the file is not a whole ranking.
  int StoredGames() {
    RankingTables t{};
    std::error_code ec;
    if (fs::file_size(dir_ / "DATA/ranking.dat", ec) != sizeof t || ec) return -1;
    FILE* f = fopen((dir_ / "DATA/ranking.dat").c_str(), "rb");
    if (!f) return -1;
    size_t got = fread(&t, 1, sizeof t, f);
    fclose(f);
    if (got != sizeof t) return -1;
    int n = 0;
    for (const RankingRow& r : t.normal) n += (r.flags & RankingUsed) != 0;
    return n;
  }

  const ScratchFolder dir_{"records"};
};

TEST_F(HeadlessRecordsTest, AKilledCopyLeavesTheGamesItFinished) {
  pid_t pid = Start({"--bot", "idle", "--bot-games", "0", "--frames", "100000000"});
  ASSERT_GT(pid, 0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (StoredGames() < 2 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_EQ(kill(pid, SIGKILL), 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_GE(StoredGames(), 2);
  EXPECT_EQ(fs::file_size(dir_ / "DATA/config.dat"), 76u);
}

TEST_F(HeadlessRecordsTest, TwoCopiesOnOneFolderKeepBothTheirGames) {
  pid_t a = Start({"--bot", "idle", "--bot-games", "3", "--frames", "100000", "--seed", "1"});
  pid_t b = Start({"--bot", "idle", "--bot-games", "3", "--frames", "100000", "--seed", "2"});
  for (pid_t pid : {a, b}) {
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  EXPECT_EQ(StoredGames(), 6);
}

}  // namespace
}  // namespace nimbrel
