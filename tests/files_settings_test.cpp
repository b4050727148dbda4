/*
 * Checks how the settings record and the ranking tables travel between disk and the process-wide
 * `settings` and `ranking`. Most tests plant raw bytes, call LoadSettingsAndRanking or a save,
 * then compare the globals and the file byte by byte, so the stored layout is pinned along with
 * the values. The DATA folder is part of each setup: without it a load still yields defaults,
 * while a save reports 0. Range limits are tested apart from loading, because they apply when a
 * value is read through its accessor.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "files/ranking.h"
#include "files/settings.h"
#include "fs/file_system.h"
#include "global_records.h"
#include "input/input.h"
#include "report/state_json.h"
#include "scratch_folder.h"

namespace nimbrel {
namespace {

namespace fs = std::filesystem;

// The default record, byte for byte.
const std::vector<uint8_t> DefaultBytes = [] {
  // Later tests index into this layout: the button map is bytes 8 to 14, and the music and effect
  // volumes are the floats at 24 and 28.
  std::vector<uint8_t> v = {0x2C, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x05, 0x06, 0x04,
                            0x05, 0x06, 0x07, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00,
                            0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x80, 0x3F};
  // 32 bytes above, 28 zeros here and four 4-byte values below make the 76 bytes of the record.
  v.insert(v.end(), 28, 0);
  for (uint8_t b : {2, 2, 2, 1}) v.insert(v.end(), {b, 0, 0, 0});
  return v;
}();

// Runs each test in a fresh working directory, since the game's files are
// relative to it, and keeps the process-wide records as they were.
class SettingsFile : public GlobalRecordsTest {
 protected:

  // The stream is a temporary, so it is flushed and closed before Put returns and a following load
  // sees all the bytes. It does not create folders; tests make DATA first.
  static void Put(const char* path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // A file that cannot be opened comes back as no bytes, the same as an empty one.
  static std::vector<uint8_t> Get(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> c((std::istreambuf_iterator<char>(in)), {});
    return std::vector<uint8_t>(c.begin(), c.end());
  }

  // Being a member, it exists before the test body starts and goes after it ends, so relative
  // paths resolve inside the scratch folder throughout.
  const ScratchFolder dir_{"settings", ScratchFolder::Enter::Yes};
};

TEST_F(SettingsFile, FirstStartWritesTheDefaultsAndLeavesTheRankingAlone) {
  // An ASSERT, because the memcmp calls below read sizeof(Settings) bytes from DefaultBytes.
  ASSERT_EQ(sizeof(Settings), DefaultBytes.size());
  fs::create_directory("DATA");
  std::vector<uint8_t> rankingBytes(sizeof(RankingTables));
  // A pattern that is no sensible ranking: byte 20 is 260 & 0xFF = 4, for instance. If the load
  // repaired, cleared or rewrote anything, the comparisons below would differ.
  for (size_t i = 0; i < rankingBytes.size(); ++i) rankingBytes[i] = static_cast<uint8_t>(i * 13);
  Put(RankingPath, rankingBytes);

  LoadSettingsAndRanking();

  EXPECT_EQ(Get(SettingsPath), DefaultBytes);
  EXPECT_EQ(std::memcmp(&settings, DefaultBytes.data(), sizeof settings), 0);
  EXPECT_EQ(Get(RankingPath), rankingBytes);
  EXPECT_EQ(std::memcmp(&ranking, rankingBytes.data(), sizeof ranking), 0);
}

// With no folder the defaults cannot be stored, and the load must not create DATA to make room for
// them.
TEST_F(SettingsFile, MissingFolderStillGivesDefaultsAndEmptyTables) {
  LoadSettingsAndRanking();
  EXPECT_EQ(std::memcmp(&settings, DefaultBytes.data(), sizeof settings), 0);
  EXPECT_EQ(ranking.normal[0].flags, 0u);
  EXPECT_FALSE(fs::exists("DATA"));
}

TEST_F(SettingsFile, ShortAndLongFilesTakeWhatIsThereAndLeaveTheFileAsItWas) {
  std::vector<uint8_t> longFile = DefaultBytes;
  longFile.insert(longFile.end(), 24, 0xEE);
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
    size_t taken;  // leading bytes of the file that make up the record; the rest is zero
  } cases[] = {
      {"empty", {}, 0},
      {"short", std::vector<uint8_t>(DefaultBytes.begin(), DefaultBytes.begin() + 10), 10},
      {"long", longFile, 76},
  };
  fs::create_directory("DATA");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Put(SettingsPath, c.file);
    LoadSettingsAndRanking();
    // Traced for "short": 10 bytes come from the file, which covers only two of the seven map
    // entries. As 10 < 15, the whole map at 8 to 14 becomes the default one, and bytes 15 to 75
    // stay zero, volumes included.
    std::vector<uint8_t> expected(76, 0);
    // The guard keeps memcpy away from the data pointer of an empty vector, which may be null.
    if (c.taken > 0) std::memcpy(expected.data(), c.file.data(), c.taken);
    // A map cut short cannot be played and gives way to the default buttons.
    if (c.taken < 15) std::memcpy(expected.data() + 8, DefaultButtonMap, 7);
    EXPECT_EQ(std::memcmp(&settings, expected.data(), 76), 0);
    EXPECT_EQ(Get(SettingsPath), c.file);
  }
  // The empty file: the default buttons, silent volumes, difficulty 0.
  Put(SettingsPath, {});
  LoadSettingsAndRanking();
  EXPECT_EQ(std::memcmp(settings.buttonMap, DefaultButtonMap, 7), 0);
  EXPECT_EQ(SettingsMusicVolume(), 0.0f);
  EXPECT_EQ(SettingsDifficulty(), 0);
  // The long file loses its tail at the next write.
  Put(SettingsPath, longFile);
  LoadSettingsAndRanking();
  // The 100-byte file shrinks to the 76 bytes of the record, since a save replaces the file rather
  // than overwriting its start.
  EXPECT_EQ(SaveSettings(settings), 1);
  EXPECT_EQ(Get(SettingsPath), DefaultBytes);
}

// A button map the player could not get past the title with is replaced by the
// defaults, said on stderr; a playable one, however unusual, is kept.
TEST_F(SettingsFile, UnplayableButtonMapsGiveWayToTheDefaults) {
  // Sharing a slot does not in itself spoil a map: the defaults hold 4 at entries 0 and 3. The
  // pairs that must differ here are entries 0 and 1 (decide and cancel) and entries 4 and 6 (jump
  // and pause).
  struct Case {
    const char* name;
    std::vector<uint8_t> map;
    bool playable;
  } cases[] = {
      {"defaults", {4, 5, 6, 4, 5, 6, 7}, true},
      {"rearranged", {18, 4, 9, 5, 18, 4, 6}, true},
      {"all on up", {0, 0, 0, 0, 0, 0, 0}, false},
      {"decide unbound", {200, 5, 6, 4, 5, 6, 7}, false},
      {"pause on a direction", {4, 5, 6, 4, 5, 6, 3}, false},
      {"button 16 is read-only", {19, 5, 6, 4, 5, 6, 7}, false},
      {"decide and cancel on one slot", {4, 4, 6, 4, 5, 6, 7}, false},
      {"jump and pause on one slot", {4, 5, 6, 4, 7, 6, 7}, false},
  };
  fs::create_directory("DATA");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> file = DefaultBytes;
    std::copy(c.map.begin(), c.map.end(), file.begin() + 8);
    file[56] = 42;  // the rest of the record is kept either way
    Put(SettingsPath, file);
    ::testing::internal::CaptureStderr();
    LoadSettingsAndRanking();
    // Ends this round's capture; gtest allows only one stderr capture at a time.
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::vector<uint8_t>(settings.buttonMap, settings.buttonMap + 7),
              c.playable ? c.map : std::vector<uint8_t>(DefaultButtonMap, DefaultButtonMap + 7));
    EXPECT_EQ(settings.maxEndlessDay, 42);
    // Compares two bools, so a kept map must also load without the message.
    EXPECT_EQ(err.find("button map that cannot be played") != std::string::npos, !c.playable) << err;
    EXPECT_EQ(Get(SettingsPath), file);  // nothing is written at start-up
  }
}

// The accessors limit window size and difficulty to 0 to 5 and volumes to 0 to 1. NaN needs its
// own care, because it compares false against both limits; it has to come out as silence.
TEST_F(SettingsFile, StoredValuesAreKeptInRangeWhereUsed) {
  struct Case {
    int32_t windowSize, difficulty;
    float music, effect;
    int wantWindow, wantDifficulty;
    float wantMusic, wantEffect;
  } cases[] = {
      {5, 5, 1.0f, 0.25f, 5, 5, 1.0f, 0.25f},
      {-1, 6, 1.5f, -0.5f, 0, 5, 1.0f, 0.0f},
      {1000000, -7, NAN, INFINITY, 5, 0, 0.0f, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.windowSize << " " << c.difficulty);
    settings.windowSize = c.windowSize;
    settings.difficulty = c.difficulty;
    settings.musicVolume = c.music;
    settings.effectVolume = c.effect;
    EXPECT_EQ(SettingsWindowSize(), c.wantWindow);
    EXPECT_EQ(SettingsDifficulty(), c.wantDifficulty);
    EXPECT_EQ(SettingsMusicVolume(), c.wantMusic);
    EXPECT_EQ(SettingsEffectVolume(), c.wantEffect);
    EXPECT_EQ(settings.windowSize, c.windowSize);  // the record keeps what was stored
  }
}

TEST_F(SettingsFile, SavingReportsWhetherEachFileWasWritten) {
  SetDefaultSettings(settings);
  EXPECT_EQ(SaveSettings(settings), 0);
  EXPECT_EQ(SaveSettingsAndRanking(settings), 0);
  EXPECT_FALSE(fs::exists("DATA"));

  fs::create_directory("DATA");
  settings.musicVolume = 0.5f;
  settings.effectVolume = 0.75f;
  EXPECT_EQ(SaveSettingsAndRanking(settings), 1);
  std::vector<uint8_t> bytes = Get(SettingsPath);
  // Stops here on a wrong size, before the reads at offsets 24 and 28.
  ASSERT_EQ(bytes.size(), 76u);
  float music, effect;
  std::memcpy(&music, &bytes[24], 4);
  std::memcpy(&effect, &bytes[28], 4);
  EXPECT_EQ(music, 0.5f);
  EXPECT_EQ(effect, 0.75f);
  EXPECT_EQ(fs::file_size(RankingPath), 10084u);

  // One file that cannot be replaced fails the pair, but the other is still written.
  fs::remove(SettingsPath);
  fs::create_directory(SettingsPath);
  // Removed so that its return after the failing call proves the ranking was written even though
  // the settings path is blocked by a folder.
  fs::remove(RankingPath);
  EXPECT_EQ(SaveSettingsAndRanking(settings), 0);
  EXPECT_EQ(fs::file_size(RankingPath), 10084u);
}

TEST_F(SettingsFile, StateJsonShowsTheRecordAsHeld) {
  SetDefaultSettings(settings);
  settings.buttonMap[ActionPause] = 18;
  // The two flags combine to the 10 expected in the text below.
  settings.configFlags = FlagFrameSkip | FlagNoFrameBuffer;
  settings.effectVolume = 0.25f;
  EXPECT_EQ(SettingsStateJson(),
            "{\"difficulty\":2, \"maxEndlessDay\":0, \"musicVolume\":1, \"effectVolume\":0.25, "
            "\"buttonMap\":[4,5,6,4,5,6,18], \"configFlags\":10}");
  // JSON has no NaN literal, so the value must appear as null for the output to stay parseable.
  settings.musicVolume = NAN;
  EXPECT_NE(SettingsStateJson().find("\"musicVolume\":null"), std::string::npos);
}

}  // namespace
}  // namespace nimbrel
