#include "global_records.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <type_traits>

#include "app/shell.h"
#include "common/math.h"
#include "effects/effect2d.h"
#include "effects/effect3d.h"
#include "enemy/enemy.h"
#include "files/options.h"
#include "files/ranking.h"
#include "files/settings.h"
#include "fs/file_system.h"
#include "game/game.h"
#include "game/hud.h"
#include "game/pad_glyphs.h"
#include "input/input.h"
#include "platform/platform.h"
#include "player/player.h"
#include "polyfx/polyfx.h"
#include "render/device.h"
#include "render/fade.h"
#include "render/font.h"
#include "render/texture.h"
#include "sound/music.h"
#include "sound/sound_effects.h"
#include "stage/camera.h"
#include "stage/stage.h"
#include "title/screens.h"
#include "title/title.h"

namespace nimbrel {
namespace {

// How one record is read into a copy and written back from it.
struct Record {
  const char* name;
  std::string (*read)();
  void (*write)(const std::string&);
};

// A plain record, kept as its bytes.
template <auto& R>
constexpr Record Bytes(const char* name) {
  static_assert(std::is_trivially_copyable_v<std::remove_reference_t<decltype(R)>>,
                "a record kept as bytes must be copyable as bytes");
  return {name, [] { return std::string(reinterpret_cast<const char*>(&R), sizeof R); },
          [](const std::string& copy) { std::memcpy(static_cast<void*>(&R), copy.data(), sizeof R); }};
}

template <typename T>
std::string AsBytes(T value) {
  return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}
template <typename T>
T FromBytes(const std::string& copy) {
  T value;
  std::memcpy(&value, copy.data(), sizeof value);
  return value;
}

#define NIMBREL_RECORD(r) Bytes<r>(#r)

// Every mutable global the game's headers declare (a test holds this table
// against them), and the generator's state behind its calls.
// SineTable is left out: it is a table, filled with the same values by every
// device creation, not a record.
const Record kRecords[] = {
    // the game scene and the shell
    NIMBREL_RECORD(gameState),
    NIMBREL_RECORD(RunFlags),
    NIMBREL_RECORD(sceneFrame),
    NIMBREL_RECORD(gameStartRandomState),
    NIMBREL_RECORD(gameRankingPlace),
    NIMBREL_RECORD(SceneCode),
    NIMBREL_RECORD(NominalFrameRate),
    NIMBREL_RECORD(FullScreen),
    NIMBREL_RECORD(ScreenshotRequest),
    NIMBREL_RECORD(continuousCapture),
    NIMBREL_RECORD(captureToggle),
    NIMBREL_RECORD(screenshotCounter),
    NIMBREL_RECORD(updateStartTimestamp),
    NIMBREL_RECORD(framePacer),
    NIMBREL_RECORD(frameStats),
    NIMBREL_RECORD(windowModeRequest),
    {"randomState", [] { return AsBytes(RandomState()); },
     [](const std::string& copy) { SetRandomState(FromBytes<uint32_t>(copy)); }},
    // the stored records and the options
    NIMBREL_RECORD(settings),
    NIMBREL_RECORD(ranking),
    NIMBREL_RECORD(options),
    NIMBREL_RECORD(wholeFileReplacedHook),
    // the title
    NIMBREL_RECORD(menuState),
    NIMBREL_RECORD(menuWidgets),
    NIMBREL_RECORD(backgroundScroll),
    NIMBREL_RECORD(optionsScreenRequested),
    NIMBREL_RECORD(titleImages),
    // the game's pieces
    NIMBREL_RECORD(hud),
    NIMBREL_RECORD(hudImages),
    NIMBREL_RECORD(pauseState),
    NIMBREL_RECORD(padGlyphImage),
    NIMBREL_RECORD(player),
    NIMBREL_RECORD(enemyPool),
    NIMBREL_RECORD(camera),
    NIMBREL_RECORD(stage),
    NIMBREL_RECORD(stageModels),
    NIMBREL_RECORD(inputState),
    NIMBREL_RECORD(effects2D),
    NIMBREL_RECORD(effects3D),
    NIMBREL_RECORD(effectMeshes),
    NIMBREL_RECORD(ringEffects),
    NIMBREL_RECORD(discEffects),
    NIMBREL_RECORD(trailEffects),
    NIMBREL_RECORD(lensEffects),
    // drawing
    NIMBREL_RECORD(renderDevice),
    NIMBREL_RECORD(screenFade),
    NIMBREL_RECORD(ScreenTexture),
    NIMBREL_RECORD(commonImage),
    NIMBREL_RECORD(effectImages),
    NIMBREL_RECORD(fontSheets),
    // sound and the backends
    NIMBREL_RECORD(sound),
    {"music.volume", [] { return AsBytes(music.volume.load()); },
     [](const std::string& copy) { music.volume.store(FromBytes<float>(copy)); }},
    {"music.enabled", [] { return AsBytes(music.enabled.load()); },
     [](const std::string& copy) { music.enabled.store(FromBytes<uint8_t>(copy)); }},
    // The streams belong to their workers and cannot be put back; a test that
    // leaves one playing is reported.
    {"music.live",
     [] {
       std::lock_guard<std::mutex> hold(music.freeLock);
       return AsBytes(music.live.size());
     },
     [](const std::string&) {}},
    NIMBREL_RECORD(platform),
    // shellWindowHandler is an object of methods only: nothing to keep.
};

#undef NIMBREL_RECORD

// Watches every test: one that leaves a record changed fails, and the record is
// put back before the next test of the same process.
class LeftoverWatch : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo&) override { start_ = std::make_unique<GlobalRecords>(); }
  // Runs while the test is still the current one, before the result printer
  // (the end of a test reaches the listeners in reverse order): a failure added
  // here is the test's own.
  void OnTestEnd(const ::testing::TestInfo&) override {
    if (!start_) return;
    std::string names;
    for (const std::string& n : start_->Changed()) names += (names.empty() ? "" : ", ") + n;
    if (!names.empty()) {
      ADD_FAILURE() << "the test left global records changed: " << names
                    << " (derive its fixture from GlobalRecordsTest to have them put back)";
    }
    start_.reset();
  }

 private:
  std::unique_ptr<GlobalRecords> start_;
};

const bool watchInstalled = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new LeftoverWatch);
  return true;
}();

}  // namespace

GlobalRecords::GlobalRecords() {
  copies_.reserve(std::size(kRecords));
  for (const Record& r : kRecords) copies_.push_back(r.read());
}

GlobalRecords::~GlobalRecords() { Restore(); }

void GlobalRecords::Restore() const {
  for (size_t i = 0; i < std::size(kRecords); ++i) kRecords[i].write(copies_[i]);
}

std::vector<std::string> GlobalRecords::Changed() const {
  std::vector<std::string> changed;
  for (size_t i = 0; i < std::size(kRecords); ++i) {
    if (kRecords[i].read() != copies_[i]) changed.emplace_back(kRecords[i].name);
  }
  return changed;
}

std::vector<std::string> GlobalRecords::Names() {
  std::vector<std::string> names;
  for (const Record& r : kRecords) names.emplace_back(r.name);
  return names;
}

}  // namespace nimbrel
