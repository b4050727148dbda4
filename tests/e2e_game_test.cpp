// Whole games played by nimbrel-headless's bot on the generated assets, each in a
// fresh copy of the data folder: how games end, what they leave in the settings
// and ranking files, Escape, the pause, and determinism.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "scratch_data_folder.h"

namespace {

namespace fs = std::filesystem;

// One line of the run's trace: written whenever the scene, phase, day, pause or
// invincible mode changed.
struct TraceLine {
  uint32_t frame = 0;
  // The phase is "-" where the scene has none, as on the title, which is why `FirstFrame` searches
  // for "-" by default.
  std::string scene, phase;
  int day = 0, score = 0, life = 0;
  bool paused = false, invincible = false;
};

// Days here count from 1, while `TraceLine::day` counts from 0: a game lost on trace day 0 is
// ranked with `dayReached` 1.
struct RankingRow {
  int flags, score, dayReached, startDay;
};

// `Play` fills this in; `state` is kept as raw text and searched on demand, and `trace` stays in
// the order the run wrote it.
struct GameRun {
  int status = -1;
  std::string output, state;
  std::vector<TraceLine> trace;

  std::string LastLine() const {
    std::string s = output;
    while (!s.empty() && s.back() == '\n') s.pop_back();
    size_t nl = s.rfind('\n');
    return nl == std::string::npos ? s : s.substr(nl + 1);
  }
  // The first `"key":value` of the state from `after` on.
  std::string Value(const std::string& key, const std::string& after = "") const {
    // This is a text search, not a JSON parse: `after` only moves the starting point, and the
    // value ends at the first comma or closing brace, so it suits numbers and plain strings but
    // not lists. For `"scene":"quit",` the key starts at 0, the value at 5 + 3 = 8, and the quotes
    // are stripped to give quit. A key that isn't found gives an empty string.
    size_t from = after.empty() ? 0 : state.find("\"" + after + "\":");
    if (from == std::string::npos) return "";
    size_t at = state.find("\"" + key + "\":", from);
    if (at == std::string::npos) return "";
    at += key.size() + 3;
    size_t end = state.find_first_of(",}", at);
    std::string v = state.substr(at, end - at);
    if (!v.empty() && v.front() == '"') v = v.substr(1, v.size() - 2);
    return v;
  }
  // A missing or non-numeric value reads as 0, so an expected 0 can't be told from an absent key.
  int Int(const std::string& key, const std::string& after = "") const { return std::atoi(Value(key, after).c_str()); }
  // The rows of one ranking table that hold a game.
  std::vector<RankingRow> Ranking(const std::string& table) const {
    std::vector<RankingRow> rows;
    // With no "ranking" key the inner search gives npos, the outer one then finds nothing either,
    // and the result is an empty list.
    size_t from = state.find("\"" + table + "\":[", state.find("\"ranking\":"));
    if (from == std::string::npos) return rows;
    std::string list = state.substr(from, state.find(']', from) - from);
    // The pattern fixes the key order and the spacing; a row written in another form is passed
    // over without an error.
    std::regex row(R"(\{"flags":(\d+), "score":(-?\d+), "dayReached":(-?\d+), "startDay":(-?\d+)\})");
    for (std::sregex_iterator i(list.begin(), list.end(), row), end; i != end; ++i) {
      RankingRow r{std::stoi((*i)[1]), std::stoi((*i)[2]), std::stoi((*i)[3]), std::stoi((*i)[4])};
      // Flags of 0 mark a slot of the table that holds no game.
      if (r.flags != 0) rows.push_back(r);
    }
    return rows;
  }
  // The first frame of the trace in this scene and phase, or -1.
  long FirstFrame(const std::string& scene, const std::string& phase = "-", size_t from = 0) const {
    // `from` is an index into the trace, not a frame number. Callers pass 1 to skip the run's
    // first line, so that a title there isn't taken for the return to the title.
    for (size_t i = from; i < trace.size(); ++i) {
      if (trace[i].scene == scene && trace[i].phase == phase) return trace[i].frame;
    }
    return -1;
  }
  bool Reached(const std::string& phase) const { return FirstFrame("game", phase) >= 0; }
};

// The data folder lives on between the runs of one test, so a later run starts from the settings
// and rankings an earlier one saved. `ReadBack` depends on this.
class E2eGame : public ScratchDataFolderTest {
 protected:
  GameRun Play(const std::string& args) {
    GameRun r;
    // Without these removals, a run that fails before writing its files would be judged by those
    // of the run before.
    fs::remove(dir_ / "state.json");
    fs::remove(dir_ / "trace.txt");
    Outcome o = Headless("--state state.json --trace trace.txt " + args);
    r.status = o.status;
    r.output = o.output;
    r.state = Read("state.json");
    std::istringstream lines(Read("trace.txt"));
    std::string line;
    std::regex format(R"((\d+) (\S+) (\S+) day=(-?\d+) score=(-?\d+) life=(-?\d+) paused=(\d) invincible=(\d))");
    while (std::getline(lines, line)) {
      std::smatch m;
      // A malformed line fails the test but doesn't stop the reading, so the checks on the
      // remaining lines still run.
      if (!std::regex_match(line, m, format)) {
        ADD_FAILURE() << "trace line: " << line;
        continue;
      }
      r.trace.push_back({static_cast<uint32_t>(std::stoul(m[1])), m[2], m[3], std::stoi(m[4]), std::stoi(m[5]),
                         std::stoi(m[6]), m[7] == "1", m[8] == "1"});
    }
    return r;
  }

  // What a fresh start finds in the files the last run left.
  GameRun ReadBack() { return Play("--video null --frames 1"); }

  // A settings file of defaults with the highest endless day index reached.
  void WriteSettingsWithEndlessDay(int32_t day) {
    // This short run leaves a settings file to patch. A failed ASSERT in here returns from this
    // helper only; the calling test carries on.
    ASSERT_EQ(ReadBack().status, 0);
    std::string b = Read("DATA/config.dat");
    // The offset below is fixed, so a change in the file's size has to stop the patch before it
    // overwrites another field.
    ASSERT_EQ(b.size(), 76u);
    // The day goes in as four bytes, lowest first: 98 becomes 62 00 00 00 in hex at offsets 56 to
    // 59.
    for (int i = 0; i < 4; ++i) b[56 + i] = static_cast<char>((static_cast<uint32_t>(day) >> (8 * i)) & 0xFF);
    std::ofstream(dir_ / "DATA/config.dat", std::ios::binary) << b;
    fs::remove(dir_ / "DATA/ranking.dat");
  }

  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // next run reads it.
  void WriteInput(const std::string& text) { std::ofstream(dir_ / "input.txt") << text; }

  // A file that can't be opened reads as an empty string, which gives an empty trace and empty
  // values.
  std::string Read(const std::string& name) {
    std::ifstream in(dir_ / name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }

};

// The frame count is a ceiling that a finished game shouldn't reach. The trailing space lets
// further options be appended directly.
constexpr const char* kGame = "--video null --frames 100000 ";

TEST_F(E2eGame, IdlePlayerLosesTheFirstDayAndTheGameIsRankedOnce) {
  GameRun r = Play(std::string(kGame) + "--bot idle");
  ASSERT_EQ(r.status, 0) << r.output;
  long over = r.FirstFrame("game", "GameOver");
  ASSERT_GE(over, 0) << r.output;
  EXPECT_FALSE(r.Reached("DayResults"));
  EXPECT_GE(r.FirstFrame("title", "-", 1), over) << "the lost game hands over to the title";
  for (const TraceLine& t : r.trace) {
    if (t.scene == "game") {
      EXPECT_EQ(t.day, 0);
    }
  }
  // A run that merely uses up its frames stays in its current scene, so "quit" shows that this one
  // ended by itself.
  EXPECT_EQ(r.Value("scene"), "quit");

  GameRun back = ReadBack();
  std::vector<RankingRow> normal = back.Ranking("normal");
  ASSERT_EQ(normal.size(), 1u) << back.state;
  EXPECT_EQ(normal[0].dayReached, 1);
  EXPECT_EQ(normal[0].startDay, 1);
  EXPECT_TRUE(back.Ranking("endless").empty());
}

TEST_F(E2eGame, InvincibleBotClearsAllFourDaysOfANormalGame) {
  // A high record set beforehand makes any overwrite by the normal game's much lower days visible
  // at the end.
  WriteSettingsWithEndlessDay(98);
  GameRun r = Play(std::string(kGame) + "--bot normal --bot-invincible");
  ASSERT_EQ(r.status, 0) << r.output;
  long battle = r.FirstFrame("game", "Battle");
  long clear = r.FirstFrame("game", "AllClear");
  ASSERT_GE(clear, 0) << r.output;
  EXPECT_FALSE(r.Reached("GameOver"));
  int days = 0, finalScore = -1;
  for (const TraceLine& t : r.trace) {
    if (t.scene != "game") continue;
    // A pause during the intro writes a trace line of its own, which must not count as another
    // day.
    if (t.phase == "DayIntro" && !t.paused) ++days;
    // Invincible mode may come on shortly after the first battle begins, hence 60 frames of grace;
    // later battles are checked from their first line.
    if (t.phase == "Battle" && t.frame > static_cast<uint32_t>(battle) + 60) {
      EXPECT_TRUE(t.invincible) << "frame " << t.frame;
    }
    if (t.phase == "AllClear") finalScore = t.score;
  }
  EXPECT_EQ(days, 4);
  EXPECT_GT(finalScore, 0);

  GameRun back = ReadBack();
  std::vector<RankingRow> normal = back.Ranking("normal");
  ASSERT_EQ(normal.size(), 1u) << back.state;
  EXPECT_EQ(normal[0].dayReached, 4);
  EXPECT_EQ(normal[0].score, finalScore);
  EXPECT_EQ(back.Int("maxEndlessDay"), 98) << "a normal game leaves the endless record alone";
}

TEST_F(E2eGame, EndlessGameFromDay95EndsInTheFinaleAndRaisesTheRecord) {
  WriteSettingsWithEndlessDay(94);  // offers day 95 in the start-day choice
  GameRun r = Play(std::string(kGame) + "--bot endless --bot-day 95");
  ASSERT_EQ(r.status, 0) << r.output;
  ASSERT_FALSE(r.trace.empty());
  long opening = r.FirstFrame("game", "Opening");
  ASSERT_GE(opening, 0);
  for (const TraceLine& t : r.trace) {
    if (t.scene == "game") {
      // The bot's option counts days from 1 and the trace from 0, so day 95 is 94 here and the
      // upper limit 98 is day 99.
      EXPECT_GE(t.day, 94);
      EXPECT_LE(t.day, 98);
    }
  }
  long finale = r.FirstFrame("game", "EndlessFinale");
  ASSERT_GE(finale, 0) << r.output;
  EXPECT_GE(r.FirstFrame("title", "-", 1), finale);

  GameRun back = ReadBack();
  EXPECT_GT(back.Int("maxEndlessDay"), 94);
  std::vector<RankingRow> endless = back.Ranking("endless");
  ASSERT_EQ(endless.size(), 1u) << back.state;
  EXPECT_EQ(endless[0].startDay, 95);
  // Being above the start day shows that at least one day was cleared on the way to the finale.
  EXPECT_GT(endless[0].dayReached, 95);
  EXPECT_TRUE(back.Ranking("normal").empty());
}

// The first battle frame of the bot's normal game with seed 1.
long FirstBattleFrame(GameRun& r) { return r.FirstFrame("game", "Battle"); }

TEST_F(E2eGame, EscapeInBattleReturnsToTheTitleAndRecordsNothing) {
  // The probe finds the frame where the battle starts. The real run repeats the same bot and
  // default seed, so up to the key press it must play identically for that frame to hold.
  GameRun probe = Play("--video null --frames 1500 --bot normal");
  long battle = FirstBattleFrame(probe);
  ASSERT_GT(battle, 0) << probe.output;
  uint32_t escape = static_cast<uint32_t>(battle) + 300;
  WriteInput(std::to_string(escape) + " ESCAPE 1\n");
  GameRun r = Play(std::string(kGame) + "--bot normal --input input.txt");
  ASSERT_EQ(r.status, 0) << r.output;
  long title = r.FirstFrame("title", "-", 1);
  // If the battle starts at frame 700, Escape falls on frame 1000 and the title has to appear at
  // 1000 or 1001.
  EXPECT_GE(title, static_cast<long>(escape));
  EXPECT_LE(title, static_cast<long>(escape) + 1) << "the Escape leaves for the title at once";
  EXPECT_FALSE(r.Reached("GameOver"));
  EXPECT_FALSE(r.Reached("DayResults"));

  GameRun back = ReadBack();
  EXPECT_TRUE(back.Ranking("normal").empty()) << back.state;
  EXPECT_TRUE(back.Ranking("endless").empty());
}

TEST_F(E2eGame, PauseFreezesTheGameButNotTheCamera) {
  GameRun probe = Play("--video null --frames 1500 --bot normal");
  long battle = FirstBattleFrame(probe);
  ASSERT_GT(battle, 0) << probe.output;
  uint32_t pause = static_cast<uint32_t>(battle) + 400;
  WriteInput(std::to_string(pause) + " V 1\n");
  auto frames = [](uint32_t n) { return " --frames " + std::to_string(n); };

  // Both runs are the same up to the pause and stop 10 and 400 frames after it, so any difference
  // between them arose while paused.
  GameRun early = Play("--video null --bot normal --input input.txt" + frames(pause + 10));
  GameRun late = Play("--video null --bot normal --input input.txt" + frames(pause + 400));
  ASSERT_EQ(early.status, 0) << early.output;
  ASSERT_EQ(late.status, 0) << late.output;
  ASSERT_FALSE(late.trace.empty());
  EXPECT_TRUE(late.trace.back().paused);
  // A trace line is written only on a change, so the pause being the last one means that no scene,
  // phase or day changed in the frames after it.
  EXPECT_EQ(late.trace.back().frame, pause);
  EXPECT_EQ(early.Value("gameDigest"), late.Value("gameDigest"));
  EXPECT_EQ(early.Int("phaseTimer"), late.Int("phaseTimer"));
  EXPECT_EQ(early.Int("sceneFrame"), late.Int("sceneFrame"));

  // Unpaused, the same 390 frames change the game.
  GameRun playing = Play("--video null --bot normal" + frames(pause + 400));
  // This is the control: a digest that never moved would satisfy the equality above without
  // proving anything.
  EXPECT_NE(playing.Value("gameDigest"), late.Value("gameDigest"));
}

TEST_F(E2eGame, SameSeedAndInputPlayTheSameGame) {
  const std::string args = "--video null --bot normal --frames 8000";
  GameRun a = Play(args + " --seed 7");
  GameRun b = Play(args + " --seed 7");
  GameRun other = Play(args + " --seed 8");
  ASSERT_EQ(a.status, 0) << a.output;
  // The digests are meant to cover a game in progress, so the run must not have ended before its
  // 8000 frames were up.
  EXPECT_EQ(a.Value("scene"), "game");
  EXPECT_EQ(a.Value("digest"), b.Value("digest"));
  EXPECT_EQ(a.state, b.state);
  // Another seed has to give another digest, or the equal ones above could come from a value that
  // ignores the game.
  EXPECT_NE(a.Value("digest"), other.Value("digest"));

  // Drawing into the GL device or into nothing plays the same game (into the
  // first battle: the software rasteriser is slow).
  GameRun drawn = Play("--video gl --bot normal --frames 420 --seed 7");
  GameRun undrawn = Play("--video null --bot normal --frames 420 --seed 7");
  ASSERT_EQ(drawn.status, 0) << drawn.output;
  EXPECT_EQ(drawn.Value("digest"), undrawn.Value("digest"));
}

}  // namespace
