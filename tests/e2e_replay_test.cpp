// Replays end to end: a game the bot plays is recorded and checked by playing it
// back; a changed or cut replay is told apart; the golden replays committed under
// tests/replays still play the games they recorded.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "scratch_data_folder.h"

namespace {

namespace fs = std::filesystem;

class E2eReplay : public ScratchDataFolderTest {
 protected:
  std::vector<char> Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), {});
  }
  void Write(const fs::path& p, const std::vector<char>& b) {
    std::ofstream(p, std::ios::binary).write(b.data(), static_cast<std::streamsize>(b.size()));
  }
};

TEST_F(E2eReplay, ARecordedGamePlaysBackAndAChangedOneIsToldApart) {
  // An endless stretch with pauses, cut off while the game runs.
  std::ofstream(dir_ / "pauses.txt") << "3000 V 2\n3120 V 2\n";
  Outcome rec = Headless("--video null --bot endless --seed 3 --frames 9000 --input pauses.txt --record game.rep");
  ASSERT_EQ(rec.status, 0) << rec.output;
  ASSERT_TRUE(fs::exists(dir_ / "game.rep"));
  const std::vector<char> config = Read(dir_ / "DATA/config.dat"), ranking = Read(dir_ / "DATA/ranking.dat");

  Outcome same = Headless("--replay game.rep");
  EXPECT_EQ(same.status, 0) << same.output;
  EXPECT_NE(same.output.find("ran as recorded"), std::string::npos) << same.output;
  EXPECT_EQ(Read(dir_ / "DATA/config.dat"), config) << "watching a replay saves nothing";
  EXPECT_EQ(Read(dir_ / "DATA/ranking.dat"), ranking);

  // Pause pressed in the battle, where nobody pressed it: the game stays paused.
  std::vector<char> b = Read(dir_ / "game.rep");
  const size_t runs = 148 + 8 * (9000 / 600 - 1);  // the header and the checkpoints (the last frame is cut)
  size_t at = runs, frames = 0;
  while (frames < 6000) {  // the run in force at frame 6000
    at += 21;  // the codes and the frame flags
    uint32_t v = 0;
    for (int shift = 0;; shift += 7) {
      uint8_t x = static_cast<uint8_t>(b[at++]);
      v |= uint32_t(x & 0x7F) << shift;
      if (!(x & 0x80)) break;
    }
    frames += v;
  }
  ASSERT_LT(at, b.size());
  b[at + 7] = 3;  // slot of button 4 (Pause by default), pressed from frame `frames` on
  Write(dir_ / "changed.rep", b);
  Outcome changed = Headless("--replay changed.rep");
  EXPECT_EQ(changed.status, 1) << changed.output;
  const std::string checkpoint = "first differing checkpoint after frame " + std::to_string((frames / 600 + 1) * 600);
  EXPECT_NE(changed.output.find(checkpoint), std::string::npos) << checkpoint << "\n" << changed.output;

  b = Read(dir_ / "game.rep");
  b.resize(b.size() / 2);
  Write(dir_ / "cut.rep", b);
  Outcome cut = Headless("--replay cut.rep");
  EXPECT_EQ(cut.status, 2) << cut.output;
  EXPECT_NE(cut.output.find("cut.rep: the replay is cut short"), std::string::npos) << cut.output;
}

TEST_F(E2eReplay, GoldenReplaysPlayTheGamesTheyRecorded) {
  size_t count = 0;
  for (const auto& e : fs::directory_iterator(fs::path(NIMBREL_SOURCE_DIR) / "tests/replays")) {
    if (e.path().extension() != ".rep") continue;
    ++count;
    Outcome r = Headless("--replay '" + e.path().string() + "'");
    EXPECT_EQ(r.status, 0) << e.path().filename()
                           << " no longer plays as recorded: if the game was changed on purpose, run "
                              "scripts/rerecord-replays and say why in the commit\n"
                           << r.output;
  }
  EXPECT_GT(count, 0u);
}

}  // namespace
