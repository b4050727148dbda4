// nimbrel-headless: the real program (start-up, shell, scenes) on a virtual clock
// that keeps every frame exactly on time, with scripted keys, saved frames and a
// state dump at the end.
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bot.h"
#include "app/headless_state.h"
#include "app/input_script.h"
#include "app/replay.h"
#include "app/shell.h"
#include "common/bmp.h"
#include "game/game.h"
#include "game/game_state_json.h"
#include "player/player.h"
#include "platform/gfx.h"
#include "platform/gl/gl_device.h"
#include "platform/null/fake_clock.h"
#include "platform/null/fake_keyboard.h"
#include "sound/null_audio.h"
#include "platform/null/null_window.h"
#include "platform/null/png_file.h"
#include "platform/null/recording_device.h"
#include "platform/platform.h"

namespace nimbrel {
namespace {

constexpr const char* kUsage =
    "usage: nimbrel-headless [--data DIR] [--frames N] [--seed N] [--input FILE]\n"
    "                        [--bot normal|endless|idle|idle-endless] [--bot-day N] [--bot-games N]\n"
    "                        [--bot-invincible] [--shot F:FILE]... [--state FILE]\n"
    "                        [--trace FILE] [--startup-ms] [--video gl|null]\n"
    "                        [--record FILE] [--replay FILE]\n";

struct Shot {
  uint32_t frame;
  std::string file;
};

struct Options {
  std::string dataDir;
  uint32_t frames = 600;
  uint32_t seed = 1;
  std::string inputFile;
  std::vector<Shot> shots;
  std::string stateFile;
  std::string traceFile;
  bool glVideo = true;
  bool videoGiven = false;
  bool framesGiven = false;
  std::string recordFile;
  std::string replayFile;
  bool reportStartUp = false;
  bool bot = false;
  BotOptions botOptions;
};

bool ParseNumber(const char* text, uint32_t* out) {
  const char* end = text + std::strlen(text);
  auto [ptr, ec] = std::from_chars(text, end, *out);
  return *text != '\0' && ec == std::errc() && ptr == end;
}

bool EndsWith(const std::string& s, const char* suffix) {
  size_t n = std::strlen(suffix);
  if (s.size() < n) return false;
  for (size_t i = 0; i < n; ++i) {
    char c = s[s.size() - n + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != suffix[i]) return false;
  }
  return true;
}

// False with a message for anything the tool cannot run with.
bool ParseOptions(int argc, char** argv, Options* o, std::string* error) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto value = [&](const char** out) {
      if (i + 1 >= argc) {
        *error = arg + " needs a value";
        return false;
      }
      *out = argv[++i];
      return true;
    };
    const char* v = nullptr;
    if (arg == "--data") {
      if (!value(&v)) return false;
      o->dataDir = v;
    } else if (arg == "--frames") {
      if (!value(&v)) return false;
      if (!ParseNumber(v, &o->frames)) return *error = "--frames: not a frame count: " + std::string(v), false;
      o->framesGiven = true;
    } else if (arg == "--seed") {
      if (!value(&v)) return false;
      if (!ParseNumber(v, &o->seed)) return *error = "--seed: not a number: " + std::string(v), false;
    } else if (arg == "--input") {
      if (!value(&v)) return false;
      o->inputFile = v;
    } else if (arg == "--shot") {
      if (!value(&v)) return false;
      std::string s = v;
      size_t colon = s.find(':');
      Shot shot;
      if (colon == std::string::npos || !ParseNumber(s.substr(0, colon).c_str(), &shot.frame) ||
          colon + 1 == s.size()) {
        return *error = "--shot: expected FRAME:FILE, got " + s, false;
      }
      shot.file = s.substr(colon + 1);
      if (!EndsWith(shot.file, ".bmp") && !EndsWith(shot.file, ".png")) {
        return *error = "--shot: the file must end in .bmp or .png: " + shot.file, false;
      }
      o->shots.push_back(shot);
    } else if (arg == "--state") {
      if (!value(&v)) return false;
      o->stateFile = v;
    } else if (arg == "--trace") {
      if (!value(&v)) return false;
      o->traceFile = v;
    } else if (arg == "--video") {
      if (!value(&v)) return false;
      std::string mode = v;
      o->videoGiven = true;
      if (mode == "gl") {
        o->glVideo = true;
      } else if (mode == "null") {
        o->glVideo = false;
      } else {
        return *error = "--video: expected gl or null, got " + mode, false;
      }
    } else if (arg == "--bot") {
      if (!value(&v)) return false;
      std::string mode = v;
      if (mode == "normal") {
        o->botOptions.mode = BotMode::Normal;
      } else if (mode == "endless") {
        o->botOptions.mode = BotMode::Endless;
      } else if (mode == "idle") {
        o->botOptions.mode = BotMode::Idle;
      } else if (mode == "idle-endless") {
        o->botOptions.mode = BotMode::IdleEndless;
      } else {
        return *error = "--bot: expected normal, endless, idle or idle-endless, got " + mode, false;
      }
      o->bot = true;
    } else if (arg == "--bot-day") {
      uint32_t day = 0;
      if (!value(&v)) return false;
      if (!ParseNumber(v, &day) || day < 1 || day > 99) return *error = "--bot-day: expected a day 1..99, got " + std::string(v), false;
      o->botOptions.startDay = static_cast<int32_t>(day);
    } else if (arg == "--bot-games") {
      uint32_t games = 0;
      if (!value(&v)) return false;
      if (!ParseNumber(v, &games) || games > 1000000) return *error = "--bot-games: not a game count: " + std::string(v), false;
      o->botOptions.games = static_cast<int32_t>(games);
    } else if (arg == "--record") {
      if (!value(&v)) return false;
      o->recordFile = v;
      if (o->recordFile.empty()) return *error = "--record: the file name is empty", false;
    } else if (arg == "--replay") {
      if (!value(&v)) return false;
      o->replayFile = v;
      if (o->replayFile.empty()) return *error = "--replay: the file name is empty", false;
    } else if (arg == "--startup-ms") {
      o->reportStartUp = true;
    } else if (arg == "--bot-invincible") {
      o->botOptions.invincible = true;
    } else if (arg == "--help" || arg == "-h") {
      return *error = "", false;
    } else {
      return *error = "unknown option " + arg, false;
    }
  }
  return true;
}

// The build's runtime folder: where this program lives.
std::string ExecutableDir() {
  std::vector<char> path(4096);
  ssize_t n = readlink("/proc/self/exe", path.data(), path.size() - 1);
  if (n <= 0) return ".";
  std::string s(path.data(), static_cast<size_t>(n));
  size_t slash = s.rfind('/');
  return slash == std::string::npos ? "." : s.substr(0, slash);
}

bool ReadText(const std::string& path, std::string* text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  *text = s.str();
  return !in.bad();
}

bool WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  return static_cast<bool>(out);
}

class HeadlessHost : public ShellHost {
 public:
  explicit HeadlessHost(const Options& o) : options_(o) {}

  bool CreateMainWindow(bool, int, int, std::string*) override {
    platform.window = &window;
    return true;
  }

  bool CreateGraphicsDevice(std::string* error) override {
    if (options_.glVideo) {
      device = CreateOffscreenGLDevice(error);
    } else {
      auto recording = std::make_unique<RecordingDevice>();
      // Long runs would log every draw; only the state is wanted.
      recording->SetLogging(false);
      device = std::move(recording);
    }
    platform.device = device.get();
    return device != nullptr;
  }

  uint32_t RandomSeed() override { return options_.seed; }

  NullWindow window;
  std::unique_ptr<gfx::Device> device;

 private:
  const Options& options_;
};

// Sets the scripted keys of one logic frame and queues the key-down events a
// window would send for keys that went down: Escape, and Print Screen as the hot
// key of the modifier held with it.
void ApplyKeys(const std::vector<ScriptedKey>& script, const Bot* bot, uint32_t frame, FakeKeyboard& keyboard,
               NullWindow& window) {
  static const int kScriptKeys[] = {KeyUp, KeyDown, KeyLeft, KeyRight, 'Z', 'X', 'C', 'V', 'A', 'S', 'D', 'F',
                                    'Q', 'W', 'E', 'R', '1', '2', '3', '4', KeyEscape, KeyTab, KeyReturn,
                                    KeyLControl, KeyLShift, KeyLMenu, KeySnapshot};
  bool printPressed = false;
  for (int vk : kScriptKeys) {
    bool down = ScriptKeyDown(script, vk, frame) || (bot && bot->KeyDown(vk));
    bool pressed = down && !keyboard.down[vk];
    keyboard.Set(vk, down);
    if (pressed && vk == KeyEscape) window.Queue(NullWindow::EventType::KeyDown, KeyEscape);
    if (pressed && vk == KeySnapshot) printPressed = true;
  }
  if (printPressed) {
    bool alt = keyboard.KeyDown(KeyMenu), shift = keyboard.KeyDown(KeyShift);
    if (!alt && !shift) window.Queue(NullWindow::EventType::HotKey, kHotKeyPrint);
    if (alt && !shift) window.Queue(NullWindow::EventType::HotKey, kHotKeyAltPrint);
    if (shift && !alt) window.Queue(NullWindow::EventType::HotKey, kHotKeyShiftPrint);
  }
}

bool SaveShot(const std::string& file) {
  if (!platform.device) return false;
  std::vector<uint8_t> rgba;
  platform.device->ReadBackBuffer(rgba);
  if (rgba.size() != size_t{gfx::kBackBufferWidth} * gfx::kBackBufferHeight * 4) return false;
  if (EndsWith(file, ".png")) return WritePng(file, gfx::kBackBufferWidth, gfx::kBackBufferHeight, rgba.data());
  return WriteBmp(file, gfx::kBackBufferWidth, gfx::kBackBufferHeight, rgba.data());
}

// One line for every frame on which the scene, the phase, the day or the pause
// changed: "FRAME SCENE PHASE day=D score=S life=L paused=P invincible=I".
void TraceFrame(uint32_t frame, std::string* trace) {
  static std::string last;
  bool game = SceneCode == SceneGame;
  char line[160];
  std::snprintf(line, sizeof line, "%s %s day=%d", SceneName(SceneCode).c_str(),
                game ? GamePhaseName(gameState.phase).c_str() : "-", game ? gameState.day : -1);
  std::string key = line;
  key += game && (gameState.flags & Paused) ? " paused=1" : " paused=0";
  key += game && (player.flags & Invincible) ? " invincible=1" : " invincible=0";
  if (key == last) return;
  last = key;
  std::snprintf(line, sizeof line, "%u ", frame);
  *trace += line + key.substr(0, key.find(" paused"));
  std::snprintf(line, sizeof line, " score=%d life=%d", game ? gameState.gameRecord.score : 0,
                game ? gameState.flowerLife : 0);
  *trace += line + key.substr(key.find(" paused")) + "\n";
}

int Run(int argc, char** argv) {
  const auto processStart = std::chrono::steady_clock::now();
  Options options;
  std::string error;
  if (!ParseOptions(argc, argv, &options, &error)) {
    if (!error.empty()) std::fprintf(stderr, "nimbrel-headless: %s\n", error.c_str());
    std::fputs(kUsage, stderr);
    return 2;
  }
  std::vector<ScriptedKey> script;
  if (!options.inputFile.empty()) {
    std::string text;
    if (!ReadText(options.inputFile, &text)) {
      std::fprintf(stderr, "nimbrel-headless: cannot read %s\n", options.inputFile.c_str());
      return 2;
    }
    if (!ParseInputScript(text, &script, &error)) {
      std::fprintf(stderr, "nimbrel-headless: %s: %s\n", options.inputFile.c_str(), error.c_str());
      return 2;
    }
  }
  // Output paths are taken from where the tool was started, before moving to the data folder.
  char cwd[4096];
  std::string startDir = getcwd(cwd, sizeof cwd) ? cwd : ".";
  auto fromStart = [&](const std::string& p) { return p.empty() || p[0] == '/' ? p : startDir + "/" + p; };
  for (Shot& s : options.shots) s.file = fromStart(s.file);
  options.stateFile = fromStart(options.stateFile);
  options.traceFile = fromStart(options.traceFile);
  options.recordFile = fromStart(options.recordFile);
  Replay replay;
  if (!options.replayFile.empty()) {
    if (!LoadReplayFile(fromStart(options.replayFile), &replay, &error)) {
      std::fprintf(stderr, "nimbrel-headless: %s\n", error.c_str());
      return 2;
    }
    // A check runs as fast as it can: no drawing unless asked for, and to its end.
    if (!options.videoGiven) options.glVideo = false;
    if (!options.framesGiven) options.frames = UINT32_MAX;
  }
  std::string dataDir = options.dataDir.empty() ? ExecutableDir() : options.dataDir;
  if (chdir(dataDir.c_str()) != 0) {
    std::fprintf(stderr, "nimbrel-headless: cannot enter the data folder %s: %s\n", dataDir.c_str(),
                 std::strerror(errno));
    return 2;
  }

  FakeClock clock;
  FakeKeyboard keyboard;
  NullAudio audio;
  HeadlessHost host(options);
  platform.clock = &clock;
  platform.keyboard = &keyboard;
  platform.audio = &audio;
  // Keys of frame 0 are already down at start (Ctrl there inverts full screen);
  // they go down again, with their events, when frame 0 begins.
  NullWindow startWindow;
  ApplyKeys(script, nullptr, 0, keyboard, startWindow);
  if (!ShellStartUp(host)) {
    platform = Platform{};
    return 1;
  }
  keyboard.ReleaseAll();
  // A window that is shown gets activated first.
  host.window.Queue(NullWindow::EventType::Activate);
  if (!options.recordFile.empty()) SetReplayRecording(true, options.recordFile);
  if (!options.replayFile.empty()) StartReplayPlayback(replay);

  auto wallStart = std::chrono::steady_clock::now();
  uint32_t frames = 0;
  bool quitByItself = false;
  int exitCode = 0;
  int shotsFailed = 0;
  std::string trace;
  std::unique_ptr<Bot> bot;
  if (options.bot) {
    options.botOptions.seed = options.seed;
    bot = std::make_unique<Bot>(options.botOptions);
  }
  while (frames < options.frames && !quitByItself && !ReplayPlaybackOver()) {
    if (bot) bot->Think();
    ApplyKeys(script, bot.get(), frames, keyboard, host.window);
    for (;;) {
      // The sound runs on the same virtual time as the frames.
      uint32_t due = NextFrameDueTime();
      if (due != clock.now) audio.Advance(due - clock.now);
      clock.Set(due);
      LoopPass pass = MainLoopPass(&exitCode);
      if (pass == LoopPass::Quit) {
        quitByItself = true;
        break;
      }
      if (pass == LoopPass::Frame) break;
    }
    if (quitByItself) break;
    for (const Shot& s : options.shots) {
      if (s.frame == frames && !SaveShot(s.file)) {
        std::fprintf(stderr, "nimbrel-headless: cannot save frame %u to %s\n", frames, s.file.c_str());
        ++shotsFailed;
      }
    }
    if (!options.traceFile.empty()) TraceFrame(frames, &trace);
    if (frames == 0 && options.reportStartUp) {
      // From the process's start to the end of the first frame's draw and present.
      double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - processStart).count();
      std::fprintf(stderr, "startup_ms=%.1f\n", ms);
    }
    ++frames;
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();

  // The state as the last frame left it, before the window closes.
  std::string scene = SceneName(SceneCode);
  std::string phase = SceneCode == SceneGame ? GamePhaseName(gameState.phase) : "-";
  std::string digest = DigestHex(StateDigest());
  std::string state = StateJson(frames);

  if (!quitByItself) {
    // End the run the way closing the window does: the files are saved.
    host.window.Close();
    while (MainLoopPass(&exitCode) != LoopPass::Quit) {
      clock.Set(NextFrameDueTime());
    }
  }
  ShellShutDown();
  platform = Platform{};

  int status = 0;
  if (!options.traceFile.empty() && !WriteText(options.traceFile, trace)) {
    std::fprintf(stderr, "nimbrel-headless: cannot write %s\n", options.traceFile.c_str());
    status = 1;
  }
  if (!options.stateFile.empty() && !WriteText(options.stateFile, state + "\n")) {
    std::fprintf(stderr, "nimbrel-headless: cannot write %s\n", options.stateFile.c_str());
    status = 1;
  }
  for (const Shot& s : options.shots) {
    if (s.frame >= frames) {
      std::fprintf(stderr, "nimbrel-headless: frame %u of %s was never reached (the run ended after %u frames)\n",
                   s.frame, s.file.c_str(), frames);
      status = 1;
    }
  }
  if (shotsFailed) status = 1;
  if (!options.replayFile.empty()) {
    const ReplayVerdict& v = ReplayResult();
    if (!v.finished) {
      std::fprintf(stderr, "nimbrel-headless: the replay did not reach its end within %u frames\n", frames);
      status = 1;
    } else if (!v.matched) {
      status = 1;
    }
  }
  double fps = seconds > 0 ? frames / seconds : 0.0;
  std::printf("frames=%u scene=%s phase=%s digest=%s fps=%.1f\n", frames, scene.c_str(), phase.c_str(),
              digest.c_str(), fps);
  return status;
}

}  // namespace
}  // namespace nimbrel

int main(int argc, char** argv) { return nimbrel::Run(argc, argv); }
