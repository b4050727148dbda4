// Feeds arbitrary settings and ranking files to the start-up load and to every
// use of the loaded values.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "files/ranking.h"
#include "files/settings.h"
#include "input/input.h"
#include "report/state_json.h"

namespace {

void Put(const char* path, const uint8_t* data, size_t size) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace nimbrel;
  // The records live at fixed paths under the working directory, so each input
  // runs in a scratch folder and the fuzzer's own (maybe relative) corpus and
  // artifact paths get their working directory back afterwards.
  static const std::filesystem::path home = std::filesystem::current_path();
  static const std::filesystem::path dir = [] {
    std::string pattern = std::filesystem::temp_directory_path() / "nimbrel-fuzz-settings-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    std::filesystem::create_directory(std::filesystem::path(pattern) / "DATA");
    return std::filesystem::path(pattern);
  }();
  // Registered once the folder's name exists, so it runs before that name is destroyed.
  static const bool cleanup = [] {
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(dir, ec);
    });
    return true;
  }();
  (void)cleanup;
  struct InScratch {
    InScratch() { std::filesystem::current_path(dir); }
    ~InScratch() { std::filesystem::current_path(home); }
  } inScratch;
  if (size == 0) return 0;

  // The first byte splits the rest between the two files.
  size_t settingsSize = data[0] % 100;
  data++, size--;
  if (settingsSize > size) settingsSize = size;
  Put(SettingsPath, data, settingsSize);
  Put(RankingPath, data + settingsSize, size - settingsSize);

  LoadSettingsAndRanking();
  for (int a = 0; a < GameActionCount; ++a) GetActionState(static_cast<GameAction>(a));
  volatile float sink = SettingsMusicVolume() + SettingsEffectVolume();
  volatile int isink = SettingsWindowSize() + SettingsDifficulty();
  (void)sink, (void)isink;
  SettingsStateJson();
  RankingStateJson();
  AssignActionSlot(static_cast<GameAction>(settings.difficulty & 7), settings.windowSize);
  ScoreRecord game{};
  game.score = settings.mark;
  InsertRanking(game, settings.maxEndlessDay & 127, (settings.configFlags & 1) != 0);
  return 0;
}
