/*
 * Drives the input slots frame by frame through a fake keyboard and a fake controller and checks
 * the code each slot reports. A test changes what the fakes hold, calls UpdateInput once per logic
 * frame and then reads the slots. The codes depend on how many frames a slot has been down, so the
 * number and order of updates matter, and InitInput starts the count afresh.
 */
#include <gtest/gtest.h>

#include <vector>

#include "files/settings.h"
#include "global_records.h"
#include "input/input.h"
#include "platform/null/fake_controller.h"
#include "platform/null/fake_input_keyboard.h"
#include "platform/platform.h"

namespace nimbrel {
namespace {

class InputButtons : public GlobalRecordsTest {
 protected:
  // The fakes must be in place before InitInput, which looks for a controller and reports whether
  // it found one. Tests that attach the pad later call it again, except where picking the pad up
  // without it is the point.
  void SetUp() override {
    platform.keyboard = &keys;
    platform.controller = &pad;
    InitInput();
  }

  // Runs one logic frame and returns the slot's code.
  int Frame(int slot) {
    UpdateInput();
    return GetButtonState(slot);
  }

  FakeInputKeyboard keys;
  FakeController pad;
};

// The full life of a press: 3 once, 1 until the 15th frame, 5 from the 16th, then 2, then 0.
TEST_F(InputButtons, HeldTwentyFramesFromKeyOrControllerButton) {
  // One frame pressed, 14 held and 5 repeating add up to the 20 frames of the loop below.
  std::vector<int> expected = {3};
  expected.insert(expected.end(), 14, ButtonHeld);
  expected.insert(expected.end(), 5, ButtonRepeat);
  for (bool fromPad : {false, true}) {
    SCOPED_TRACE(fromPad ? "controller button 1" : "key Z");
    pad.attached = fromPad;
    InitInput();
    std::vector<int> seen;
    for (int f = 0; f < 20; ++f) {
      if (fromPad)
        pad.state.buttons[0] = true;
      else
        keys.held.insert('Z');
      seen.push_back(Frame(SlotButton1));
    }
    EXPECT_EQ(seen, expected);
    pad.state.buttons[0] = false;
    keys.held.clear();
    EXPECT_EQ(Frame(SlotButton1), ButtonReleased);
    EXPECT_EQ(Frame(SlotButton1), ButtonUp);
  }
}

TEST_F(InputButtons, EveryKeyDrivesOnlyItsOwnSlot) {
  for (int slot = 0; slot < InputSlotCount; ++slot) {
    SCOPED_TRACE(slot);
    // Without the restart, the key of the previous round would read as released here instead of
    // up.
    InitInput();
    keys.held = {KeyTable[slot]};
    UpdateInput();
    for (int other = 0; other < InputSlotCount; ++other)
      EXPECT_EQ(GetButtonState(other), other == slot ? ButtonPressed : ButtonUp) << "slot " << other;
  }
  // Button 16 is the top-row 4 key.
  EXPECT_EQ(KeyTable[SlotButton16], '4');
}

TEST_F(InputButtons, BackgroundReadsUpButStateKeepsAdvancing) {
  keys.held = {'Z', KeyLeft};
  keys.focus = false;
  for (int f = 0; f < 3; ++f) {
    UpdateInput();
    for (int slot = 0; slot < InputSlotCount; ++slot) EXPECT_EQ(GetButtonState(slot), ButtonUp);
  }
  // The frames in the background still counted: the key is held, not newly pressed.
  keys.focus = true;
  // This is the fourth frame with the key down. Had the background frames been dropped, it would
  // read as pressed.
  EXPECT_EQ(Frame(SlotButton1), ButtonHeld);
  EXPECT_EQ(GetButtonState(SlotLeft), ButtonHeld);
}

TEST_F(InputButtons, InitInputRestartsEverySlot) {
  keys.held = {'X'};
  // 20 frames are enough to pass the 16th, where repeating starts, so the restart below has a long
  // count to clear.
  for (int f = 0; f < 20; ++f) UpdateInput();
  ASSERT_EQ(GetButtonState(SlotButton1 + 1), ButtonRepeat);
  EXPECT_EQ(InitInput(), 0);  // no controller attached
  EXPECT_EQ(GetButtonState(SlotButton1 + 1), ButtonUp);
  EXPECT_EQ(Frame(SlotButton1 + 1), ButtonPressed);
}

TEST_F(InputButtons, ControllerCodeWinsOverTheKeyAndHandsOverOnRelease) {
  pad.attached = true;
  EXPECT_EQ(InitInput(), 1);
  pad.state.buttons[0] = true;
  keys.held = {'Z'};
  EXPECT_EQ(Frame(SlotButton1), ButtonPressed);
  EXPECT_EQ(Frame(SlotButton1), ButtonHeld);
  // Z stays down throughout, yet the pad's release is reported first. The key takes over one frame
  // later with a count of its own.
  pad.state.buttons[0] = false;
  EXPECT_EQ(Frame(SlotButton1), ButtonReleased);
  EXPECT_EQ(Frame(SlotButton1), ButtonPressed);  // the key counts as newly pressed
  EXPECT_EQ(Frame(SlotButton1), ButtonHeld);
}

// The axes run to 1000, so a third is 333.3: 333 is still at rest and 334 is a direction.
TEST_F(InputButtons, StickCountsOnlyStrictlyBeyondAThird) {
  struct Case {
    int32_t x, y;
    int downSlot;  // -1: no direction
  } cases[] = {
      {333, 0, -1},   {334, 0, SlotRight}, {-333, 0, -1},  {-334, 0, SlotLeft},
      {0, 333, -1},   {0, 334, SlotDown},  {0, -333, -1},  {0, -1000, SlotUp},
  };
  pad.attached = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "x=" << c.x << " y=" << c.y);
    InitInput();
    pad.state.x = c.x;
    pad.state.y = c.y;
    UpdateInput();
    for (int slot = SlotUp; slot <= SlotRight; ++slot)
      EXPECT_EQ(GetButtonState(slot), slot == c.downSlot ? ButtonPressed : ButtonUp) << "slot " << slot;
  }
}

TEST_F(InputButtons, PadPulledOutReleasesItsSlotsAndPluggedInIsRead) {
  pad.attached = true;
  InitInput();
  pad.state.buttons[15] = true;  // button 16
  EXPECT_EQ(Frame(SlotButton16), ButtonPressed);
  pad.attached = false;
  EXPECT_EQ(Frame(SlotButton16), ButtonReleased);
  EXPECT_EQ(Frame(SlotButton16), ButtonUp);
  keys.held = {'4'};
  EXPECT_EQ(Frame(SlotButton16), ButtonPressed);
  keys.held.clear();
  // This frame uses up the key's release, so the slot is up again before the pad comes back.
  Frame(SlotButton16);
  // Plugged in again without a new activation.
  pad.attached = true;
  EXPECT_EQ(Frame(SlotButton16), ButtonPressed);
}

TEST_F(InputButtons, NoControllerBackendLeavesTheKeyboardWorking) {
  platform.controller = nullptr;
  EXPECT_EQ(InitInput(), 0);
  keys.held = {KeyDown};
  EXPECT_EQ(Frame(SlotDown), ButtonPressed);
}

TEST_F(InputButtons, CorruptSlotNumbersReadUp) {
  keys.held = {'Z'};
  UpdateInput();
  for (int slot : {-1, 20, 255}) EXPECT_EQ(GetButtonState(slot), ButtonUp) << slot;
  // Written straight into the map, without AssignActionSlot and its range check, so the lookup
  // itself has to cope with 200.
  settings.buttonMap[ActionAttack] = 200;
  settings.buttonMap[ActionJump] = SlotButton1;
  EXPECT_EQ(GetActionState(ActionAttack), ButtonUp);
  EXPECT_EQ(GetActionState(ActionJump), ButtonPressed);
}

}  // namespace
}  // namespace nimbrel
