// The shell's side of replays: recording the game that runs, and playing one back.
#include <sys/stat.h>

#include <cstdio>
#include <ctime>

#include "app/replay.h"
#include "app/shell.h"
#include "common/math.h"
#include "files/settings.h"
#include "fs/file_system.h"
#include "game/game.h"
#include "platform/platform.h"
#include "render/device.h"
#include "report/digest.h"
#include "title/title.h"

#ifndef NIMBREL_VERSION
#define NIMBREL_VERSION "0.0.0"
#endif

namespace nimbrel {

namespace {

constexpr size_t kKeptReplays = 100;

// One instance holds both halves, and they exclude each other: starting playback clears
// `recording`, and ReplayAfterFrame starts no recording while `playing` is set.
struct Session {
  bool recordingOn = false;
  std::string recordPath;  // empty: the replay folder
  bool recording = false;  // a game is being recorded
  Replay rec;

  // Stays true after the replay has ended; `over` marks the end. Code that drives the game must
  // therefore test both.
  bool playing = false;
  bool over = false;
  Replay play;
  size_t run = 0;          // the run being played
  uint32_t runFrame = 0;   // frames of it already played
  uint32_t frame = 0;      // logic frames of the game played so far
  ReplayVerdict verdict;
  int viewerPauseSlot = SlotButton1 + 3;
  bool viewer = false;
  bool viewerPaused = false;
  bool viewerPauseWasDown = false;
};

Session session;

bool InGame() { return SceneCode == SceneGame; }

// Reads the live game state for the digest and the score, so it has to run before the scene is
// torn down.
void WriteRecording() {
  Replay& r = session.rec;
  r.finalDigest = GameDigest();
  r.score = gameState.gameRecord.score;
  r.ranked = gameRankingPlace >= 0;
  // Cleared before the early return below, so a game left without a single frame also ends its
  // recording.
  session.recording = false;
  if (r.frameCount == 0) return;  // left before its first frame: nothing to watch
  std::vector<uint8_t> bytes = EncodeReplay(r);
  std::string path = session.recordPath;
  if (path.empty()) {
    std::string folder = ReplayFolder();
    // The result is not looked at: the folder usually exists already, and a folder that could not
    // be made shows up as a failed write below.
    mkdir(folder.c_str(), 0777);
    path = folder + "/" + ReplayFileName(r, static_cast<int64_t>(std::time(nullptr)));
  }
  if (!WriteWholeFileAtomic(path, bytes.data(), bytes.size())) {
    DebugOutput("cannot save the replay " + path);
  } else if (session.recordPath.empty()) {
    // Pruning follows a successful write and touches the replay folder only; a recording sent to a
    // path of its own removes nothing.
    PruneReplays(ReplayFolder(), kKeptReplays);
  }
}

// `asRecorded`: the game ended the way the recording did.
void Finish(uint64_t digest, bool asRecorded) {
  session.over = true;
  session.verdict.finished = true;
  session.verdict.digest = digest;
  // Equal digests are not enough: the ending must agree too. Checkpoint differences do not enter
  // here; they are only reported through `firstBadFrame`.
  session.verdict.matched = asRecorded && digest == session.play.finalDigest;
  SupplyInputCodes(nullptr);
  const ReplayVerdict& v = session.verdict;
  std::string line = v.matched ? "replay: the game ran as recorded (digest " + DigestHex(digest) + ")"
                               : "replay: the game differs from the recording (digest " + DigestHex(digest) +
                                     ", recorded " + DigestHex(session.play.finalDigest) +
                                     (asRecorded ? ")" : ", and it ended another way)");
  if (v.firstBadFrame >= 0) line += "; first differing checkpoint after frame " + std::to_string(v.firstBadFrame);
  DebugOutput(line);
}

}  // namespace

void SetReplayRecording(bool on, const std::string& path) {
  session.recordingOn = on;
  session.recordPath = path;
}

bool StartReplayPlayback(const Replay& r, bool viewer) {
  session.viewer = viewer;
  // Playback indexes `runs` without a further check, so a record with no runs is refused before
  // any game state changes.
  if (r.frameCount == 0 || r.runs.empty()) return false;
  session.viewerPauseSlot = settings.buttonMap[ActionPause];  // the viewer's own key, before the record's map
  session.play = r;
  session.playing = true;
  session.over = false;
  session.run = 0;
  session.runFrame = 0;
  session.frame = 0;
  session.verdict = ReplayVerdict{};
  // A recording still under way is dropped here, not written.
  session.recording = false;
  FreezeRecords(true);
  if (r.buildVersion != NIMBREL_VERSION) {
    DebugOutput("replay: recorded by version " + r.buildVersion + ", playing on " + NIMBREL_VERSION +
                "; the game may differ");
  }
  // The game starts as the menus start it, from the recorded settings and state.
  if (SceneCode == SceneTitle) TitleTeardown();
  settings = r.settings;
  // Only the endless bit comes from the record; the other flags keep this run's values.
  RunFlags = (RunFlags & ~uint32_t{RunEndless}) | (r.runFlags & RunEndless);
  // Must come before GameInit, so that any random numbers drawn during set-up repeat those of the
  // recorded game.
  SetRandomState(r.randomState);
  GameInit(r.startDay);
  SceneCode = SceneGame;
  return true;
}

bool ReplayPlaying() { return session.playing; }
bool ReplayPlaybackOver() { return session.over; }
const ReplayVerdict& ReplayResult() { return session.verdict; }
bool ReplayViewerPaused() { return session.viewerPaused; }

// Runs after the input is read and before the scene updates. False makes FrameUpdate skip the
// update, so ReplayAfterUpdate does not run and the playback counters stand still.
bool ReplayAfterInput() {
  if (session.playing) {
    if (session.viewer && platform.keyboard) {
      // Asks the keyboard directly, because the button slots carry the recorded codes. The pause
      // toggles on the press alone: a key held for three polls flips it once.
      bool down = platform.keyboard->KeyDown(KeyTable[session.viewerPauseSlot]);
      if (down && !session.viewerPauseWasDown && !session.over) session.viewerPaused = !session.viewerPaused;
      session.viewerPauseWasDown = down;
    }
    if (session.over) {
      static const uint8_t kNothing[InputSlotCount] = {};
      SupplyInputCodes(kNothing);
      return true;
    }
    // Held by the viewer: neither moved nor drawn, since the game's drawing moves it too.
    if (session.viewerPaused) return false;
    if (InGame()) {
      const Replay::Run& run = session.play.runs[session.run];
      SupplyInputCodes(run.codes.data());
      framePacer.SkipDraw = run.drawSkipped ? 1 : 0;  // draws exactly where the recording drew
    }
    return true;
  }
  if (session.recording && InGame()) {
    std::array<uint8_t, InputSlotCount> codes;
    // Taken after the pad and focus handling, so a pause pressed on their behalf is recorded like
    // one from a key.
    for (int slot = 0; slot < InputSlotCount; ++slot) codes[slot] = static_cast<uint8_t>(GetButtonState(slot));
    session.rec.AddFrame(codes, framePacer.SkipDraw != 0);
  }
  return true;
}

void ReplayAfterUpdate() {
  if (session.recording && InGame()) {
    // AddFrame has already counted this frame, so the first digest is taken after frame
    // kCheckpointInterval and lands at index 0, where playback looks for it.
    if (session.rec.frameCount % Replay::kCheckpointInterval == 0) session.rec.checkpoints.push_back(GameDigest());
    return;
  }
  if (!session.playing || session.over || !InGame()) return;
  ++session.frame;
  if (session.frame % Replay::kCheckpointInterval == 0) {
    size_t k = session.frame / Replay::kCheckpointInterval - 1;
    // Only the first difference is kept, since later ones would normally follow from it. Playback
    // goes on regardless, and frames beyond the last stored checkpoint are not compared.
    if (session.verdict.firstBadFrame < 0 && k < session.play.checkpoints.size() &&
        session.play.checkpoints[k] != GameDigest()) {
      session.verdict.firstBadFrame = session.frame;
    }
  }
  // With runs of 3 and 2 frames, the third update moves to run 1 and resets `runFrame`, so the
  // fourth frame reads the new codes. The last run stays current, which keeps the index valid.
  if (++session.runFrame >= session.play.runs[session.run].frames && session.run + 1 < session.play.runs.size()) {
    ++session.run;
    session.runFrame = 0;
  }
}

// FrameDraw calls this only for drawn frames and before ChangeScene, while the leaving game's
// state can still be digested.
void ReplayBeforeDraw() {
  if (!InGame() || !(gameState.flags & GameFlagLeaveRequested)) return;
  if (session.recording) {
    session.rec.end = ReplayEnd::Left;
    WriteRecording();
  } else if (session.playing && !session.over) {
    // Leaving also has to fall on the recorded last frame; leaving earlier counts as a different
    // ending.
    Finish(GameDigest(), session.play.end == ReplayEnd::Left && session.frame == session.play.frameCount);
  }
}

void ReplayAfterFrame() {
  if (session.playing) {
    if (session.over || !InGame() || session.frame < session.play.frameCount) return;
    // The input ran out with the game still on: it was left between frames, or
    // the playback went another way.
    Finish(GameDigest(), session.play.end == ReplayEnd::Broken);
    LeaveScene();
    SceneCode = SceneTitle;
    TitleInit();
    return;
  }
  // ChangeScene starts a game at the end of a drawn frame, so this check, made right after,
  // catches it before its first update.
  if (session.recordingOn && !session.recording && InGame()) {
    Replay& r = session.rec;
    r = Replay{};
    r.buildVersion = NIMBREL_VERSION;
    // GameInit has already run by now, so the kept starting state is stored, not the current one;
    // playback sets it before its own GameInit.
    r.randomState = gameStartRandomState;
    r.startDay = gameState.day;
    r.runFlags = RunFlags & RunEndless;
    r.settings = settings;
    session.recording = true;
  }
}

void ReplayGameBroken() {
  // Callers invoke this before leaving the scene, because the final digest needs the game still
  // standing.
  if (session.recording && InGame()) {
    session.rec.end = ReplayEnd::Broken;
    WriteRecording();
  }
}

void DrawReplayMark() {
  if (!session.playing) return;
  std::string mark = "REPLAY";
  if (session.viewerPaused) mark += " (paused)";
  if (session.over) {
    mark = session.verdict.matched ? "REPLAY END: as recorded" : "REPLAY END: differs";
    if (session.verdict.firstBadFrame >= 0) mark += " from frame " + std::to_string(session.verdict.firstBadFrame);
  }
  gfx::Device* device = GetDevice();
  if (!device) return;
  device->SetRenderState(gfx::RenderState::ZEnable, 0);
  // Right-aligned at 8 pixels a character: "REPLAY" has 6, so it starts at 630 - 48 = 582.
  int x = 630 - 8 * static_cast<int>(mark.size());
  // The black copy, one pixel right and down, goes first so that the coloured text lies over its
  // shadow.
  DrawDebugText(mark.c_str(), x + 1, 461, 8 * static_cast<int>(mark.size()), 16, 0xFF000000);
  DrawDebugText(mark.c_str(), x, 460, 8 * static_cast<int>(mark.size()), 16, session.over ? 0xFFFFFF00 : 0xFFFF4040);
}

}  // namespace nimbrel
