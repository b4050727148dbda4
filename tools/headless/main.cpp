// nimbrel-headless: the real program (start-up, shell, scenes) on a virtual clock
// that keeps every frame exactly on time, with scripted keys, saved frames and a
// state dump at the end.
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bot.h"
#include "shot_window_device.h"
#include "app/command_line.h"
#include "app/display_args.h"
#include "app/input_script.h"
#include "app/replay.h"
#include "app/shell.h"
#include "common/bmp.h"
#include "files/options.h"
#include "fs/data_folders.h"
#include "game/game.h"
#include "player/player.h"
#include "platform/gfx.h"
#include "platform/gl/gl_device.h"
#include "platform/null/fake_clock.h"
#include "platform/null/fake_controller.h"
#include "platform/null/fake_keyboard.h"
#include "sound/audio_mixer.h"
#include "sound/null_audio.h"
#include "platform/null/null_window.h"
#include "platform/null/png_file.h"
#include "platform/null/recording_device.h"
#include "platform/platform.h"
#include "polyfx/polyfx.h"
#include "report/digest.h"
#include "report/json_writer.h"
#include "report/state_json.h"
#include "effects/effect3d.h"
#include "render/repeat_skip.h"
#include "platform/sdl/sdl_audio.h"

namespace nimbrel {
namespace {

// A picture to save once the logic frame of that number has run. Frames count from 0, so a run of
// N frames reaches shots 0 to N - 1.
struct Shot {
  uint32_t frame;
  std::string file;
};

// What the command line asked for. The option rows write here through pointers held by their
// handlers, so the object has to outlive the parsing. Run then resolves the output paths and fills
// in the defaults of a replay check before the host gets to see it.
struct Options {
  uint32_t frames = 600;
  uint32_t seed = 1;
  std::string inputFile;
  std::vector<Shot> shots;
  std::string stateFile;
  std::string traceFile;
  std::string frameTimesFile;
  enum class Video { Gl, Gles, Null } video = Video::Gl;
  int windowWidth = 0, windowHeight = 0;  // --window: the offscreen present target (0: none)
  GLPresentPath present = GLPresentPath::Auto;  // --present
  int32_t drawBeforeShots = -1;  // -1: every frame is drawn
  // A count of 0 means the window is not minimised at all, whatever the first frame says.
  uint32_t minimiseFrom = 0, minimiseFrames = 0;
  bool drawEveryFrame = false;
  bool audioLockstep = false;
  // These two remember that the option was given, so that a replay check changes only a default
  // and not an explicit choice.
  bool videoGiven = false;
  bool framesGiven = false;
  std::string recordFile;
  std::string replayFile;
  bool reportStartUp = false;
  bool sdlAudio = false;  // mix through SDL's output at the pace of the wall clock
  bool bot = false;
  BotOptions botOptions;
  // The scripted pad and the player's options for this run.
  bool padLayoutGiven = false;
  PadLayout padLayout = PadLayout::Generic;
  // Holds only the overrides from the command line; the host lays them over the game's options in
  // AdjustOptions.
  OptionOverrides overrides;
  // The interface language: Japanese unless asked, so every test and digest
  // stays as it was; none means as the game chooses it (the options file, or on
  // a first start the environment).
  std::optional<Language> language = Language::Japanese;
};

// Accepts the text only if all of it is one unsigned decimal number. from_chars skips no blanks
// and takes no sign here, so "+5", "-1" and " 5" fail, and 4294967296 is out of range. "5x" fails
// too, but *out has already become 5 by then.
bool ParseNumber(const char* text, uint32_t* out) {
  const char* end = text + std::strlen(text);
  auto [ptr, ec] = std::from_chars(text, end, *out);
  return *text != '\0' && ec == std::errc() && ptr == end;
}

// Lowers only the letters of s, so the suffix has to be passed in lower case: "A.PNG" ends with
// ".png", but nothing ends with ".PNG".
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

// The tool's rows of the command line, after the shared ones; each refuses with
// a message what the tool cannot run with.
void AddHeadlessOptions(CommandLineTable& table, Options* o) {
  // Makes a handler that parses into one field. The name and the pointer are captured by value, so
  // the handler outlives this lambda and needs only the field to live on.
  auto number = [](const char* name, uint32_t* out) {
    return [name, out](const std::string& v, std::string* error) {
      // The comma expression stores the message and then yields false, so one statement both
      // explains and refuses. The handlers below use the same form.
      if (!ParseNumber(v.c_str(), out)) return *error = std::string(name) + ": not a number: " + v, false;
      return true;
    };
  };
  auto text = [](std::string* out) {
    return [out](const std::string& v, std::string*) {
      *out = v;
      return true;
    };
  };
  table.push_back({"--frames", "N", "logic frames to run (default 600; a replay check: to its end)",
                   [o, set = number("--frames", &o->frames)](const std::string& v, std::string* error) {
                     // Notes that a length was given only if it parsed, and returns that same
                     // value as the handler's result.
                     return (o->framesGiven = set(v, error));
                   }});
  table.push_back({"--seed", "N", "the random seed (default 1)", number("--seed", &o->seed)});
  table.push_back({"--input", "FILE", "scripted keys: lines FRAME KEY COUNT", text(&o->inputFile)});
  table.push_back({"--shot", "F:FILE", "save the picture after frame F (.bmp or .png)",
                   [o](const std::string& s, std::string* error) {
                     size_t colon = s.find(':');
                     Shot shot;
                     // The split is at the first colon, so the file name may hold others:
                     // "120:a:b.png" is frame 120 and file "a:b.png". An empty name after the
                     // colon is refused here.
                     if (colon == std::string::npos || !ParseNumber(s.substr(0, colon).c_str(), &shot.frame) ||
                         colon + 1 == s.size()) {
                       return *error = "--shot: expected FRAME:FILE, got " + s, false;
                     }
                     shot.file = s.substr(colon + 1);
                     if (!EndsWith(shot.file, ".bmp") && !EndsWith(shot.file, ".png")) {
                       return *error = "--shot: the file must end in .bmp or .png: " + shot.file, false;
                     }
                     // Appends, so the handler can collect several pictures for one run, and only
                     // after the ending was checked: SaveShot takes whatever is not .png for a
                     // BMP.
                     o->shots.push_back(shot);
                     return true;
                   }});
  table.push_back({"--state", "FILE", "write the state as JSON at the end", text(&o->stateFile)});
  table.push_back({"--trace", "FILE", "one line per frame on which the scene or phase changed", text(&o->traceFile)});
  table.push_back({"--startup-ms", "", "print the start-up time on stderr", [o](const std::string&, std::string*) {
                     o->reportStartUp = true;
                     return true;
                   }});
  table.push_back({"--video", "gl|gles|null", "offscreen OpenGL 3.3 core (default), OpenGL ES 3.0, or no drawing",
                   [o](const std::string& mode, std::string* error) {
                     if (mode == "gl") {
                       o->video = Options::Video::Gl;
                     } else if (mode == "gles") {
                       o->video = Options::Video::Gles;
                     } else if (mode == "null") {
                       o->video = Options::Video::Null;
                     } else {
                       return *error = "--video: expected gl, gles or null, got " + mode, false;
                     }
                     o->videoGiven = true;
                     return true;
                   }});
  table.push_back({"--window", "WxH", "present into an offscreen target of that size; shots save what it shows",
                   [o](const std::string& size, std::string* error) {
                     const size_t x = size.find('x');
                     uint32_t w = 0, h = 0;
                     // The position of 'x' is tested first, as the two substr calls rely on it.
                     // The limits are tested on the unsigned values, so the casts to int below
                     // cannot change them.
                     if (x == std::string::npos || !ParseNumber(size.substr(0, x).c_str(), &w) ||
                         !ParseNumber(size.substr(x + 1).c_str(), &h) || w < 1 || h < 1 || w > 8192 || h > 8192)
                       return *error = "--window: expected WIDTHxHEIGHT (1..8192 each), got " + size, false;
                     o->windowWidth = static_cast<int>(w);
                     o->windowHeight = static_cast<int>(h);
                     return true;
                   }});
  table.push_back({"--present", "auto|gl|cpu", "how the picture reaches the --window target: OpenGL or the CPU",
                   [o](const std::string& v, std::string* error) {
                     if (!ParsePresentPath(v, &o->present))
                       return *error = "--present: expected auto, gl or cpu, got " + v, false;
                     return true;
                   }});
  table.push_back({"--draw-before-shots", "N", "draw only the N frames before each saved picture",
                   [o](const std::string& v, std::string* error) {
                     uint32_t n = 0;
                     // The upper limit keeps the value well inside int32_t, where a negative
                     // number would mean that every frame is drawn.
                     if (!ParseNumber(v.c_str(), &n) || n > 100000)
                       return *error = "--draw-before-shots: not a frame count: " + v, false;
                     o->drawBeforeShots = static_cast<int32_t>(n);
                     return true;
                   }});
  // Unlike text, this refuses an empty name, since an empty recordFile or replayFile later means
  // that the option was not given.
  auto file = [](const char* name, std::string* out) {
    return [name, out](const std::string& v, std::string* error) {
      if (v.empty()) return *error = std::string(name) + ": the file name is empty", false;
      *out = v;
      return true;
    };
  };
  table.push_back({"--record", "FILE", "save the run as a replay", file("--record", &o->recordFile)});
  table.push_back({"--replay", "FILE", "play a replay back and check it", file("--replay", &o->replayFile)});
  table.push_back({"--sdl-audio", "", "mix through SDL's audio output, paced to the wall clock",
                   [o](const std::string&, std::string*) {
                     o->sdlAudio = true;
                     return true;
                   }});
  table.push_back({"--bot", "normal|endless|idle|idle-endless", "a built-in player",
                   [o](const std::string& mode, std::string* error) {
                     static const std::pair<const char*, BotMode> kModes[] = {
                         {"normal", BotMode::Normal}, {"endless", BotMode::Endless},
                         {"idle", BotMode::Idle}, {"idle-endless", BotMode::IdleEndless}};
                     for (const auto& [name, value] : kModes) {
                       if (mode == name) {
                         // The mode and the flag are set together on a match, so a misspelt name
                         // leaves the bot off and falls through to the message.
                         o->botOptions.mode = value;
                         o->bot = true;
                         return true;
                       }
                     }
                     return *error = "--bot: expected normal, endless, idle or idle-endless, got " + mode, false;
                   }});
  table.push_back({"--bot-day", "N", "the start day an endless bot picks (1..99)",
                   [o](const std::string& v, std::string* error) {
                     uint32_t day = 0;
                     // The day is 1-based, as BotOptions expects it, so 0 is refused along with
                     // anything past 99.
                     if (!ParseNumber(v.c_str(), &day) || day < 1 || day > 99) {
                       return *error = "--bot-day: expected a day 1..99, got " + v, false;
                     }
                     o->botOptions.startDay = static_cast<int32_t>(day);
                     return true;
                   }});
  table.push_back({"--bot-games", "N", "games the bot plays before it quits (0: on for ever)",
                   [o](const std::string& v, std::string* error) {
                     uint32_t games = 0;
                     // 0 passes on purpose, as the bot takes it for no limit. The upper bound
                     // keeps the cast to int32_t exact.
                     if (!ParseNumber(v.c_str(), &games) || games > 1000000) {
                       return *error = "--bot-games: not a game count: " + v, false;
                     }
                     o->botOptions.games = static_cast<int32_t>(games);
                     return true;
                   }});
  table.push_back({"--bot-invincible", "", "switch invincible mode on once it is unlocked",
                   [o](const std::string&, std::string*) {
                     o->botOptions.invincible = true;
                     return true;
                   }});
  table.push_back({"--pad-layout", "generic|xbox|playstation|nintendo", "attach a pad with that layout",
                   [o](const std::string& v, std::string* error) {
                     static const std::pair<const char*, PadLayout> kLayouts[] = {
                         {"generic", PadLayout::Generic}, {"xbox", PadLayout::Xbox},
                         {"playstation", PadLayout::PlayStation}, {"nintendo", PadLayout::Nintendo}};
                     for (const auto& [name, layout] : kLayouts) {
                       if (v == name) {
                         o->padLayout = layout;
                         o->padLayoutGiven = true;
                         return true;
                       }
                     }
                     return *error = "--pad-layout: expected generic, xbox, playstation or nintendo, got " + v, false;
                   }});
  AddDisplayOptions(table, &o->overrides);
  table.push_back({"--frame-times", "FILE", "one line per drawn frame: what it showed and cost",
                   text(&o->frameTimesFile)});
  table.push_back({"--minimise", "F:N", "the window is minimised for N frames from frame F",
                   [o](const std::string& s, std::string* error) {
                     size_t colon = s.find(':');
                     // "300:60" hides the window during frames 300 to 359.
                     if (colon == std::string::npos || !ParseNumber(s.substr(0, colon).c_str(), &o->minimiseFrom) ||
                         !ParseNumber(s.substr(colon + 1).c_str(), &o->minimiseFrames)) {
                       return *error = "--minimise: expected FRAME:COUNT, got " + s, false;
                     }
                     return true;
                   }});
  table.push_back({"--draw-every-frame", "", "draw frames that repeat the last picture too",
                   [o](const std::string&, std::string*) {
                     o->drawEveryFrame = true;
                     return true;
                   }});
  table.push_back({"--audio-lockstep", "", "let the music workers settle at every 10 ms of virtual time",
                   [o](const std::string&, std::string*) {
                     o->audioLockstep = true;
                     return true;
                   }});
}

// --lang ja|en|auto.
void AddLanguageOption(CommandLineTable& table, Options* o) {
  table.push_back({"--lang", "ja|en|auto", "the interface language (default ja; auto: as the game chooses)",
                   [o](const std::string& v, std::string* error) {
                     Language language;
                     if (v == "auto") {
                       // An empty optional is the sign for Run to load the saved options and let
                       // the game choose.
                       o->language.reset();
                     } else if (ParseLanguage(v, language)) {
                       o->language = language;
                     } else {
                       return *error = "--lang: expected ja, en or auto, got " + v, false;
                     }
                     return true;
                   }});
}

// A key script: a regular file of at most 64 MB (a folder or a device such as
// /dev/zero is no script); false with the reason.
bool ReadScript(const std::string& path, std::string* text, std::string* why) {
  // 64 << 20 is 67108864 bytes; a file of exactly that size still passes.
  constexpr uintmax_t kMaxScriptBytes = 64u << 20;
  // The error_code overloads report failure here instead of throwing, so every problem comes back
  // as a reason in *why.
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  if (ec || !std::filesystem::exists(status)) return *why = "no such file", false;
  if (!std::filesystem::is_regular_file(status)) return *why = "not a regular file", false;
  // On failure file_size returns the largest uintmax_t, which is over the limit as well, so a size
  // that cannot be read is refused with the same words.
  if (std::filesystem::file_size(path, ec) > kMaxScriptBytes || ec) {
    return *why = "larger than a key script may be (64 MB)", false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) return *why = "cannot be opened", false;
  std::ostringstream s;
  // For an empty file nothing is inserted, which sets failbit on s, but s.str() still gives an
  // empty string and the script is simply empty.
  s << in.rdbuf();
  *text = s.str();
  if (in.bad()) return *why = "cannot be read", false;
  return true;
}

// Replaces the file with the text. The stream is closed before it is tested, so that an error in
// the last flush, such as a full disk, counts as well. A file that cannot be opened ends in the
// same false, because the stream stays in its failed state.
bool WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  return static_cast<bool>(out);
}

// Supplies the shell with its window, device, seed and option overrides. The host owns the window
// and the device while platform only points at them, so it has to live until ShellShutDown is done
// and platform has been cleared.
class HeadlessHost : public ShellHost {
 public:
  explicit HeadlessHost(const Options& o) : options_(o) {}

  // Nothing is created and nothing can fail: the window is a member of the host, and the arguments
  // are ignored.
  bool CreateMainWindow(bool, int, int, std::string*) override {
    platform.window = &window;
    return true;
  }

  // Builds a chain from the inside out: the device that draws or records, then the repeat skipper,
  // then the wrapper for --draw-before-shots. Each wrapper takes ownership of the device within,
  // so device owns them all. The plain pointers gl, frames and shotWindow reach into the chain and
  // are valid as long as device is; the last two stay null when their wrapper is not built.
  bool CreateGraphicsDevice(std::string* error) override {
    std::unique_ptr<gfx::Device> real;
    if (options_.video != Options::Video::Null) {
      real = CreateOffscreenGLDevice(error, options_.video == Options::Video::Gl ? GLApi::Desktop : GLApi::ES,
                                     options_.windowWidth, options_.windowHeight, options_.present);
    } else {
      auto recording = std::make_unique<RecordingDevice>();
      // Long runs would log every draw; only the state is wanted.
      recording->SetLogging(false);
      real = std::move(recording);
    }
    // Only the OpenGL branch can come back empty, and it was given error to explain why.
    if (!real) return false;
    // Has to be taken before real is moved into a wrapper, which leaves real null.
    gl = real.get();
    // As in the game, frames that repeat the last picture are left out; a
    // drawless run keeps its speed unless frame times are asked for.
    if (options_.video != Options::Video::Null || !options_.frameTimesFile.empty()) {
      auto skipping = std::make_unique<RepeatSkipDevice>(std::move(real));
      skipping->SetSkipping(!options_.drawEveryFrame);
      frames = skipping.get();
      device = std::move(skipping);
    } else {
      device = std::move(real);
    }
    // 0 is a real request: only the frames of the shots themselves are then drawn. The default of
    // -1 adds no wrapper.
    if (options_.drawBeforeShots >= 0) {
      auto wrapper = std::make_unique<ShotWindowDevice>(std::move(device));
      shotWindow = wrapper.get();
      device = std::move(wrapper);
    }
    platform.device = device.get();
    return true;
  }

  // The seed comes from --seed and not from a changing source, so runs can be repeated. Run hands
  // the same number to the bot.
  uint32_t RandomSeed() override { return options_.seed; }
  // The qualified name is needed: plain Options would mean this tool's own struct in the unnamed
  // namespace, not the game's options.
  void AdjustOptions(nimbrel::Options& o) override { ApplyOverrides(options_.overrides, o); }

  NullWindow window;
  std::unique_ptr<gfx::Device> device;
  gfx::Device* gl = nullptr;  // the device that draws, under the wrappers
  RepeatSkipDevice* frames = nullptr;  // the device's frame reports, when it keeps them
  ShotWindowDevice* shotWindow = nullptr;  // with --draw-before-shots

 private:
  // A reference and not a copy, so the options have to outlive the host.
  const Options& options_;
};

// Sets the scripted keys of one logic frame and queues the key-down events a
// window would send for keys that went down: Escape, and Print Screen as the hot
// key of the modifier held with it.
void ApplyKeys(const std::vector<ScriptedKey>& script, const Bot* bot, uint32_t frame, FakeKeyboard& keyboard,
               NullWindow& window, FakeController* pad) {
  // Only keys in this list are passed on, whether the script or the bot holds them. A key missing
  // here never goes down.
  static const int kScriptKeys[] = {KeyUp, KeyDown, KeyLeft, KeyRight, 'Z', 'X', 'C', 'V', 'A', 'S', 'D', 'F',
                                    'Q', 'W', 'E', 'R', '1', '2', '3', '4', KeyEscape, KeyTab, KeyReturn,
                                    KeyLControl, KeyLShift, KeyLMenu, KeySnapshot};
  bool printPressed = false;
  for (int vk : kScriptKeys) {
    bool down = ScriptKeyDown(script, vk, frame) || (bot && bot->KeyDown(vk));
    // Has to be worked out before Set overwrites the old state. Escape held in frames 10 to 12
    // then queues one event, in frame 10, and not three.
    bool pressed = down && !keyboard.down[vk];
    keyboard.Set(vk, down);
    if (pressed && vk == KeyEscape) window.Queue(NullWindow::EventType::KeyDown, KeyEscape);
    // The hot key waits until the whole list has been applied, so that the modifiers tested
    // further down are those of this frame, wherever they stand in the list.
    if (pressed && vk == KeySnapshot) printPressed = true;
  }
  if (pad != nullptr) {
    // The state is rebuilt for each frame, so an axis the script has let go does not keep its last
    // value.
    pad->state = ControllerState{};
    for (int b = 0; b < 16; ++b) pad->state.buttons[b] = ScriptKeyDown(script, kScriptPadButton + b, frame);
    if (ScriptKeyDown(script, kScriptPadLeft, frame)) pad->state.x = -1000;
    // When a script holds opposite directions the later write wins: right over left, and down over
    // up.
    if (ScriptKeyDown(script, kScriptPadRight, frame)) pad->state.x = 1000;
    if (ScriptKeyDown(script, kScriptPadUp, frame)) pad->state.y = -1000;
    if (ScriptKeyDown(script, kScriptPadDown, frame)) pad->state.y = 1000;
  }
  // The focus goes and comes back with the events a window sends.
  const bool focus = !ScriptKeyDown(script, kScriptNoFocus, frame);
  // Compared with the stored focus, so a long stretch without focus queues one Deactivate at its
  // start and one Activate at its end.
  if (focus != keyboard.focus) {
    keyboard.focus = focus;
    window.Queue(focus ? NullWindow::EventType::Activate : NullWindow::EventType::Deactivate);
  }
  if (printPressed) {
    bool alt = keyboard.KeyDown(KeyMenu), shift = keyboard.KeyDown(KeyShift);
    // Each hot key asks for its exact combination. With Alt and Shift both held none of the three
    // conditions is met and no event is queued.
    if (!alt && !shift) window.Queue(NullWindow::EventType::HotKey, kHotKeyPrint);
    if (alt && !shift) window.Queue(NullWindow::EventType::HotKey, kHotKeyAltPrint);
    if (shift && !alt) window.Queue(NullWindow::EventType::HotKey, kHotKeyShiftPrint);
  }
}

// Writes the current picture as PNG or BMP, by the ending of the name. inner is the device beneath
// the wrappers, because the present target belongs to it. Returns false, with nothing written,
// when there is no device or the picture read back is empty or of the wrong size.
bool SaveShot(const std::string& file, gfx::Device* inner) {
  if (!platform.device) return false;
  std::vector<uint8_t> rgba;
  int w = 0, h = 0;
  // With a present target, the picture as the window would show it.
  if (inner && ReadPresentTarget(*inner, rgba, w, h)) {
    if (EndsWith(file, ".png")) return WritePng(file, w, h, rgba.data());
    return WriteBmp(file, w, h, rgba.data());
  }
  // Otherwise the picture at the size it is drawn (640x480 times the internal scale).
  platform.device->ReadPicture(rgba, w, h);
  // Four bytes per pixel, so 640x480 has to give 1228800 bytes. The cast comes first to have the
  // whole product computed in size_t.
  if (w <= 0 || h <= 0 || rgba.size() != static_cast<size_t>(w) * h * 4) return false;
  if (EndsWith(file, ".png")) return WritePng(file, w, h, rgba.data());
  return WriteBmp(file, w, h, rgba.data());
}

// One line for every frame on which the scene, the phase, the day or the pause
// changed: "FRAME SCENE PHASE day=D score=S life=L paused=P invincible=I".
void TraceFrame(uint32_t frame, std::string* trace) {
  // The key of the last line written, kept between calls. It starts empty and no key is empty, so
  // the first call writes a line.
  static std::string last;
  bool game = SceneCode == SceneGame;
  char line[160];
  // Outside a game the phase is "-" and the day -1, so what gameState still holds from an earlier
  // game cannot look like a change.
  std::snprintf(line, sizeof line, "%s %s day=%d", SceneName(SceneCode).c_str(),
                game ? GamePhaseName(gameState.phase).c_str() : "-", game ? gameState.day : -1);
  std::string key = line;
  key += game && (gameState.flags & GameFlagPaused) ? " paused=1" : " paused=0";
  key += game && (player.flags & PlayerInvincible) ? " invincible=1" : " invincible=0";
  // Score and life are not part of the key: a change in them alone writes no line, and they are
  // printed only along with some other change.
  if (key == last) return;
  last = key;
  // The buffer can be used again, since key holds its own copy of the earlier text. The finished
  // line is the key cut at " paused", with the frame number in front and the score and life set
  // into the gap.
  std::snprintf(line, sizeof line, "%u ", frame);
  *trace += line + key.substr(0, key.find(" paused"));
  std::snprintf(line, sizeof line, " score=%d life=%d", game ? gameState.gameRecord.score : 0,
                game ? gameState.flowerLife : 0);
  *trace += line + key.substr(key.find(" paused")) + "\n";
}

// One line per drawn frame: what it showed and what its drawing and present cost.
// The process's resident memory in MB (0 where /proc is not there).
double ResidentMb() {
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return 0;
  unsigned long size = 0, resident = 0;
  // The first two numbers of statm are the total and the resident size, counted in pages. 25600
  // resident pages of 4096 bytes come out as 100.0 MB.
  const bool ok = std::fscanf(f, "%lu %lu", &size, &resident) == 2;
  std::fclose(f);
  return ok ? static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

// Appends seventeen fields, which have to keep the order of the "#" heading that Run starts the
// text with. Outside a game the columns about the game read "-" or 0. The day is printed one
// higher than the stored value, whereas TraceFrame prints it as stored.
void FrameTimeLine(uint32_t frame, const FrameReport& r, std::string* out) {
  const bool game = SceneCode == SceneGame;
  int effects = 0, lenses = 0;
  // Adds the result of the comparison, 1 or 0, and so counts the slots that have a script.
  for (const Effect3D& e : effects3D) effects += e.script >= 0;
  for (const LensEffect& l : lensEffects) lenses += l.state != PolyFree;
  char line[320];
  std::snprintf(line, sizeof line,
                "%u %s %s %d %d %d %d %d %d %.3f %.3f %.3f %.3f %u %u %d %.1f\n", frame, SceneName(SceneCode).c_str(),
                game ? GamePhaseName(gameState.phase).c_str() : "-", game ? gameState.day + 1 : 0,
                game ? effects : 0, game ? lenses : 0, game ? gameState.chainCount : 0,
                game && player.move == 8 ? 1 : 0, game && (gameState.flags & GameFlagNight) ? 1 : 0, r.drawCpuMs,
                r.drawWallMs, r.presentCpuMs, r.presentWallMs, r.counters.drawCalls, r.counters.stateChanges,
                r.skipped ? 1 : 0, ResidentMb());
  *out += line;
}

// Works in a fixed order: command line, script and replay, the move to the data folder, the fake
// platform, start-up, the frame loop, closing, and last the output files. Returns 2 when the
// script, the replay or the data folder cannot be used, and 1 when start-up, an output or the
// replay check fails. A status from HandleCommandLine is passed straight on.
int Run(int argc, char** argv) {
  // Taken before anything else, so that the time of --startup-ms includes reading the options.
  const auto processStart = std::chrono::steady_clock::now();
  Options options;
  CommandLineTable table;
  CommonCommandLine common;
  AddCommonOptions(table, common);
  AddHeadlessOptions(table, &options);
  AddLanguageOption(table, &options);
  // A status of 0 or more ends the program with it; a negative one means carry on.
  if (int status = HandleCommandLine("nimbrel-headless", argc, argv, table, common); status >= 0) return status;
  std::string error;
  std::vector<ScriptedKey> script;
  // Read before the move to the data folder, so a relative script path counts from where the tool
  // was started, just as the output paths do.
  if (!options.inputFile.empty()) {
    std::string text, why;
    if (!ReadScript(options.inputFile, &text, &why)) {
      std::fprintf(stderr, "nimbrel-headless: cannot read %s: %s\n", options.inputFile.c_str(), why.c_str());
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
  // Empty paths stay empty, because that later means the option was not given, and absolute ones
  // are kept. Started in /tmp, "a.json" becomes "/tmp/a.json".
  auto fromStart = [&](const std::string& p) { return p.empty() || p[0] == '/' ? p : startDir + "/" + p; };
  for (Shot& s : options.shots) s.file = fromStart(s.file);
  options.stateFile = fromStart(options.stateFile);
  options.traceFile = fromStart(options.traceFile);
  options.frameTimesFile = fromStart(options.frameTimesFile);
  options.recordFile = fromStart(options.recordFile);
  Replay replay;
  if (!options.replayFile.empty()) {
    if (!LoadReplayFile(fromStart(options.replayFile), &replay, &error)) {
      std::fprintf(stderr, "nimbrel-headless: %s\n", error.c_str());
      return 2;
    }
    // A check runs as fast as it can: no drawing unless asked for, and to its end.
    if (!options.videoGiven) options.video = Options::Video::Null;
    // In practice no limit at all: the loop then ends when the playback is over or the program
    // quits.
    if (!options.framesGiven) options.frames = UINT32_MAX;
  }
  // Portable on --data DIR, else on the build folder the tool lives in.
  std::string dataDir = common.dataDir.empty() ? ExecutableDir() : common.dataDir;
  // From here on relative paths count from the data folder, so any path the user gave has to be
  // resolved or read before this point.
  if (chdir(dataDir.c_str()) != 0) {
    std::fprintf(stderr, "nimbrel-headless: cannot enter the data folder %s: %s\n", dataDir.c_str(),
                 std::strerror(errno));
    return 2;
  }

  SetLanguageOverride(options.language);
  if (!options.language) {
    LoadOptions();
    ChooseFirstLanguage();
  }

  // This clock and the other fake devices live on Run's stack and platform only points at them.
  // That is why platform is reset on both ways out after this point.
  FakeClock clock;
  FakeKeyboard keyboard;
  NullAudio audio;
  // Nothing is heard and nothing the game keeps waits on the music: unless asked,
  // its decoding runs at its own pace instead of in step with the virtual clock.
  audio.SetVirtualLockstep(options.audioLockstep);
  HeadlessHost host(options);
  platform.clock = &clock;
  platform.keyboard = &keyboard;
  // With SDL's output (SDL_AUDIODRIVER picks the driver; "disk" writes the mix to
  // a file) the sound runs on real time, so the frames are paced to it.
  SdlAudioOutput sdlOutput;
  SoftwareMixer sdlAudio(&sdlOutput, false);
  // The cast gives the two branches a common type; pointers to two different device classes would
  // not convert to each other.
  platform.audio = options.sdlAudio ? static_cast<AudioDevice*>(&sdlAudio) : &audio;
  // Keys of frame 0 are already down at start (Ctrl there inverts full screen);
  // they go down again, with their events, when frame 0 begins.
  // A pad is attached when the script presses one (or a layout is asked for).
  FakeController pad;
  FakeController* scriptedPad = nullptr;
  for (const ScriptedKey& k : script) {
    // The pad codes form one range, and a single one of them anywhere in the script attaches the
    // pad from the start.
    if (k.virtualKey >= kScriptPadButton && k.virtualKey <= kScriptPadDown) scriptedPad = &pad;
  }
  // A layout alone attaches the pad too, which then rests in its neutral state when the script
  // never presses it.
  if (options.padLayoutGiven) scriptedPad = &pad;
  pad.attached = scriptedPad != nullptr;
  pad.layout = options.padLayout;
  if (scriptedPad) platform.controller = &pad;
  // Takes the events of the early pass below and is then forgotten, so the host's window gets them
  // only once, from frame 0 of the loop.
  NullWindow startWindow;
  ApplyKeys(script, nullptr, 0, keyboard, startWindow, scriptedPad);
  if (!ShellStartUp(host)) {
    // Drops the pointers to the local devices before these are destroyed.
    platform = Platform{};
    return 1;
  }
  // Without this a key held at start would already count as down in frame 0, and ApplyKeys would
  // queue no event for it.
  keyboard.ReleaseAll();
  // Undoes what the early pass may have changed: a script that begins without focus then still
  // sends its Deactivate in frame 0.
  keyboard.focus = true;
  // A window that is shown gets activated first.
  host.window.Queue(NullWindow::EventType::Activate);
  if (!options.recordFile.empty()) SetReplayRecording(true, options.recordFile);
  if (!options.replayFile.empty()) StartReplayPlayback(replay);

  auto wallStart = std::chrono::steady_clock::now();
  // The virtual time that belongs to wallStart. Together they turn a due time into a moment on the
  // wall clock.
  const uint32_t clockStart = clock.now;
  // The number of the frame being run and, once the loop is over, the count of frames completed.
  uint32_t frames = 0;
  bool quitByItself = false;
  int exitCode = 0;
  int shotsFailed = 0;
  std::string trace;
  std::string frameTimes =
      "# frame scene phase day effects3d lenses chain bomber night draw_cpu_ms draw_wall_ms present_cpu_ms "
      "present_wall_ms draw_calls state_changes skipped rss_mb\n";
  uint64_t reportsSeen = 0;
  std::unique_ptr<Bot> bot;
  if (options.bot) {
    options.botOptions.seed = options.seed;
    bot = std::make_unique<Bot>(options.botOptions);
  }
  // Each turn runs one logic frame: keys and window state are set, the shell makes passes until
  // one of them is a frame, and then the shots, the trace and the frame times are taken from the
  // result.
  while (frames < options.frames && !quitByItself && !ReplayPlaybackOver()) {
    // Comes first, because ApplyKeys reads the bot's keys for this same frame.
    if (bot) bot->Think();
    ApplyKeys(script, bot.get(), frames, keyboard, host.window, scriptedPad);
    // The first test keeps the unsigned difference from wrapping, and comparing the difference
    // avoids an overflow in start plus count.
    host.window.shown = !(frames >= options.minimiseFrom && frames - options.minimiseFrom < options.minimiseFrames);
    if (host.shotWindow) {
      bool draw = false;
      for (const Shot& s : options.shots) {
        // With N = 3 a shot of frame 100 has frames 97 to 100 drawn. The first test leaves out
        // shots already passed, for which the unsigned difference would wrap.
        draw = draw || (s.frame >= frames && s.frame - frames <= static_cast<uint32_t>(options.drawBeforeShots));
      }
      host.shotWindow->SetDrawing(draw);
    }
    // One logic frame may take several passes. Each is given the time it waits for, so no real
    // time is spent waiting unless SDL plays the sound.
    for (;;) {
      // The sound runs on the same virtual time as the frames.
      uint32_t due = NextFrameDueTime();
      if (options.sdlAudio) {
        // A frame due 500 ms after clockStart runs 500 ms after wallStart. When the run is late
        // the call returns at once, so frames catch up and none is dropped.
        std::this_thread::sleep_until(wallStart + std::chrono::milliseconds(due - clockStart));
      } else if (due != clock.now) {
        // Has to come before clock.Set, since the step is measured from the old time.
        audio.Advance(due - clock.now);
      }
      clock.Set(due);
      LoopPass pass = MainLoopPass(&exitCode);
      if (pass == LoopPass::Quit) {
        // The break leaves only the inner loop. The flag ends the outer one as well, before this
        // unfinished turn is counted, traced or saved.
        quitByItself = true;
        break;
      }
      if (pass == LoopPass::Frame) break;
    }
    if (quitByItself) break;
    for (const Shot& s : options.shots) {
      if (s.frame == frames &&
          !SaveShot(s.file, host.gl)) {
        std::fprintf(stderr, "nimbrel-headless: cannot save frame %u to %s\n", frames, s.file.c_str());
        // A failed shot does not stop the run; it is counted and turns the exit status into 1 at
        // the end.
        ++shotsFailed;
      }
    }
    if (!options.traceFile.empty()) TraceFrame(frames, &trace);
    // When the count has not moved, this frame presented nothing, and LastFrame would only repeat
    // an older report.
    if (host.frames && host.frames->Presents() != reportsSeen) {
      reportsSeen = host.frames->Presents();
      if (!options.frameTimesFile.empty()) FrameTimeLine(frames, host.frames->LastFrame(), &frameTimes);
    }
    if (frames == 0 && options.reportStartUp) {
      // From the process's start to the end of the first frame's draw and present.
      double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - processStart).count();
      std::fprintf(stderr, "startup_ms=%.1f\n", ms);
    }
    // Raised last, because the shots, the trace and the frame times all use the number counted
    // from 0.
    ++frames;
  }
  // Measured before closing, so saving the files does not lower the reported speed.
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();

  // The state as the last frame left it, before the window closes.
  std::string scene = SceneName(SceneCode);
  std::string phase = SceneCode == SceneGame ? GamePhaseName(gameState.phase) : "-";
  std::string digest = DigestHex(StateDigest());
  // The context the pictures were drawn with, when the run drew.
  std::string video;
  GLContextInfo context;
  // The text stays empty when there is no OpenGL context to describe.
  if (host.gl && GLDeviceContext(*host.gl, &context)) {
    GLPresentPath path = GLPresentPath::OpenGL;
    GLDevicePresentPath(*host.gl, &path);
    video = JsonObject()
                .String("api", context.api)
                .String("profile", context.profile)
                .String("version", context.version)
                .String("present", PresentPathName(path))
                .Close();
  }
  std::string state = StateJson(frames, video);

  // Only a run stopped by the frame limit or the end of the replay still has to be closed; one
  // that quit has already had its Quit pass.
  if (!quitByItself) {
    // End the run the way closing the window does: the files are saved.
    host.window.Close();
    // The clock has to keep moving here, or a pass that waits for the next due time would never
    // see it come.
    while (MainLoopPass(&exitCode) != LoopPass::Quit) {
      clock.Set(NextFrameDueTime());
    }
  }
  // The shell shuts down while platform still points at its devices. Only then are the pointers
  // cleared, ahead of the devices themselves.
  ShellShutDown();
  platform = Platform{};

  // Failures are gathered rather than returned at once, so every requested file is still tried and
  // each problem gets its message.
  int status = 0;
  if (!options.traceFile.empty() && !WriteText(options.traceFile, trace)) {
    std::fprintf(stderr, "nimbrel-headless: cannot write %s\n", options.traceFile.c_str());
    status = 1;
  }
  if (!options.frameTimesFile.empty() && !WriteText(options.frameTimesFile, frameTimes)) {
    std::fprintf(stderr, "nimbrel-headless: cannot write %s\n", options.frameTimesFile.c_str());
    status = 1;
  }
  if (!options.stateFile.empty() && !WriteText(options.stateFile, state + "\n")) {
    std::fprintf(stderr, "nimbrel-headless: cannot write %s\n", options.stateFile.c_str());
    status = 1;
  }
  for (const Shot& s : options.shots) {
    // After 600 frames the last picture that can exist is that of frame 599.
    if (s.frame >= frames) {
      std::fprintf(stderr, "nimbrel-headless: frame %u of %s was never reached (the run ended after %u frames)\n",
                   s.frame, s.file.c_str(), frames);
      status = 1;
    }
  }
  if (shotsFailed) status = 1;
  if (!options.replayFile.empty()) {
    const ReplayVerdict& v = ReplayResult();
    // Asked before matched, since a replay cut short has not been compared to its end.
    if (!v.finished) {
      std::fprintf(stderr, "nimbrel-headless: the replay did not reach its end within %u frames\n", frames);
      status = 1;
    } else if (!v.matched) {
      status = 1;
    }
  }
  // Logic frames per second of real time, counting those that were skipped or not drawn. The test
  // avoids a division by zero.
  double fps = seconds > 0 ? frames / seconds : 0.0;
  // The summary goes to stdout and the error messages to stderr, so a calling script can read this
  // line by itself.
  std::printf("frames=%u scene=%s phase=%s digest=%s fps=%.1f\n", frames, scene.c_str(), phase.c_str(),
              digest.c_str(), fps);
  return status;
}

}  // namespace
}  // namespace nimbrel

// Run sits in an unnamed namespace, but its name is still found through nimbrel:: within this same
// source file.
int main(int argc, char** argv) { return nimbrel::Run(argc, argv); }
