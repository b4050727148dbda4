// The title scene on test doubles: a scratch working folder, the recording device,
// a scripted keyboard read through the real input slots, and the null audio output
// with the three menu sounds loaded, so a test can tell which sound a frame played.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "app/shell.h"
#include "common/text.h"
#include "files/ranking.h"
#include "files/settings.h"
#include "game/game.h"
#include "input/input.h"
#include "platform/null/fake_keyboard.h"
#include "platform/null/recording_device.h"
#include "platform/platform.h"
#include "render/device.h"
#include "render/fade.h"
#include "global_records.h"
#include "scratch_folder.h"
#include "sound_test_support.h"
#include "title/title.h"
#include "title/widget_slots.h"

namespace nimbrel::testing {

class TitleTest : public GlobalRecordsTest {
 protected:
  void SetUp() override {
    std::filesystem::create_directories("DATA/SE");

    platform.keyboard = &keyboard_;
    platform.device = &device_;
    platform.audio = &audio_;
    ASSERT_EQ(CreateRenderDevice(&device_, false), 1);
    device_.SetLogging(false);
    sound.effectVolume = 1.0f;
    sound.effectsEnabled = 1;
    music.volume.store(1.0f);
    music.enabled.store(1);
    ASSERT_EQ(InitSound(nullptr), 1);
    const std::string wav = MakeWav({}, std::vector<int16_t>(2000, 1000));
    for (int slot = 0; slot < 3; ++slot) {
      const std::string path = "DATA/SE/MENU" + std::to_string(slot) + ".WAV";
      std::ofstream(path, std::ios::binary) << wav;
      ASSERT_EQ(LoadSoundEffect(slot, path.c_str()), 1);
    }

    SetDefaultSettings(settings);
    ranking = RankingTables{};
    RunFlags = 0;
    InitInput();
    SceneCode = SceneTitle;
  }

  void TearDown() override {
    if (SceneCode == SceneTitle) {
      TitleTeardown();
    } else if (SceneCode == SceneGame) {
      GameTeardown();
    }
    ShutdownSound();
    ReleaseRenderDevice();
  }

  // One logic frame of the title scene with the given keys down (all others up),
  // as the shell runs it. Does nothing once the scene has been left.
  void Frame(std::initializer_list<int> keys = {}) {
    keyboard_.ReleaseAll();
    for (int key : keys) keyboard_.Set(key, true);
    UpdateInput();
    if (SceneCode != SceneTitle) return;
    TitleUpdate();
    TitleDraw();
    ChangeScene();
  }
  void Frames(int n, std::initializer_list<int> keys = {}) {
    for (int i = 0; i < n; ++i) Frame(keys);
  }
  // Runs idle frames until the current screen's next update is the given sceneFrame.
  void RunTo(int32_t frame) {
    while (SceneCode == SceneTitle && sceneFrame < frame) Frame();
  }
  // A key tapped for one frame at the first frame that takes input, then let go.
  void Tap(int key) {
    RunTo(10);
    Frame({key});
    Frame();
  }

  // Starts the scene and walks to a screen the way the player does; the sounds
  // of the way there are forgotten.
  void StartAt(int32_t screen) {
    WalkTo(screen);
    Sounds();
  }
  void WalkTo(int32_t screen) {
    TitleInit();
    if (screen == ScreenSplash) return;
    Tap('Z');  // splash -> title
    if (screen == ScreenTitle) return;
    Tap('Z');  // title -> main menu
    if (screen == ScreenMainMenu) return;
    if (screen == ScreenSystemSettings || screen == ScreenButtonSettings) {
      Tap(KeyDown);
      Tap(KeyDown);
      Tap(KeyDown);
      if (screen == ScreenButtonSettings) Tap(KeyDown);
      RunTo(10);
      Frames(2, {'Z'});  // Decide still down when the config step looks
      Frame();
      ASSERT_EQ(menuState.currentScreen, screen);
      return;
    }
    if (screen == ScreenRanking) {
      Tap(KeyDown);
      Tap(KeyDown);
      Tap('Z');
      ASSERT_EQ(menuState.currentScreen, screen);
    }
  }

  // The menu sounds that started since the last call: "0", "1", "2" in slot order.
  std::string Sounds() {
    std::string out;
    for (int slot = 0; slot < 3; ++slot) {
      if (sound.slots[slot] && sound.slots[slot]->IsPlaying()) {
        out += std::to_string(slot);
        StopSoundEffect(slot);
      }
    }
    return out;
  }

  static std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  static std::string Text(int widget) { return menuWidgets[widget].text; }
  static bool Active(int widget) { return (menuWidgets[widget].flags & WidgetActive) != 0; }
  static float X(int widget) { return menuWidgets[widget].move.current.x; }
  static float Y(int widget) { return menuWidgets[widget].move.current.y; }

  ScratchFolder dir_{"title", ScratchFolder::Enter::Yes};  // the working folder
  FakeKeyboard keyboard_;
  RecordingDevice device_;
  NullAudio audio_;
};

}  // namespace nimbrel::testing
