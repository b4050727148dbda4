// What a player hears: the real mixer's output, written by SDL's disk audio
// driver, over more than a minute of a bot's endless battle on day 99 with blade
// hits, the bomber and the music together. The sum must leave headroom: almost
// no sample reaches full scale.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "assets_fixture.h"
#include "files/settings.h"
#include "fs/file_system.h"

namespace nimbrel {
namespace {

using namespace nimbrel::testing;
namespace fs = std::filesystem;

TEST_F(AssetSetTest, TheMixOfABattleWithTheBomberStaysUnderFullScale) {
  const ScratchFolder scratch("assets-mix");
  const std::string dir = scratch.string();
  ASSERT_FALSE(dir.empty());
  fs::create_directories(dir + "/DATA");
  for (const char* name : {"Image.pac", "SE.pac", "BGM"}) {
    fs::copy(dir_ + "/DATA/" + name, dir + "/DATA/" + name, fs::copy_options::recursive);
  }
  // Day 99 unlocked, so the bot can start there.
  Settings s;
  SetDefaultSettings(s);
  s.maxEndlessDay = 98;
  ASSERT_TRUE(WriteWholeFileAtomic(dir + "/DATA/config.dat", &s, sizeof s));

  // 4500 frames: the menus, then 70 seconds of battle; the bomber fires at about
  // frame 4000 (the run is the same every time: the bot and the game are seeded).
  const std::string raw = dir + "/mix.raw", state = dir + "/state.json";
  const std::string command = "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE='" + raw + "' '" NIMBREL_BINARY_DIR
                              "/nimbrel-headless' --data '" + dir + "' --video null --bot endless --bot-day 99 "
                              "--frames 4500 --sdl-audio --state '" + state + "' > /dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);

  std::vector<uint8_t> json;
  ASSERT_TRUE(ReadWholeFile(state, json));
  const std::string text(json.begin(), json.end());
  const size_t at = text.find("\"bomberGauge\":");
  ASSERT_NE(at, std::string::npos);
  // Near full (93) at frame 3900 and rising only until it is fired.
  EXPECT_LT(std::atof(text.c_str() + at + 14), 50.0) << "the bomber never fired";

  const std::vector<uint8_t> bytes = ReadAll(raw);
  const size_t samples = bytes.size() / 2;
  ASSERT_GE(samples, size_t(44100) * 2 * 70) << "the mix is shorter than the run";
  size_t full = 0;
  double energy = 0;
  for (size_t i = 0; i < samples; ++i) {
    const int v = int16_t(bytes[2 * i] | bytes[2 * i + 1] << 8);
    energy += double(v) * v;
    full += v >= 32767 || v <= -32767;
  }
  EXPECT_LT(double(full) / samples, 1e-4) << full << " samples of " << samples << " at full scale";
  EXPECT_GT(energy / samples, 32768.0 * 32768.0 * 1e-3) << "the mix is nearly silent";  // above -30 dBFS
}

}  // namespace
}  // namespace nimbrel
