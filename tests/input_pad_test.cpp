// What the pads add to the input slots: which device the prompts follow, the
// fixed meanings of Start and Back in a game, and rumble on camera shakes.
#include <gtest/gtest.h>

#include "files/options.h"
#include "files/settings.h"
#include "game/game.h"
#include "global_records.h"
#include "input/input.h"
#include "platform/null/fake_controller.h"
#include "platform/null/fake_input_keyboard.h"
#include "platform/null/recording_device.h"
#include "platform/platform.h"
#include "render/device.h"
#include "stage/camera.h"

namespace nimbrel {
namespace {

class InputPad : public GlobalRecordsTest {
 protected:
  void SetUp() override {
    platform.keyboard = &keys;
    platform.controller = &pad;
    pad.attached = true;
    SetDefaultSettings(settings);
    options = Options{};
    InitInput();
  }
  // One frame with the given pad button (0-based, -1 none) and key down.
  void Frame(int button, int key = 0) {
    // The state is built anew each frame, so whatever the call does not name is released. Passing
    // the same button twice in a row holds it.
    pad.state = ControllerState{};
    if (button >= 0) pad.state.buttons[button] = true;
    keys.held.clear();
    if (key) keys.held.insert(key);
    UpdateInput();
  }

  FakeInputKeyboard keys;
  FakeController pad;
};

// The steps form one sequence with no restart between them, so each depends on what was down
// before it. In the fourth, button 0 is still held from the third and X is the new press, so the
// prompts change to the keyboard.
TEST_F(InputPad, PromptsFollowTheDeviceThatPressedLast) {
  pad.layout = PadLayout::PlayStation;
  struct Step {
    const char* what;
    int button;
    int key;
    bool padShown;
  } steps[] = {
      {"nothing pressed yet: the keyboard", -1, 0, false},
      {"a pad button", 0, 0, true},
      {"held on, nothing new", 0, 0, true},
      {"a key pressed while the pad is held", 0, 'X', false},
      {"nothing new: the last press stays", -1, 0, false},
      {"a pad button again", 3, 0, true},
      {"a key again", -1, 'Z', false},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    Frame(s.button, s.key);
    EXPECT_EQ(PadPromptsShown(), s.padShown);
  }
  pad.state = ControllerState{};
  // Z is still held from the last step, so the stick is the one new press in this frame.
  pad.state.y = 1000;  // the stick pressed down counts as a pad press
  UpdateInput();
  EXPECT_TRUE(PadPromptsShown());
  EXPECT_EQ(PromptLayout(), PadLayout::PlayStation);
}

TEST_F(InputPad, StartAndBackActOnlyFromThePadAndOnlyWhileNoPlayActionHasThem) {
  struct Case {
    const char* what;
    int button;  // 0-based pad button, -1 none
    int key;
    // GameActionCount stands for no remapping, since it is no action itself.
    GameAction remapped;  // given the Start or Back slot, or GameActionCount
    int slot;
    bool start, back;
  } cases[] = {
      {"Start", 7, 0, GameActionCount, 0, true, false},
      {"Back", 6, 0, GameActionCount, 0, false, true},
      {"the key on the Start slot is no Start", -1, 'F', GameActionCount, 0, false, false},
      {"Start given to Attack attacks only", 7, 0, ActionAttack, SlotPadStart, false, false},
      {"Back given to Bomber bombs only", 6, 0, ActionBomber, SlotPadBack, false, false},
      {"Start given to Pause pauses as Pause", 7, 0, ActionPause, SlotPadStart, false, false},
      {"a menu action on Start leaves it Start", 7, 0, ActionCancel, SlotPadStart, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Resetting the map undoes the remapping of the case before, and InitInput restarts the slots,
    // so the first Frame of each case is a fresh press even when the same button was held last
    // time.
    SetDefaultSettings(settings);
    if (c.remapped != GameActionCount) AssignActionSlot(c.remapped, c.slot);
    InitInput();
    Frame(c.button, c.key);
    EXPECT_EQ(PadStartPressed(), c.start);
    EXPECT_EQ(PadBackPressed(), c.back);
    Frame(c.button, c.key);  // held: pressed only once
    EXPECT_FALSE(PadStartPressed());
    EXPECT_FALSE(PadBackPressed());
  }
}

TEST_F(InputPad, CameraShakesRumbleThePadWhenTheOptionIsOn) {
  RecordingDevice device;
  ASSERT_EQ(CreateRenderDevice(&device, false), 1);
  SetProjection(0.7853982f, 0.1f, 3000);
  struct Case {
    const char* what;
    bool rumble, attached;
    int calls;
  } cases[] = {{"on", true, true, 1}, {"off", false, true, 0}, {"no pad", true, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    options.rumble = c.rumble;
    pad.attached = c.attached;
    // The fake pad is shared by the cases, so its counter is cleared for each. Strength and length
    // are compared just where a call is expected, because they may still hold the values of an
    // earlier case.
    pad.rumbleCalls = 0;
    Frame(-1);
    CameraInit();
    CameraShake(0.2f, 0.1f, 2, 1, 60);
    // 80 updates outlast the 61 frames of the shake, so a count of 1 shows that the pad is told
    // once per shake and not once per frame.
    for (int i = 0; i < 80; ++i) CameraUpdate();
    EXPECT_EQ(pad.rumbleCalls, c.calls);
    if (c.calls) {
      EXPECT_FLOAT_EQ(pad.rumbleStrength, 0.8f);
      // 61 frames at 60 a second, in whole milliseconds: 61000 / 60 = 1016.
      EXPECT_EQ(pad.rumbleMs, 61u * 1000u / 60u) << "the shake's hold and fade";
    }
  }
  // The device is a local of this test, so it is released before it goes out of scope.
  ReleaseRenderDevice();
}

}  // namespace
}  // namespace nimbrel
