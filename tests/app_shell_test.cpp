// The frame pacer, scene dispatch, Escape, quitting and screenshots, on a fake
// clock, a scripted keyboard, a null window and the recording device.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/display_args.h"
#include "app/shell.h"
#include "files/settings.h"
#include "game/game.h"
#include "global_records.h"
#include "platform/null/fake_clock.h"
#include "platform/null/fake_keyboard.h"
#include "platform/null/null_window.h"
#include "platform/null/recording_device.h"
#include "render/device.h"
#include "render/texture.h"
#include "scratch_folder.h"
#include "title/title.h"

namespace nimbrel {
namespace {

namespace fs = std::filesystem;

class ShellTest : public GlobalRecordsTest {
 protected:
  void SetUp() override {
    fs::create_directory("DATA");

    clock_.now = 100000;
    platform.clock = &clock_;
    platform.keyboard = &keyboard_;
    platform.window = &window_;
    platform.device = &device_;
    ASSERT_EQ(CreateRenderDevice(&device_, false), 1);
    SetDefaultSettings(settings);
    // Scene code outside the table: the pacer runs without any scene.
    SceneCode = -1;
    ScreenshotRequest = continuousCapture = captureToggle = 0;
    screenshotCounter = 0;
    ResetFramePacer(60);
  }

  void TearDown() override { ReleaseRenderDevice(); }

  // Moves the clock to the time the next poll finds a frame exactly due.
  void StepToDue() { clock_.Set(NextFrameDueTime()); }

  // Polls `n` times without moving the clock; returns what each poll gave and
  // whether its draw was skipped ('.' no frame, 'D' drawn, 's' skipped).
  std::string PollNow(int n) {
    std::string out;
    for (int i = 0; i < n; ++i) {
      if (!FrameUpdate()) {
        out += '.';
      } else {
        out += framePacer.SkipDraw ? 's' : 'D';
      }
    }
    return out;
  }

  ScratchFolder dir_{"shell", ScratchFolder::Enter::Yes};  // the working folder
  FakeClock clock_;
  FakeKeyboard keyboard_;
  NullWindow window_;
  RecordingDevice device_;
};

TEST_F(ShellTest, OnTimeFramesAtSixtyStepSixteenOrSeventeenAndNeverSkip) {
  settings.configFlags = FlagFrameSkip;
  ASSERT_EQ(framePacer.period, 1092266u);
  uint32_t start = clock_.now;
  for (int i = 0; i < 600; ++i) {
    uint32_t before = clock_.now;
    StepToDue();
    uint32_t step = clock_.now - before;
    ASSERT_TRUE(step == 16 || step == 17) << "frame " << i << " step " << step;
    ASSERT_EQ(FrameUpdate(), 1) << "frame " << i;
    ASSERT_EQ(framePacer.SkipDraw, 0) << "frame " << i;
  }
  // 600 periods of 16.6666 ms, the fraction carried.
  EXPECT_EQ(clock_.now - start, 9999u);
  EXPECT_EQ(framePacer.lateCount, 0u);
}

TEST_F(ShellTest, EarlyPollsBetweenFramesRunNothing) {
  settings.configFlags = FlagFrameSkip;
  int frames = 0;
  for (int ms = 0; ms < 1000; ++ms) {
    clock_.Advance(1);
    if (FrameUpdate()) {
      ++frames;
      EXPECT_EQ(framePacer.SkipDraw, 0);
    }
  }
  // The step changes on every poll, so polling each millisecond paces a little
  // fast; what matters is that no poll runs more than one frame or skips one.
  EXPECT_GE(frames, 60);
  EXPECT_LE(frames, 63);
}

TEST_F(ShellTest, LatePollsRunAtOnceAndCatchUp) {
  struct Case {
    const char* name;
    uint32_t flags;
    bool fromDue;        // ms counted from the due time, else from the last due time
    uint32_t ms;
    const char* polls;   // what polls at that same moment give
  };
  const Case cases[] = {
      // 54 ms behind is three steps or more: the draw is skipped; the frames that
      // follow at once are less behind and drawn.
      {"70 ms, frame skip on", FlagFrameSkip, false, 70, "sDDD."},
      {"70 ms, frame skip off", 0, false, 70, "DDDD."},
      {"60 ms is drawn", FlagFrameSkip, false, 60, "DDD."},
      {"late 249 ms is caught up", FlagFrameSkip, true, 249, "sssssssssssssDD."},
      {"late 250 ms drops the backlog", FlagFrameSkip, true, 250, "D."},
      {"late 400 ms drops the backlog", 0, true, 400, "D."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    settings.configFlags = c.flags;
    ResetFramePacer(60);
    for (int i = 0; i < 5; ++i) {
      StepToDue();
      ASSERT_EQ(FrameUpdate(), 1);
    }
    clock_.Set((c.fromDue ? NextFrameDueTime() : framePacer.baseTime) + c.ms);
    uint32_t lateBefore = framePacer.lateCount;
    std::string polls = PollNow(static_cast<int>(std::string(c.polls).size()));
    EXPECT_EQ(polls, c.polls);
    // Frames three steps late are counted even when their draws are not skipped.
    if (c.flags & FlagFrameSkip) {
      EXPECT_EQ(framePacer.lateCount - lateBefore,
                static_cast<uint32_t>(std::count(polls.begin(), polls.end(), 's')));
    }
    // Caught up, or restarted from now: the next frame is a step away.
    uint32_t ahead = NextFrameDueTime() - clock_.now;
    EXPECT_TRUE(ahead >= 1 && ahead <= 17) << ahead;
  }
}

TEST_F(ShellTest, TabFastForwardsOnlyWithTheFlagAndRestoresSixty) {
  settings.configFlags = FlagFastForward;
  StepToDue();
  keyboard_.Set(KeyTab, true);
  EXPECT_EQ(FrameUpdate(), 1);  // the switch applies from the next poll
  EXPECT_EQ(framePacer.targetRate, 0u);
  EXPECT_EQ(PollNow(5), "DDDDD");  // a frame on every poll, the clock standing still

  keyboard_.Set(KeyTab, false);
  EXPECT_EQ(FrameUpdate(), 1);
  EXPECT_EQ(framePacer.targetRate, 60u);
  EXPECT_EQ(framePacer.baseTime, clock_.now);  // pacing restarts from that moment
  EXPECT_EQ(PollNow(1), ".");
  clock_.Advance(17);
  EXPECT_EQ(PollNow(1), "D");

  settings.configFlags = 0;
  keyboard_.Set(KeyTab, true);
  StepToDue();
  EXPECT_EQ(PollNow(2), "D.");
  EXPECT_EQ(framePacer.targetRate, 60u);
}

TEST_F(ShellTest, FrameDrawSkipsPresentsAndResetsAfterAFailedPresent) {
  SceneCode = SceneGame;
  // The game scene ends and begins the scene again around its frame copy; with
  // the copy off, each drawn frame is exactly one scene.
  settings.configFlags = FlagNoFrameBuffer;
  framePacer.SkipDraw = 1;
  FrameDraw();
  EXPECT_EQ(device_.BeginSceneCount(), 0);
  EXPECT_EQ(device_.PresentCount(), 0);

  framePacer.SkipDraw = 0;
  FrameDraw();
  EXPECT_EQ(device_.BeginSceneCount(), 1);
  EXPECT_EQ(device_.EndSceneCount(), 1);
  EXPECT_EQ(device_.PresentCount(), 1);
  EXPECT_FALSE(device_.Clears().empty());  // the scene cleared the back buffer itself
  EXPECT_EQ(device_.ResetCount(), 0);

  device_.SetPresentFails(true);
  FrameDraw();
  FrameDraw();
  EXPECT_EQ(device_.ResetCount(), 2);  // every failed present resets; the loop goes on
}

TEST_F(ShellTest, FrameStatsShowRateLessLateFramesOrTheLoadFigure) {
  // 5 ms of a 1 MHz counter between the update start and the end of the draw.
  clock_.frequency = 1000000;
  updateStartTimestamp = clock_.counter;
  clock_.counter += 5000;
  framePacer.targetRate = 60;
  framePacer.shownLateCount = 3;
  FrameDraw();
  EXPECT_EQ(frameStats.shownFps, 57);
  EXPECT_FLOAT_EQ(frameStats.loadFigure, 50.0f);

  // Unpaced, the figure comes from the load: 60 / 50 * 100.
  updateStartTimestamp = clock_.counter - 5000;
  framePacer.targetRate = 0;
  framePacer.shownLateCount = 0;
  FrameDraw();
  EXPECT_EQ(frameStats.shownFps, 120);

  // No time spent at all: no division by zero, the figure saturates.
  updateStartTimestamp = clock_.counter;
  FrameDraw();
  EXPECT_GT(frameStats.shownFps, 0);
}

TEST_F(ShellTest, LateCountIsLatchedEveryRatePolls) {
  settings.configFlags = FlagFrameSkip;
  StepToDue();
  clock_.Advance(100);
  std::string polls = PollNow(10);
  uint32_t skipped = static_cast<uint32_t>(std::count(polls.begin(), polls.end(), 's'));
  ASSERT_GE(skipped, 1u);
  EXPECT_EQ(framePacer.lateCount, skipped);
  EXPECT_EQ(framePacer.shownLateCount, 0u);
  while (framePacer.pollCount % 60 != 0) PollNow(1);
  PollNow(1);
  EXPECT_EQ(framePacer.shownLateCount, skipped);
  EXPECT_EQ(framePacer.lateCount, 0u);
}

TEST_F(ShellTest, ScreenshotsTakeTheFirstFreeNumbers) {
  struct Case {
    std::vector<std::string> existing;
    std::vector<std::string> written;  // by consecutive captures
  };
  const Case cases[] = {
      {{}, {"ScreenShot0000.bmp", "ScreenShot0001.bmp"}},
      {{"ScreenShot0000.bmp", "ScreenShot0001.bmp"}, {"ScreenShot0002.bmp", "ScreenShot0003.bmp"}},
      {{"ScreenShot0000.bmp", "ScreenShot0002.bmp"}, {"ScreenShot0001.bmp", "ScreenShot0003.bmp"}},
  };
  for (const Case& c : cases) {
    for (const auto& e : fs::directory_iterator(".")) {
      if (e.path().extension() == ".bmp") fs::remove(e.path());
    }
    screenshotCounter = 0;
    for (const std::string& name : c.existing) std::ofstream(name) << "taken";
    for (const std::string& name : c.written) {
      EXPECT_EQ(TakeScreenshot(), name);
      EXPECT_TRUE(fs::exists(name));
    }
    for (const std::string& name : c.existing) EXPECT_EQ(fs::file_size(name), 5u) << name << " was overwritten";
  }
}

// Names held in any form are passed by without being opened: a pipe would
// block the game, a dangling link would have the picture written elsewhere.
TEST_F(ShellTest, ScreenshotsPassPipesAndLinksByAndWriteOnlyNewFiles) {
  screenshotCounter = 0;
  ASSERT_EQ(::mkfifo("ScreenShot0000.bmp", 0666), 0);
  const std::string outside = fs::absolute("../nimbrel-outside-" + std::to_string(::getpid()) + ".bmp").string();
  fs::create_symlink(outside, "ScreenShot0001.bmp");
  fs::create_directory("ScreenShot0002.bmp");
  EXPECT_EQ(TakeScreenshot(), "ScreenShot0003.bmp");
  EXPECT_TRUE(fs::is_regular_file("ScreenShot0003.bmp"));
  EXPECT_FALSE(fs::exists(outside));
  EXPECT_TRUE(fs::is_fifo("ScreenShot0000.bmp"));
  EXPECT_TRUE(fs::is_symlink("ScreenShot0001.bmp"));
  fs::remove(outside);
}

TEST_F(ShellTest, PrintScreenCapturesOnceShiftPrintEveryOtherFrameUntilEnter) {
  auto bmpCount = [] {
    int n = 0;
    for (const auto& e : fs::directory_iterator(".")) n += e.path().extension() == ".bmp";
    return n;
  };
  auto frame = [&] {
    StepToDue();
    int code = 0;
    EXPECT_EQ(MainLoopPass(&code), LoopPass::Frame);
  };
  int code = 0;
  window_.Queue(NullWindow::EventType::HotKey, kHotKeyPrint);
  window_.Queue(NullWindow::EventType::HotKey, kHotKeyAltPrint);  // ignored while one is pending
  EXPECT_EQ(MainLoopPass(&code), LoopPass::Message);
  EXPECT_EQ(bmpCount(), 1);
  EXPECT_EQ(MainLoopPass(&code), LoopPass::Message);
  EXPECT_EQ(bmpCount(), 2);

  window_.Queue(NullWindow::EventType::HotKey, kHotKeyShiftPrint);
  EXPECT_EQ(MainLoopPass(&code), LoopPass::Message);
  EXPECT_EQ(bmpCount(), 3);  // at once
  std::vector<int> counts;
  for (int i = 0; i < 5; ++i) {
    frame();
    counts.push_back(bmpCount());
  }
  EXPECT_EQ(counts, (std::vector<int>{4, 4, 5, 5, 6}));  // after the first, third, fifth frame
  keyboard_.Set(KeyReturn, true);
  frame();
  EXPECT_EQ(bmpCount(), 6);
  EXPECT_EQ(continuousCapture, 0u);
  keyboard_.Set(KeyReturn, false);
  frame();
  frame();
  EXPECT_EQ(bmpCount(), 6);
}

TEST_F(ShellTest, EscapeInTheGameReturnsToTheTitleAndInTheTitleQuits) {
  SceneCode = SceneGame;
  GameInit(0);
  shellWindowHandler.OnKeyDown(KeyEscape);
  EXPECT_EQ(SceneCode, SceneTitle);
  EXPECT_TRUE(window_.events.empty());
  EXPECT_FALSE(fs::exists(SettingsPath));  // no quit, nothing saved

  shellWindowHandler.OnKeyDown(KeyEscape);
  EXPECT_EQ(SceneCode, SceneQuit);
  EXPECT_TRUE(fs::exists(SettingsPath));
  // The close request destroys the window, which posts the quit message.
  int code = -1;
  LoopPass pass;
  int passes = 0;
  while ((pass = MainLoopPass(&code)) != LoopPass::Quit && passes < 10) ++passes;
  EXPECT_EQ(pass, LoopPass::Quit);
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(window_.destroyed);
  TitleTeardown();  // quitting from the title leaves its pictures to the end of the process
}

TEST_F(ShellTest, LeavingTheQuitSceneRepeatedlyIsHarmless) {
  SceneCode = SceneQuit;
  settings.difficulty = 3;
  for (int i = 0; i < 3; ++i) LeaveScene();
  EXPECT_EQ(commonImage, nullptr);
  Settings stored{};
  std::ifstream in(SettingsPath, std::ios::binary);
  in.read(reinterpret_cast<char*>(&stored), sizeof stored);
  EXPECT_EQ(in.gcount(), 76);
  EXPECT_EQ(stored.difficulty, 3);  // written again each time, with the latest values
  EXPECT_TRUE(fs::exists(RankingPath));

  // The quit scene's own frame leaves again and posts the quit message.
  StepToDue();
  EXPECT_EQ(FrameUpdate(), 1);
  ASSERT_FALSE(window_.events.empty());
  EXPECT_EQ(window_.events.back().type, NullWindow::EventType::Quit);
}

// Records how far the next frame was whenever the loop slept.
class SleepWatchClock : public FakeClock {
 public:
  void Sleep(uint32_t ms) override {
    sleeps.push_back({ms * 1000, PacerIdleMilliseconds()});
    FakeClock::Sleep(ms);
  }
  void SleepMicroseconds(uint32_t us) override {
    sleeps.push_back({us, PacerIdleMilliseconds()});
    FakeClock::SleepMicroseconds(us);
  }
  std::vector<std::pair<uint32_t, uint32_t>> sleeps;  // microseconds, ms the pacer found to wait
};

TEST_F(ShellTest, TheLoopSleepsUntilTheFrameIsDueWithoutSpinningOrOversleeping) {
  // The clock moves only while the loop sleeps: a loop that spun would never get there.
  for (uint32_t start : {5000u, 5007u, 5016u}) {
    SCOPED_TRACE(start);
    window_.events.clear();
    SleepWatchClock clock;
    clock.now = start;
    platform.clock = &clock;
    ResetFramePacer(60);
    clock.Advance(1);  // the next frame is 15 or 16 ms away
    uint32_t due = NextFrameDueTime();
    SceneCode = SceneQuit;  // its first frame ends the loop
    EXPECT_EQ(RunMainLoop(), 0);
    EXPECT_EQ(clock.now, due);  // not a millisecond late
    ASSERT_FALSE(clock.sleeps.empty());
    int shortSleeps = 0;
    for (auto [us, ahead] : clock.sleeps) {
      EXPECT_GT(ahead, 0u);
      if (us < 1000) {
        ++shortSleeps;
        EXPECT_EQ(ahead, 1u);  // only the last millisecond is slept in short steps
      } else {
        EXPECT_LT(us / 1000, ahead);  // a whole-millisecond sleep ends before the frame is due
      }
    }
    EXPECT_LE(shortSleeps, 5);
  }
  platform.clock = &clock_;
}

// Records what start-up asked of the machine.
class RecordingHost : public ShellHost {
 public:
  bool CreateMainWindow(bool fullScreen, int width, int height, std::string* error) override {
    asked = {fullScreen, width, height};
    if (failWindow) return *error = "no display", false;
    platform.window = &window;
    return true;
  }
  bool CreateGraphicsDevice(std::string* error) override {
    if (failDevice) return *error = "no OpenGL 2.1 context", false;
    platform.device = &device;
    return true;
  }
  uint32_t RandomSeed() override { return 1; }
  void AdjustOptions(Options& o) override { ApplyOverrides(overrides, o); }

  OptionOverrides overrides;
  struct Asked {
    bool fullScreen;
    int width, height;
    bool operator==(const Asked&) const = default;
  } asked{};
  bool failWindow = false, failDevice = false;
  NullWindow window;
  RecordingDevice device;
};

TEST_F(ShellTest, StartUpSizesTheWindowFromTheSettingAndCtrlInvertsFullScreen) {
  struct Case {
    int32_t windowSize;
    bool ctrl;
    RecordingHost::Asked asked;
    int32_t windowMode = -1;  // --windowed 0, --fullscreen 1
  };
  const Case cases[] = {
      {5, false, {true, 640, 480}},
      {5, true, {false, 640, 480}},
      {0, false, {false, 640, 480}},
      {2, false, {false, 1024, 768}},
      {4, false, {false, 1280, 960}},
      {3, true, {true, 640, 480}},
      // The command line's choice, which Ctrl still inverts.
      {5, false, {false, 640, 480}, 0},
      {2, false, {false, 1024, 768}, 0},
      {2, false, {true, 640, 480}, 1},
      {2, true, {false, 1024, 768}, 1},
      {5, true, {true, 640, 480}, 0},
  };
  ReleaseRenderDevice();
  platform.window = nullptr;
  platform.device = nullptr;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.windowSize);
    Settings stored;
    SetDefaultSettings(stored);
    stored.windowSize = c.windowSize;
    ASSERT_EQ(SaveSettings(stored), 1);
    keyboard_.Set(KeyLControl, c.ctrl);
    windowModeRequest = c.windowMode;
    RecordingHost host;
    ASSERT_TRUE(ShellStartUp(host));
    windowModeRequest = -1;
    EXPECT_EQ(host.asked, c.asked);
    EXPECT_EQ(FullScreen, c.asked.fullScreen ? 1u : 0u);
    EXPECT_EQ(SceneCode, SceneTitle);
    EXPECT_EQ(framePacer.targetRate, 60u);
    EXPECT_EQ(settings.windowSize, c.windowSize);  // the override is for this run only
    ShellShutDown();
    platform.window = nullptr;
    platform.device = nullptr;
  }
}

TEST_F(ShellTest, StartUpStopsWithAMessageWhenTheWindowOrTheDeviceCannotBeHad) {
  ReleaseRenderDevice();
  platform.window = nullptr;
  platform.device = nullptr;
  {
    RecordingHost host;
    host.failWindow = true;
    std::string error;
    EXPECT_FALSE(ShellStartUp(host, &error));
    EXPECT_EQ(error, "cannot create the window: no display");
  }
  {
    RecordingHost host;
    host.failDevice = true;
    std::string error;
    EXPECT_FALSE(ShellStartUp(host, &error));
    EXPECT_EQ(error, "cannot create the graphics device: no OpenGL 2.1 context");
    // The window exists by then, so the message is also shown on it.
    EXPECT_EQ(host.window.messages, std::vector<std::string>{error});
  }
  platform.window = nullptr;
}

TEST_F(ShellTest, StartUpHandsTheOptionsFileAndTheCommandLineToTheDevice) {
  ReleaseRenderDevice();
  platform.window = nullptr;
  platform.device = nullptr;
  std::ofstream(OptionsPath) << "scale-filter = integer\ninternal-scale = 3\nvsync = off\n";
  RecordingHost host;
  std::string error;
  ASSERT_TRUE(AddDisplayArg("--internal-scale", "2", &host.overrides, &error)) << error;
  EXPECT_FALSE(AddDisplayArg("--vsync", "maybe", &host.overrides, &error));
  EXPECT_EQ(error, "--vsync: expected on or off, got \"maybe\"");
  ASSERT_TRUE(ShellStartUp(host));
  const gfx::PresentSettings s = host.device.GetPresentSettings();
  EXPECT_EQ(s.filter, gfx::PresentFilter::SharpInteger);
  EXPECT_FALSE(s.vsync);
  EXPECT_EQ(s.internalScale, 2) << "the command line wins for this run";
  // Saving the options (the options screen does on leaving) keeps the file's
  // value of what the command line gave, unless the player changed it since.
  auto saved = [] {
    EXPECT_TRUE(SaveOptions());
    std::ifstream in(OptionsPath);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  EXPECT_NE(saved().find("internal-scale = 3\n"), std::string::npos);
  options.internalScale = 4;
  EXPECT_NE(saved().find("internal-scale = 4\n"), std::string::npos);
  ShellShutDown();
  platform.window = nullptr;
  platform.device = nullptr;
}

}  // namespace
}  // namespace nimbrel
