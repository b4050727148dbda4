// The fixture that keeps the global records: it holds every one the game's
// headers declare, and puts back what a test changed.
#include "global_records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "common/math.h"
#include "files/options.h"
#include "game/game.h"
#include "sound/music.h"

namespace nimbrel {
namespace {

namespace fs = std::filesystem;

// Globals that are not records: a table every device creation fills with the
// same values, and an object of methods only.
const std::set<std::string> kNotRecords = {"SineTable", "shellWindowHandler"};

// A new global that the fixture does not keep would leak from one test into the
// next unseen; this finds it on the headers themselves.
TEST(GlobalRecords, KeepEveryMutableGlobalTheHeadersDeclare) {
  std::set<std::string> kept;
  for (const std::string& name : GlobalRecords::Names()) kept.insert(name.substr(0, name.find('.')));
  const std::regex object(R"(^\s*extern\s+(?!const\b)(?!"C")[^;()]*?\b(\w+)\s*(\[[^\]]*\])?\s*;)");
  const std::regex pointerToFunction(R"(^\s*extern\s+[^;]*\(\s*\*\s*(\w+)\s*\))");
  size_t found = 0;
  for (const auto& e : fs::recursive_directory_iterator(fs::path(NIMBREL_SOURCE_DIR) / "src")) {
    if (!e.is_regular_file() || e.path().extension() != ".h") continue;
    std::ifstream in(e.path());
    std::string line;
    while (std::getline(in, line)) {
      std::smatch m;
      if (!std::regex_search(line, m, object) && !std::regex_search(line, m, pointerToFunction)) continue;
      ++found;
      const std::string name = m[1];
      if (kNotRecords.count(name)) continue;
      EXPECT_TRUE(kept.count(name)) << name << " (" << fs::relative(e.path(), NIMBREL_SOURCE_DIR).string()
                                    << ") is a global the fixture does not keep: add it to tests/global_records.cpp";
    }
  }
  EXPECT_GT(found, kNotRecords.size()) << "the declarations were not found";
}

TEST(GlobalRecords, NameWhatChangedAndPutItBack) {
  GlobalRecords outer;  // this test leaves nothing changed either way
  SeedRandom(5);
  const uint32_t seeded = RandomState();
  const float volume = music.volume.load();
  {
    GlobalRecords records;
    EXPECT_TRUE(records.Changed().empty());
    gameState.day = 7;
    options.vsync = !options.vsync;
    music.volume.store(volume / 2);
    RandomInt(0, 10);
    EXPECT_EQ(records.Changed(), (std::vector<std::string>{"gameState", "randomState", "options", "music.volume"}));
  }
  EXPECT_EQ(gameState.day, 0);
  EXPECT_EQ(options.vsync, Options{}.vsync);
  EXPECT_EQ(music.volume.load(), volume);
  EXPECT_EQ(RandomState(), seeded);
}

}  // namespace
}  // namespace nimbrel
