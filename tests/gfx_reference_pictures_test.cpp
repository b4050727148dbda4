// The pictures nimbrel-headless draws of every screen and effect kind, compared
// with reference pictures kept in tests/fixtures/pictures: a quarter-size copy of
// the whole frame (4x4 pixel averages), or a full-size crop where the picture is
// exact 2D drawing. Each picture has its own tolerance, the mean absolute
// difference of all channels as a fraction of full scale.
//
// NIMBREL_WRITE_REFERENCE=1 writes the fixtures from this build instead of
// comparing (taken once, with the device the references stand for).
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/image.h"
#include "platform/null/png_file.h"
#include "scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using nimbrel::DecodedImage;

struct Crop {
  int x = 0, y = 0, w = 0, h = 0;  // w == 0: the whole frame, quarter size
};

struct Picture {
  uint32_t frame;
  const char* name;
  double tolerance;  // mean absolute difference, 0..1
  Crop crop{};
};

struct Scenario {
  const char* name;
  const char* args;
  const char* keys;        // a key script, or null
  bool endlessRecord94;    // config.dat offers day 95 in the start-day choice
  std::vector<Picture> pictures;
};

// Splash -> title -> main menu -> system settings (one value changed) -> the
// ranking and its second table.
constexpr const char* kMenuKeys =
    "30 Z 1\n60 Z 1\n100 DOWN 1\n104 DOWN 1\n108 DOWN 1\n120 Z 3\n150 RIGHT 1\n180 X 1\n"
    "200 DOWN 1\n204 DOWN 1\n220 Z 1\n240 RIGHT 1\n";
constexpr const char* kButtonKeys = "30 Z 1\n60 Z 1\n100 DOWN 1\n104 DOWN 1\n108 DOWN 1\n112 DOWN 1\n120 Z 3\n";

// 2D screens are sprites and text only, drawn exactly alike: 0.05% leaves room
// for a few pixels of rounding. Battles mix lit models, fog, blending and
// effects, where the shader maths rounds a little differently from the fixed
// pipeline's (about 0.1% measured): 0.5%, well inside the 2% asked of them.
const std::vector<Scenario>& Scenarios() {
  static const std::vector<Scenario> s = {
      {"menu", "--frames 280", kMenuKeys, false,
       {{20, "splash", 0.0005},
        {50, "title", 0.0005},
        {95, "main-menu", 0.0005},
        {95, "main-menu-items", 0.0005, {280, 190, 320, 220}},
        {170, "system-settings", 0.0005},
        {270, "ranking", 0.0005}}},
      {"buttons", "--frames 210", kButtonKeys, false, {{200, "button-settings", 0.0005}}},
      {"normal", "--bot normal --frames 21410", nullptr, false,
       {{800, "battle-day", 0.005},
        {800, "battle-hud", 0.0005, {0, 0, 640, 48}},
        {2700, "battle-evening", 0.005},
        {4300, "battle-night", 0.005},
        {4812, "chain", 0.005},
        {4950, "day-results", 0.005},
        {11440, "bomber", 0.005},
        {21400, "all-clear", 0.005}}},
      {"idle", "--bot idle --frames 2210", nullptr, false, {{2200, "game-over", 0.005}}},
      {"finale", "--bot endless --bot-day 95 --frames 26210", nullptr, true, {{26200, "finale", 0.005}}},
  };
  return s;
}

fs::path FixtureDir() { return fs::path(NIMBREL_SOURCE_DIR) / "tests" / "fixtures" / "pictures"; }

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool Decode(const fs::path& p, DecodedImage& out) {
  const std::string bytes = ReadFile(p);
  return !bytes.empty() && nimbrel::DecodeImage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), out);
}

// The part of a 640x480 frame a fixture holds.
DecodedImage Reduce(const DecodedImage& frame, const Crop& crop) {
  DecodedImage out;
  if (crop.w > 0) {
    out.width = crop.w;
    out.height = crop.h;
    out.rgba.resize(static_cast<size_t>(crop.w) * crop.h * 4);
    for (int y = 0; y < crop.h; ++y)
      for (int x = 0; x < crop.w; ++x)
        for (int c = 0; c < 4; ++c)
          out.rgba[(static_cast<size_t>(y) * crop.w + x) * 4 + c] =
              frame.rgba[(static_cast<size_t>(y + crop.y) * frame.width + x + crop.x) * 4 + c];
    return out;
  }
  out.width = frame.width / 4;
  out.height = frame.height / 4;
  out.rgba.resize(static_cast<size_t>(out.width) * out.height * 4);
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x)
      for (int c = 0; c < 4; ++c) {
        int sum = 0;
        for (int dy = 0; dy < 4; ++dy)
          for (int dx = 0; dx < 4; ++dx)
            sum += frame.rgba[(static_cast<size_t>(y * 4 + dy) * frame.width + x * 4 + dx) * 4 + c];
        out.rgba[(static_cast<size_t>(y) * out.width + x) * 4 + c] = static_cast<uint8_t>((sum + 8) / 16);
      }
  return out;
}

// Mean absolute difference of the colour channels, 0..1.
double MeanAbsoluteDifference(const DecodedImage& a, const DecodedImage& b) {
  double sum = 0;
  for (size_t i = 0; i < a.rgba.size(); i += 4)
    for (int c = 0; c < 3; ++c) sum += std::abs(int{a.rgba[i + c]} - int{b.rgba[i + c]});
  return sum / (static_cast<double>(a.rgba.size()) / 4 * 3 * 255);
}

class ReferencePictures : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    fs::create_directory(dir_ / "DATA");
    const fs::path assets = fs::path(NIMBREL_BINARY_DIR) / "DATA";
    for (const char* name : {"Image.pac", "SE.pac", "BGM"}) fs::create_symlink(assets / name, dir_ / "DATA" / name);
  }

  int Headless(const std::string& args) {
    const std::string command = "cd '" + dir_.string() + "' && '" NIMBREL_BINARY_DIR "/nimbrel-headless' --data '" +
                                dir_.string() + "' " + args + " >out.txt 2>&1";
    const int raw = std::system(command.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  }

  // config.dat with the endless record at day 94 (the record's int at byte 56).
  void WriteEndlessRecord94() {
    ASSERT_EQ(Headless("--video null --frames 1"), 0) << ReadFile(dir_ / "out.txt");
    std::string b = ReadFile(dir_ / "DATA/config.dat");
    ASSERT_EQ(b.size(), 76u);
    b[56] = 94;
    b[57] = b[58] = b[59] = 0;
    std::ofstream(dir_ / "DATA/config.dat", std::ios::binary) << b;
    fs::remove(dir_ / "DATA/ranking.dat");
  }

  const nimbrel::ScratchFolder dir_{"pictures"};
};

TEST_P(ReferencePictures, EveryScreenAndEffectMatchesItsReference) {
  const bool write = getenv("NIMBREL_WRITE_REFERENCE") != nullptr;
  if (write) fs::create_directories(FixtureDir());
  for (const Scenario& s : Scenarios()) {
    SCOPED_TRACE(s.name);
    for (const char* name : {"DATA/config.dat", "DATA/ranking.dat", "DATA/options.txt"}) fs::remove(dir_ / name);
    if (s.endlessRecord94) WriteEndlessRecord94();
    std::string args = std::string("--video ") + GetParam() + " --draw-before-shots 3 " + s.args;
    if (s.keys) {
      std::ofstream(dir_ / "keys.txt") << s.keys;
      args += " --input keys.txt";
    }
    for (const Picture& p : s.pictures) args += " --shot " + std::to_string(p.frame) + ":" + p.name + ".png";
    ASSERT_EQ(Headless(args + " --state s.json"), 0) << ReadFile(dir_ / "out.txt");
    // Drawn on the context asked for, with no error on the way (a call the
    // core profile lacks would be one).
    const std::string state = ReadFile(dir_ / "s.json");
    const bool es = std::string(GetParam()) == "gles";
    EXPECT_NE(state.find(es ? "\"video\":{\"api\":\"gles\", \"profile\":\"es\", \"version\":\"OpenGL ES 3"
                            : "\"video\":{\"api\":\"gl\", \"profile\":\"core\", \"version\":\""),
              std::string::npos)
        << state.substr(0, 200);
    EXPECT_EQ(ReadFile(dir_ / "out.txt").find("OpenGL error"), std::string::npos) << ReadFile(dir_ / "out.txt");
    // Every shader variant was ready before the first frame.
    EXPECT_EQ(ReadFile(dir_ / "out.txt").find("during a frame"), std::string::npos) << ReadFile(dir_ / "out.txt");
    for (const Picture& p : s.pictures) {
      SCOPED_TRACE(p.name);
      // A crop shares the saved frame of the whole picture taken on that frame.
      std::string file = std::string(p.name) + ".png";
      for (const Picture& q : s.pictures)
        if (q.frame == p.frame && q.crop.w == 0) file = std::string(q.name) + ".png";
      DecodedImage frame;
      ASSERT_TRUE(Decode(dir_ / file, frame));
      ASSERT_EQ(frame.width, 640);
      const DecodedImage got = Reduce(frame, p.crop);
      const fs::path fixture = FixtureDir() / (std::string(p.name) + ".png");
      if (write) {
        ASSERT_TRUE(nimbrel::WritePng(fixture.string(), got.width, got.height, got.rgba.data()));
        continue;
      }
      DecodedImage want;
      ASSERT_TRUE(Decode(fixture, want)) << fixture;
      ASSERT_EQ(want.width, got.width);
      ASSERT_EQ(want.height, got.height);
      const double mad = MeanAbsoluteDifference(got, want);
      EXPECT_LE(mad, p.tolerance) << "mean absolute difference " << mad * 100 << "%";
      if (mad > p.tolerance) {
        nimbrel::WritePng((fs::temp_directory_path() / ("nimbrel-picture-" + std::string(GetParam()) + "-" + p.name +
                                                        ".png")).string(),
                          got.width, got.height, got.rgba.data());
      }
    }
  }
}

// A present target of a window's size changes what is shown, never the game:
// the digest is the one of the run without it, and the saved picture is the
// presented one, letterboxed.
TEST_P(ReferencePictures, WindowTargetShowsThePresentAndKeepsTheDigest) {
  const std::string base = std::string("--video ") + GetParam() + " --bot normal --frames 400 --draw-before-shots 0";
  ASSERT_EQ(Headless(base + " --shot 399:plain.png"), 0) << ReadFile(dir_ / "out.txt");
  const std::string plain = ReadFile(dir_ / "out.txt");
  for (const char* name : {"DATA/config.dat", "DATA/ranking.dat"}) fs::remove(dir_ / name);
  ASSERT_EQ(Headless(base + " --window 1000x900 --shot 399:window.png"), 0) << ReadFile(dir_ / "out.txt");
  const std::string window = ReadFile(dir_ / "out.txt");
  auto digest = [](const std::string& out) { return out.substr(out.find("digest=")); };
  EXPECT_EQ(digest(window).substr(0, 23), digest(plain).substr(0, 23));
  DecodedImage frame, shown;
  ASSERT_TRUE(Decode(dir_ / "plain.png", frame));
  ASSERT_TRUE(Decode(dir_ / "window.png", shown));
  ASSERT_EQ(shown.width, 1000);
  ASSERT_EQ(shown.height, 900);
  // Smooth scaling to fit: 1000x750 between bars of 75 rows, black.
  for (int x = 0; x < 1000; x += 37) {
    EXPECT_EQ(shown.rgba[static_cast<size_t>(10 * 1000 + x) * 4], 0);
    EXPECT_EQ(shown.rgba[static_cast<size_t>(890 * 1000 + x) * 4], 0);
  }
  const uint8_t* centre = &shown.rgba[static_cast<size_t>(450 * 1000 + 500) * 4];
  const uint8_t* same = &frame.rgba[static_cast<size_t>(240 * 640 + 320) * 4];
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(centre[c], same[c], 24);
}

std::string ContextName(const ::testing::TestParamInfo<const char*>& param) { return param.param; }
INSTANTIATE_TEST_SUITE_P(Contexts, ReferencePictures, ::testing::Values("gl", "gles"), ContextName);

}  // namespace
