// The built nimbrel-headless, run as a user would: saved frames, the state dump,
// determinism, scripted Escape, and clear errors for bad input.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "scratch_folder.h"

namespace {

namespace fs = std::filesystem;

struct RunResult {
  int status = -1;
  std::string output;  // stdout and stderr
};

class HeadlessRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(dir_ / "DATA");
  }

  RunResult Run(const std::string& args) {
    // The shell enters the scratch folder first, so relative names in args, such as a.bmp or
    // keys.txt, are read and written there. The default --data stands before args, and the
    // bad-argument cases rely on a second --data after it taking effect.
    std::string command = "cd '" + dir_.string() + "' && '" NIMBREL_BINARY_DIR "/nimbrel-headless' --data '" +
                          dir_.string() + "' " + args + " 2>&1";
    RunResult r;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return r;
    char buffer[4096];
    // The pipe is read to its end before pclose; a child with more output than the pipe holds
    // would otherwise block or be stopped by SIGPIPE.
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) r.output.append(buffer, n);
    int raw = pclose(p);
    // popen goes through a shell, so a game killed by a signal shows up as -1 or as the shell's
    // 128 plus the signal number. Both differ from the 0, 1 and 2 the tests expect.
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return r;
  }

  std::string Read(const std::string& name) {
    std::ifstream in(dir_ / name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // The stream is a temporary destroyed at the end of the statement, so the text is flushed and
  // the file closed before a following Run reads it.
  void Write(const std::string& name, const std::string& text) { std::ofstream(dir_ / name) << text; }

  const nimbrel::ScratchFolder dir_{"headless"};
};

// Reads four bytes, lowest first; the caller makes sure that at + 3 is inside the string. Going
// through uint8_t keeps a byte such as 0x80 from being sign-extended over the higher ones, and the
// top byte is widened before its shift so it cannot reach the sign bit of an int. Bytes 80 02 00
// 00 give 128 + 512 = 640.
uint32_t Le32(const std::string& b, size_t at) {
  return static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8 | static_cast<uint8_t>(b[at + 2]) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}

// Trailing newlines go first; otherwise output ending in a newline would give an empty last line.
// Text without any newline is returned whole.
std::string LastLine(const std::string& output) {
  std::string s = output;
  while (!s.empty() && s.back() == '\n') s.pop_back();
  size_t nl = s.rfind('\n');
  return nl == std::string::npos ? s : s.substr(nl + 1);
}

TEST_F(HeadlessRunTest, SavesTheFrameAndTheStateOfATitleRun) {
  // The later shot is named first: requests need not come in frame order.
  RunResult r = Run("--frames 120 --state s.json --shot 60:a.bmp --shot 10:b.png");
  ASSERT_EQ(r.status, 0) << r.output;
  std::string bmp = Read("a.bmp");
  // A BMP starts with a file header of 14 bytes and an info header of 40. The width is at offset
  // 18 and the height at 22, so the reads below stay inside the string.
  ASSERT_GE(bmp.size(), 54u);
  EXPECT_EQ(bmp.substr(0, 2), "BM");
  EXPECT_EQ(Le32(bmp, 18), 640u);
  EXPECT_EQ(Le32(bmp, 22), 480u);
  EXPECT_EQ(Read("b.png").substr(1, 3), "PNG");

  std::string state = Read("s.json");
  EXPECT_EQ(state.rfind("{\"frames\":120,\"scene\":\"title\",", 0), 0u) << state;
  EXPECT_NE(state.find("\"digest\":\""), std::string::npos);
  std::string last = LastLine(r.output);
  EXPECT_EQ(last.rfind("frames=120 scene=title phase=- digest=", 0), 0u) << last;
  // Ending the run closes the window: the settings are saved.
  EXPECT_TRUE(fs::exists(dir_ / "DATA" / "config.dat"));
}

TEST_F(HeadlessRunTest, SameSeedSameDigestOnEveryRun) {
  auto digest = [&](const std::string& args) {
    std::string last = LastLine(Run(args).output);
    // 7 skips the text "digest=" and 16 is the digest's length. Output without a digest gives an
    // empty string, which the size check below catches before two empty results could compare
    // equal.
    size_t at = last.find("digest=");
    return at == std::string::npos ? std::string() : last.substr(at + 7, 16);
  };
  std::string a = digest("--frames 90 --seed 7 --video null");
  ASSERT_EQ(a.size(), 16u);
  EXPECT_EQ(digest("--frames 90 --seed 7 --video null"), a);
  EXPECT_NE(digest("--frames 90 --seed 8 --video null"), a);
}

// One line per drawn frame; frames of a minimised window are not drawn, and
// neither minimising nor the present target changes the game.
TEST_F(HeadlessRunTest, FrameTimesListEveryDrawnFrameAndMinimisingKeepsTheGame) {
  auto run = [&](const std::string& args) {
    RunResult r = Run("--frames 500 --bot normal " + args);
    EXPECT_EQ(r.status, 0) << args << "\n" << r.output;
    std::string last = LastLine(r.output);
    size_t at = last.find("digest=");
    return at == std::string::npos ? std::string() : last.substr(at + 7, 16);
  };
  const std::string digest = run("--frame-times all.txt");
  ASSERT_EQ(digest.size(), 16u);
  EXPECT_EQ(run("--frame-times hidden.txt --minimise 300:150 --window 1024x768"), digest);
  EXPECT_EQ(run("--video null"), digest);

  auto frames = [&](const std::string& file) {
    std::istringstream in(Read(file));
    std::vector<uint32_t> drawn;
    std::string line;
    while (std::getline(in, line)) {
      if (line.empty() || line[0] == '#') continue;
      std::istringstream fields(line);
      std::vector<std::string> f;
      for (std::string w; fields >> w;) f.push_back(w);
      // This expectation does not leave the lambda, so a row of another length is skipped on the
      // next line before f[16] is read.
      EXPECT_EQ(f.size(), 17u) << line;
      if (f.size() != 17) continue;
      drawn.push_back(static_cast<uint32_t>(std::stoul(f[0])));
      EXPECT_TRUE(f[1] == "title" || f[1] == "game") << line;
      EXPECT_GE(std::stod(f[10]), 0.0) << line;  // draw wall time
      EXPECT_GT(std::stod(f[16]), 1.0) << line;  // resident memory, MB
      if (f[15] == "0") {
        EXPECT_GT(std::stoul(f[13]), 0u) << line;  // a drawn frame made draw calls
      }
    }
    return drawn;
  };
  const std::vector<uint32_t> all = frames("all.txt"), hidden = frames("hidden.txt");
  ASSERT_EQ(all.size(), 500u);
  for (uint32_t i = 0; i < all.size(); ++i) EXPECT_EQ(all[i], i);
  // Frames 300 to 449 are hidden, which leaves 500 - 150 = 350 rows. Rows 0 to 299 keep their own
  // numbers, and row 300 holds frame 300 + 150 = 450.
  ASSERT_EQ(hidden.size(), 350u);
  EXPECT_EQ(hidden[299], 299u);
  EXPECT_EQ(hidden[300], 450u);  // drawing resumes on the first frame shown again
}

// Into a battle at every internal scale and filter: the game is the same, and a
// saved picture has the size it is drawn at (or the window's, with a window).
TEST_F(HeadlessRunTest, EveryInternalScaleAndFilterPlaysTheSameGame) {
  // Without --window the picture is 640x480 times the scale, so scale 3 gives 1920x1440. With
  // scale 4 and a 1000x750 window, the window decides.
  struct Case {
    const char* args;
    uint32_t width, height;  // of the saved picture
  } cases[] = {
      {"--internal-scale 1", 640, 480},
      {"--internal-scale 2 --scale-filter integer --window 1280x960", 1280, 960},
      {"--internal-scale 3 --scale-filter sharp", 1920, 1440},
      {"--internal-scale 4 --scale-filter smooth --window 1000x750", 1000, 750},
  };
  std::string digest;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    // Each case overwrites s.bmp and expects a size of its own, so a picture left by the case
    // before cannot pass for a new one.
    RunResult r = Run(std::string("--frames 400 --bot normal --draw-before-shots 20 --shot 390:s.bmp ") + c.args);
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string last = LastLine(r.output);
    EXPECT_NE(last.find("phase=Battle"), std::string::npos) << last;
    const size_t at = last.find("digest=");
    ASSERT_NE(at, std::string::npos) << last;
    if (digest.empty()) digest = last.substr(at + 7, 16);
    EXPECT_EQ(last.substr(at + 7, 16), digest);
    const std::string bmp = Read("s.bmp");
    ASSERT_GE(bmp.size(), 54u);
    EXPECT_EQ(Le32(bmp, 18), c.width);
    EXPECT_EQ(Le32(bmp, 22), c.height);
  }
}

TEST_F(HeadlessRunTest, ScriptedEscapeInTheTitleEndsTheRunEarly) {
  Write("keys.txt", "# quit from the title\n30 ESCAPE 1\n");
  RunResult r = Run("--frames 600 --input keys.txt --state s.json --video null");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(Read("s.json").rfind("{\"frames\":30,\"scene\":\"quit\",", 0), 0u) << Read("s.json");
  EXPECT_EQ(LastLine(r.output).rfind("frames=30 scene=quit ", 0), 0u) << r.output;
  EXPECT_TRUE(fs::exists(dir_ / "DATA" / "config.dat"));
}

TEST_F(HeadlessRunTest, BadArgumentsAndScriptsAreRefusedClearly) {
  struct Case {
    const char* args;
    const char* message;
  };
  Write("bad.txt", "0 Z 5\n\n12 SPACE 1\n");
  const Case cases[] = {
      {"--frames ten", "--frames"},
      {"--video vulkan", "expected gl, gles or null"},
      {"--window 640x0", "--window: expected WIDTHxHEIGHT"},
      {"--window wide", "--window: expected WIDTHxHEIGHT"},
      {"--draw-before-shots -1", "--draw-before-shots: not a frame count"},
      {"--shot 60", "FRAME:FILE"},
      {"--shot 1:a.jpg", ".bmp or .png"},
      {"--input bad.txt", "line 3: unknown key \"SPACE\""},
      {"--input missing.txt", "cannot read missing.txt: no such file"},
      {"--input .", "cannot read .: not a regular file"},
      {"--input /dev/zero", "cannot read /dev/zero: not a regular file"},
      {"--data /nonexistent/nimbrel", "cannot enter the data folder"},
      {"--data ''", "--data: the folder name is empty"},
      {"--colour", "unknown option --colour"},
      {"--internal-scale 5", "--internal-scale: expected 1, 2, 3 or 4, got \"5\""},
      {"--scale-filter bilinear", "expected smooth, sharp or integer"},
      {"--pad-layout joycon", "expected generic, xbox, playstation or nintendo"},
      {"--window 1920", "WIDTHxHEIGHT"},
      {"--window 0x600", "WIDTHxHEIGHT"},
      {"--minimise 5", "FRAME:COUNT"},
  };
  for (const Case& c : cases) {
    RunResult r = Run(c.args);
    EXPECT_EQ(r.status, 2) << c.args << "\n" << r.output;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << c.args << "\n" << r.output;
  }
  // A frame the run never reaches is reported, not silently missing.
  RunResult r = Run("--frames 5 --shot 9:late.bmp --video null");
  // Status 1 sets a run that finished without its picture apart from arguments refused at the
  // start, which give 2.
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.output.find("never reached"), std::string::npos) << r.output;
}

}  // namespace
