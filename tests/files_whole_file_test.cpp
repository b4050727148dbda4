#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "fs/file_system.h"
#include "scratch_folder.h"

namespace nimbrel {
namespace {

namespace fs = std::filesystem;

class WholeFile : public ::testing::Test {
 protected:
  std::string Path(const char* name) const { return (dir_ / name).string(); }

  static void Put(const std::string& path, const std::vector<char>& bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  static std::vector<char> Get(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), {});
  }
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
    return names;
  }

  const ScratchFolder dir_{"wholefile"};
};

std::vector<char> Bytes(size_t n, int seed) {
  std::vector<char> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<char>((i * 7 + static_cast<size_t>(seed)) & 0xFF);
  return v;
}

TEST_F(WholeFile, ReadTakesUpToTheCountAndLeavesTheRest) {
  const std::vector<char> data = Bytes(100, 1);
  Put(Path("f"), data);
  struct Case {
    size_t count;
    size_t filled;  // bytes that come from the file
  } cases[] = {{0, 100}, {50, 50}, {100, 100}, {150, 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    std::vector<char> buffer(200, '#');
    EXPECT_TRUE(ReadRecordFile(Path("f"), buffer.data(), c.count));
    EXPECT_EQ(std::memcmp(buffer.data(), data.data(), c.filled), 0);
    for (size_t i = c.filled; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], '#') << i;
  }
}

TEST_F(WholeFile, ReadOfMissingFileOrFolderFails) {
  char buffer[4] = {'#', '#', '#', '#'};
  EXPECT_FALSE(ReadRecordFile(Path("missing"), buffer, 4));
  fs::create_directory(Path("folder"));
  EXPECT_FALSE(ReadRecordFile(Path("folder"), buffer, 4));
  EXPECT_EQ(std::string(buffer, 4), "####");
}

TEST_F(WholeFile, WriteReplacesTheWholeFile) {
  Put(Path("f"), Bytes(300, 2));
  const std::vector<char> data = Bytes(76, 3);
  EXPECT_TRUE(WriteWholeFileAtomic(Path("f"), data.data(), data.size()));
  EXPECT_EQ(Get(Path("f")), data);
  EXPECT_EQ(Entries(), std::vector<std::string>{"f"});
}

// A record kept as a link stays a link: the save replaces the file it points
// to (through a chain of links, relative or absolute, even a dangling one), in
// that file's own folder, and leaves nothing beside the link.
TEST_F(WholeFile, WriteGoesThroughLinksToTheirTarget) {
  fs::create_directories(dir_ / "data");
  fs::create_directories(dir_ / "synced");
  Put(Path("synced/config.dat"), Bytes(76, 1));
  fs::create_symlink("../synced/config.dat", dir_ / "data/config.dat");
  fs::create_symlink(Path("synced/ranking.dat"), dir_ / "data/middle.dat");  // dangling, absolute
  fs::create_symlink("middle.dat", dir_ / "data/ranking.dat");
  const std::vector<char> settings = Bytes(76, 5), ranking = Bytes(100, 6);
  EXPECT_TRUE(WriteWholeFileAtomic(Path("data/config.dat"), settings.data(), settings.size()));
  EXPECT_TRUE(WriteWholeFileAtomic(Path("data/ranking.dat"), ranking.data(), ranking.size()));
  EXPECT_TRUE(fs::is_symlink(dir_ / "data/config.dat"));
  EXPECT_TRUE(fs::is_symlink(dir_ / "data/ranking.dat"));
  EXPECT_EQ(Get(Path("synced/config.dat")), settings);
  EXPECT_EQ(Get(Path("synced/ranking.dat")), ranking);
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir_ / "data")) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"config.dat", "middle.dat", "ranking.dat"}));
}

TEST_F(WholeFile, FailedWriteFailsKeepsTheOldAndLeavesNothing) {
  const std::vector<char> data = Bytes(76, 4);
  EXPECT_FALSE(WriteWholeFileAtomic(Path("no-folder/f"), data.data(), data.size()));
  EXPECT_FALSE(fs::exists(Path("no-folder")));

  // A folder where the file should be cannot be replaced.
  fs::create_directory(Path("f"));
  Put(Path("f/inside"), Bytes(10, 5));
  EXPECT_FALSE(WriteWholeFileAtomic(Path("f"), data.data(), data.size()));
  EXPECT_EQ(Get(Path("f/inside")), Bytes(10, 5));
  EXPECT_EQ(Entries(), std::vector<std::string>{"f"});

  EXPECT_FALSE(WriteWholeFileAtomic("", data.data(), data.size()));
}

// The browser build copies each replaced file to its storage from the hook: it
// must hear of every replacement once the new bytes are in place, and of no
// failed one.
TEST_F(WholeFile, ReplacedHookSeesEachReplacedFileWithItsNewBytes) {
  static std::vector<std::pair<std::string, std::vector<char>>> seen;
  seen.clear();
  wholeFileReplacedHook = [](const std::string& path) { seen.emplace_back(path, Get(path)); };
  const std::vector<char> a = Bytes(76, 6), b = Bytes(12, 7);
  EXPECT_TRUE(WriteWholeFileAtomic(Path("a"), a.data(), a.size()));
  EXPECT_FALSE(WriteWholeFileAtomic(Path("no-folder/b"), b.data(), b.size()));
  EXPECT_TRUE(WriteWholeFileAtomic(Path("a"), b.data(), b.size()));
  wholeFileReplacedHook = nullptr;
  const std::vector<std::pair<std::string, std::vector<char>>> expected = {{Path("a"), a}, {Path("a"), b}};
  EXPECT_EQ(seen, expected);
}

TEST_F(WholeFile, SaveRemovesOnlyTemporariesOfDeadWriters) {
  pid_t gone = fork();
  if (gone == 0) _exit(0);
  ASSERT_GT(gone, 0);
  waitpid(gone, nullptr, 0);
  const std::string dead = std::to_string(gone);
  struct Case {
    std::string name;
    bool removed;
  } cases[] = {
      {"f.tmp" + dead + "-3", true},
      {"f.tmp1-0", false},  // its writer still runs
      {"f.tmp" + dead + "-x", false},
      {"f.tmp" + dead, false},
      {"g.tmp" + dead + "-0", false},
  };
  for (const Case& c : cases) Put(Path(c.name.c_str()), Bytes(5, 0));
  const std::vector<char> data = Bytes(76, 6);
  ASSERT_TRUE(WriteWholeFileAtomic(Path("f"), data.data(), data.size()));
  for (const Case& c : cases) EXPECT_EQ(fs::exists(Path(c.name.c_str())), !c.removed) << c.name;
}

// Each generation's bytes name the generation, so a reader can tell a complete
// file of some generation from a torn or mixed one.
constexpr size_t RecordSize = 10084;
std::vector<char> Generation(uint32_t g) {
  std::vector<char> v(RecordSize);
  std::memcpy(v.data(), &g, sizeof g);
  for (size_t i = sizeof g; i < RecordSize; ++i) v[i] = static_cast<char>((i * 31 + g * 17) & 0xFF);
  return v;
}

TEST_F(WholeFile, ProcessKilledWhileSavingLeavesOldOrNewCompleteFile) {
  const std::string path = Path("ranking.dat");
  uint32_t last = 0;
  Put(path, Generation(last));
  std::mt19937 rng(12345);
  for (int round = 0; round < 150; ++round) {
    const uint32_t base = last + 1;
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (uint32_t g = base;; ++g) {
        std::vector<char> bytes = Generation(g);
        WriteWholeFileAtomic(path, bytes.data(), bytes.size());
      }
    }
    usleep(std::uniform_int_distribution<useconds_t>(0, 4000)(rng));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);

    std::vector<char> found = Get(path);
    ASSERT_EQ(found.size(), RecordSize) << "round " << round;
    uint32_t g = 0;
    std::memcpy(&g, found.data(), sizeof g);
    ASSERT_TRUE(g == last || g >= base) << "round " << round << ": went back to generation " << g;
    ASSERT_EQ(found, Generation(g)) << "round " << round << ": generation " << g << " is torn";
    last = g;
  }
  // The kills must have landed after some writes finished, or nothing was tested.
  EXPECT_GT(last, 0u);
  // Temporaries left by the killed writers go with the next good save.
  std::vector<char> final = Generation(last + 1);
  ASSERT_TRUE(WriteWholeFileAtomic(path, final.data(), final.size()));
  EXPECT_EQ(Entries(), std::vector<std::string>{"ranking.dat"});
}

}  // namespace
}  // namespace nimbrel
