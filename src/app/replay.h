// Replays: every game started from the menus is recorded (the random state it
// started from, the settings that change play, the 20 input codes of each of its
// logic frames, run-length coded, and its digests), saved when it ends, and can
// be played back exactly. docs/replay-format.md describes the file.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "files/settings.h"
#include "input/input.h"

namespace nimbrel {

// How the recorded game ended, which decides where its final digest is taken.
enum class ReplayEnd : uint32_t {
  Left = 0,    // the game handed over to the title by itself (results, all clear, finale)
  Broken = 1,  // Escape or closing the window left it between frames
};

struct Replay {
  static constexpr uint16_t kVersion = 1;
  static constexpr uint32_t kCheckpointInterval = 600;  // logic frames between digests

  std::string buildVersion;  // at most 15 characters
  bool ranked = false;       // the game entered the ranking
  uint32_t randomState = 0;  // the generator's state when the game started
  int32_t startDay = 0;      // 0-based
  uint32_t runFlags = 0;     // the Endless bit
  Settings settings{};       // the record in force when the game started
  ReplayEnd end = ReplayEnd::Left;
  int32_t score = 0;  // the game's score at its end
  uint64_t finalDigest = 0;
  std::vector<uint64_t> checkpoints;  // the game digest after frames (k + 1) * interval
  struct Run {
    std::array<uint8_t, InputSlotCount> codes;
    bool drawSkipped;  // the pacer skipped these frames' draws (frame skip), which the game's drawing moves on
    uint32_t frames;   // 1 or more logic frames with these codes
  };
  std::vector<Run> runs;  // the codes of every logic frame, in order
  uint32_t frameCount = 0;

  void AddFrame(const std::array<uint8_t, InputSlotCount>& codes, bool drawSkipped = false);
};

// The file's bytes, and back. Decoding checks every field; on a refusal it
// returns false and says why in plain words.
std::vector<uint8_t> EncodeReplay(const Replay& r);
bool DecodeReplay(const std::vector<uint8_t>& bytes, Replay* out, std::string* error);
bool LoadReplayFile(const std::string& path, Replay* out, std::string* error);

// The folder finished games are saved into, and the file name of one.
std::string ReplayFolder();
std::string ReplayFileName(const Replay& r, int64_t unixTime);
// Keeps the newest `keep` replays of a folder and every ranked one.
void PruneReplays(const std::string& folder, size_t keep);

// --- The shell's side -------------------------------------------------------

struct ReplayVerdict {
  bool finished = false;   // the playback reached its end
  bool matched = false;    // the final digest equals the recorded one
  int64_t firstBadFrame = -1;  // the frame after which the first differing checkpoint was taken
  uint64_t digest = 0;
};

// Recording. With a path, finished games are written to exactly that file (the
// last one wins) and nothing is pruned; without, into ReplayFolder().
void SetReplayRecording(bool on, const std::string& path = "");

// Playback: the game is started at once (the title is left) and runs the
// recorded frames; records are never saved meanwhile.
// `viewer`: the window's keys hold and release the playback (Pause).
bool StartReplayPlayback(const Replay& r, bool viewer = false);
bool ReplayPlaying();
bool ReplayPlaybackOver();
const ReplayVerdict& ReplayResult();
// The viewer's own keys in the window: Tab runs unpaced, Pause holds the picture.
bool ReplayViewerPaused();

// Hooks of the shell's frame, in the order the frame calls them.
bool ReplayAfterInput();    // after UpdateInput: records or supplies the codes; false: no frame runs
void ReplayAfterUpdate();   // after the scene's update: checkpoints, the next run
void ReplayBeforeDraw();    // before the scene's draw: a game about to leave ends here
void ReplayAfterFrame();    // after the draw: a game that has just started begins recording
void ReplayGameBroken();    // Escape or closing the window while a game runs
void DrawReplayMark();      // the "REPLAY" mark and the verdict

}  // namespace nimbrel
