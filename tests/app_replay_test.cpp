// The replay file: what it keeps, how a damaged one is refused, which files the
// replay folder keeps.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>

#include "app/replay.h"
#include "scratch_folder.h"

namespace nimbrel {
namespace {

namespace fs = std::filesystem;

// Takes one sample replay through encoding and decoding, damages its bytes, and prunes a folder of
// such files. SampleReplay gives the three tests the same known contents, and the byte offsets in
// the damage cases depend on them. A decoded replay has to match field by field, a damaged one has
// to fail with a fitting reason, and pruning has to spare ranked games and foreign files.
Replay SampleReplay() {
  Replay r;
  r.buildVersion = "1.2.3";
  r.ranked = true;
  r.randomState = 0x12345678;
  r.startDay = 20;
  r.runFlags = 2;
  SetDefaultSettings(r.settings);
  r.end = ReplayEnd::Broken;
  r.score = 4242;
  r.finalDigest = 0xfeedfacecafebeefull;
  std::array<uint8_t, InputSlotCount> codes{};
  // Every hundred frames slot 4 is pressed for one frame, held for 29 and up for 70. That makes
  // three runs per hundred, so 1300 frames give 39 runs.
  for (uint32_t f = 0; f < 1300; ++f) {
    codes[4] = f % 100 == 0 ? ButtonPressed : f % 100 < 30 ? ButtonHeld : ButtonUp;
    r.AddFrame(codes);
  }
  r.checkpoints = {1, 2};
  return r;
}

TEST(AppReplay, EncodedReplaysReadBackWhole) {
  Replay r = SampleReplay();
  Replay back;
  std::string error;
  ASSERT_TRUE(DecodeReplay(EncodeReplay(r), &back, &error)) << error;
  EXPECT_EQ(back.buildVersion, r.buildVersion);
  EXPECT_EQ(back.ranked, r.ranked);
  EXPECT_EQ(back.randomState, r.randomState);
  EXPECT_EQ(back.startDay, r.startDay);
  EXPECT_EQ(back.runFlags, r.runFlags);
  // Compares raw bytes, so a field added to the settings is covered without another line here.
  EXPECT_EQ(std::memcmp(&back.settings, &r.settings, sizeof r.settings), 0);
  EXPECT_EQ(back.end, r.end);
  EXPECT_EQ(back.score, r.score);
  EXPECT_EQ(back.finalDigest, r.finalDigest);
  EXPECT_EQ(back.checkpoints, r.checkpoints);
  EXPECT_EQ(back.frameCount, 1300u);
  // Has to stop the test on a mismatch, since the loop below indexes both lists by the length of
  // r.runs.
  ASSERT_EQ(back.runs.size(), r.runs.size());
  for (size_t i = 0; i < r.runs.size(); ++i) {
    EXPECT_EQ(back.runs[i].codes, r.runs[i].codes);
    EXPECT_EQ(back.runs[i].frames, r.runs[i].frames);
  }
  // Run-length coding: a run per change of the codes, not a record per frame.
  EXPECT_EQ(r.runs.size(), 13u * 3);
}

TEST(AppReplay, DamagedReplaysAreRefusedWithAReason) {
  const std::vector<uint8_t> good = EncodeReplay(SampleReplay());
  // The damage offsets count from here. The sample's two checkpoints take 16 bytes, so header + 16
  // is where the runs begin; changing the number of checkpoints in SampleReplay moves it. The
  // frame count starts at header - 12 with its lowest byte first, so 0x7F in its fourth byte
  // claims over two billion frames.
  const size_t header = 148;  // bytes before the checkpoints
  struct Case {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> damage;
    const char* reason;
  } cases[] = {
      {"empty", [](auto& b) { b.clear(); }, "not a Nimbrel replay"},
      {"foreign", [](auto& b) { b[0] = 'X'; }, "not a Nimbrel replay"},
      {"header cut", [](auto& b) { b.resize(40); }, "cut short"},
      {"newer format", [](auto& b) { b[8] = 9; }, "newer version"},
      {"unknown flags", [](auto& b) { b[10] = 0x80; }, "flags are damaged"},
      {"start day past 99", [&](auto& b) { b[32] = 99; }, "start day"},
      {"end kind", [&](auto& b) { b[116] = 7; }, "end kind"},
      {"checkpoints do not fit", [&](auto& b) { b[header - 8] = 9; }, "checkpoint count"},
      {"frames claimed far beyond the file", [&](auto& b) { b[header - 12 + 3] = 0x7F; }, "frame count"},
      {"runs cut", [](auto& b) { b.resize(b.size() - 30); }, "cut short"},
      {"unknown code", [&](auto& b) { b[header + 16 + 4] = 4; }, "unknown button code"},
      {"unknown frame flags", [&](auto& b) { b[header + 16 + 20] = 2; }, "unknown frame flags"},
      {"runs do not add up", [](auto& b) { b.back() = 1; }, "does not add up"},
      {"trailing bytes", [](auto& b) { b.push_back(0); }, "bytes after its end"},
  };
  for (const Case& c : cases) {
    // Each case damages its own copy, so one fault cannot hide behind another.
    std::vector<uint8_t> bytes = good;
    c.damage(bytes);
    Replay out;
    std::string error;
    EXPECT_FALSE(DecodeReplay(bytes, &out, &error)) << c.name;
    // The reason is only a part of the message, so the wording around it may change.
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
  }
}

TEST(AppReplay, TheFolderKeepsTheNewestAndEveryRankedGame) {
  const ScratchFolder scratch("replays");
  const fs::path& dir = scratch.path();
  Replay r = SampleReplay();
  // Reuses the one sample and changes only the ranked mark, so the files differ in nothing else
  // but their names.
  auto write = [&](const std::string& name, bool ranked) {
    r.ranked = ranked;
    std::vector<uint8_t> b = EncodeReplay(r);
    std::ofstream(dir / name, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), b.size());
  };
  // Twelve games, the oldest two ranked; a file of somebody else's among them.
  for (int i = 0; i < 12; ++i) write("2026010" + std::to_string(i / 10) + "-0000" + std::to_string(i % 10) + ".rep", i < 2);
  // Has a date and the extension like a replay but no replay inside, and must survive although its
  // name sorts before all the games.
  std::ofstream(dir / "20250101-notes.rep") << "my own notes";
  // With a limit of 5, games 7 to 11 stay as the newest and 0 and 1 stay as ranked ones on top of
  // the limit, so 2 to 6 are deleted.
  PruneReplays(dir.string(), 5);
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(dir)) left.push_back(e.path().filename().string());
  // A directory is listed in no fixed order, so the names are sorted before comparing.
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"20250101-notes.rep", "20260100-00000.rep", "20260100-00001.rep",
                                            "20260100-00007.rep", "20260100-00008.rep", "20260100-00009.rep",
                                            "20260101-00000.rep", "20260101-00001.rep"}));
}

}  // namespace
}  // namespace nimbrel
