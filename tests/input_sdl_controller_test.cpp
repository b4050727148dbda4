/*
 * Checks the SDL controller code against virtual joysticks, so no hardware is needed. A test
 * attaches devices, sets their buttons and axes, calls VJ::Update and then reads one
 * ControllerState, with 16 buttons and a stick running from -1000 to 1000. The Open inside the
 * skip macro doubles as the first look for devices, so it has to come before a virtual one is
 * attached.
 */
#include <gtest/gtest.h>

#include "platform/null/fake_controller.h"
#include "platform/sdl/sdl_controller.h"

namespace nimbrel {
namespace {

using VJ = VirtualJoystick;

// These tests drive virtual devices and expect them to be the only ones.
#define SKIP_IF_REAL_DEVICE(controller)                                   \
  if ((controller)->Open()) GTEST_SKIP() << "a real controller is attached"

TEST(InputSdlController, NoDeviceReadsAbsent) {
  auto controller = CreateSdlController();
  SKIP_IF_REAL_DEVICE(controller);
  ControllerState state;
  EXPECT_FALSE(controller->Read(state));
}

TEST(InputSdlController, PadButtonsAndSticksInTheGamesTerms) {
  auto controller = CreateSdlController();
  SKIP_IF_REAL_DEVICE(controller);
  auto pad = VJ::Attach(true);
  ASSERT_NE(pad, nullptr);
  ASSERT_TRUE(controller->Open());

  // The triggers are axes on the device but buttons 11 and 12 in the game, so they are pulled
  // fully to 32767 instead of being pressed.
  struct Case {
    int padButton;  // -1: left trigger, -2: right trigger
    int button;     // 0-based index of the game's buttons 1..16
  } cases[] = {
      {VJ::PadA, 0},          {VJ::PadB, 1},           {VJ::PadX, 2},          {VJ::PadY, 3},
      {VJ::PadLeftShoulder, 4}, {VJ::PadRightShoulder, 5}, {VJ::PadBack, 6},     {VJ::PadStart, 7},
      {VJ::PadLeftStick, 8},  {VJ::PadRightStick, 9},  {-1, 10},               {-2, 11},
      {VJ::PadGuide, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button + 1);
    if (c.padButton >= 0) pad->SetButton(c.padButton, true);
    else pad->SetAxis(c.padButton == -1 ? VJ::PadTriggerLeft : VJ::PadTriggerRight, 32767);
    VJ::Update();
    ControllerState state;
    ASSERT_TRUE(controller->Read(state));
    // All 16 buttons are compared, so an input that also sets a neighbour fails. Each input is let
    // go before the next row for the same reason.
    for (int b = 0; b < 16; ++b) EXPECT_EQ(state.buttons[b], b == c.button) << "button " << b + 1;
    if (c.padButton >= 0) pad->SetButton(c.padButton, false);
    else pad->SetAxis(c.padButton == -1 ? VJ::PadTriggerLeft : VJ::PadTriggerRight, 0);
  }

  // Half deflection is 16384 of 32768 and gives 500. Full right is just 32767 but must still give
  // 1000, where a truncating division by 32768 would give 999.
  struct Stick {
    int16_t x, y;
    int dpad;  // -1: none
    int32_t wantX, wantY;
  } sticks[] = {
      {32767, -32768, -1, 1000, -1000},
      {16384, 0, -1, 500, 0},
      {0, 0, VJ::PadDpadLeft, -1000, 0},
      {0, 0, VJ::PadDpadDown, 0, 1000},
      {32767, 0, VJ::PadDpadLeft, -1000, 0},  // the D-pad wins over the stick
  };
  for (const Stick& s : sticks) {
    SCOPED_TRACE(testing::Message() << s.x << "," << s.y << " dpad " << s.dpad);
    pad->SetAxis(VJ::PadLeftX, s.x);
    pad->SetAxis(VJ::PadLeftY, s.y);
    if (s.dpad >= 0) pad->SetButton(s.dpad, true);
    VJ::Update();
    ControllerState state;
    ASSERT_TRUE(controller->Read(state));
    EXPECT_EQ(state.x, s.wantX);
    EXPECT_EQ(state.y, s.wantY);
    // The D-pad has to be let go because it would override the stick of the next row; the axes are
    // simply overwritten.
    if (s.dpad >= 0) pad->SetButton(s.dpad, false);
  }
}

TEST(InputSdlController, PlainJoystickReadsItsOwnButtonsAxesAndHat) {
  auto controller = CreateSdlController();
  SKIP_IF_REAL_DEVICE(controller);
  auto stick = VJ::Attach(false);
  ASSERT_NE(stick, nullptr);
  ASSERT_TRUE(controller->Open());
  stick->SetButton(15, true);
  stick->SetAxis(0, -16384);
  // The hat pushed up sets y to -1000 and leaves x to axis 0, where -16384 gives -500.
  stick->SetHat(true, false, false, false);
  VJ::Update();
  ControllerState state;
  ASSERT_TRUE(controller->Read(state));
  EXPECT_TRUE(state.buttons[15]);
  EXPECT_FALSE(state.buttons[0]);
  EXPECT_EQ(state.x, -500);
  EXPECT_EQ(state.y, -1000);
}

TEST(InputSdlController, PadPluggedInLaterIsPickedUpAndPulledOutReadsAbsent) {
  auto controller = CreateSdlController();
  SKIP_IF_REAL_DEVICE(controller);
  ControllerState state;
  auto pad = VJ::Attach(true);
  ASSERT_NE(pad, nullptr);
  pad->SetButton(VJ::PadA, true);
  VJ::Update();
  // The last Open was the one in the skip macro, before the pad existed, so Read has to find the
  // new device itself.
  ASSERT_TRUE(controller->Read(state));  // without a new Open
  EXPECT_TRUE(state.buttons[0]);
  pad->Detach();
  VJ::Update();
  EXPECT_FALSE(controller->Read(state));
  // The second read makes sure the pad stays absent after the read that first noticed the loss.
  EXPECT_FALSE(controller->Read(state));
}

TEST(InputSdlController, EveryPadIsReadMergedAndARawJoystickHidesNone) {
  auto controller = CreateSdlController();
  SKIP_IF_REAL_DEVICE(controller);
  // The raw joystick comes first in SDL's list and never rests.
  auto stick = VJ::Attach(false);
  auto first = VJ::Attach(true);
  auto second = VJ::Attach(true);
  ASSERT_NE(stick, nullptr);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  stick->SetButton(2, true);
  stick->SetAxis(0, 32767);
  first->SetButton(VJ::PadA, true);
  // About 244 on the game's scale, against the full 1000 of the second pad. The values are not
  // added up: the larger deflection is taken whole.
  first->SetAxis(VJ::PadLeftY, 8000);  // resting-ish
  second->SetButton(VJ::PadStart, true);
  second->SetAxis(VJ::PadLeftY, -32768);
  VJ::Update();
  ASSERT_TRUE(controller->Open());
  ControllerState state;
  ASSERT_TRUE(controller->Read(state));
  // Button 1 comes from the first pad and button 8 from the second. Index 2, held on the raw
  // joystick, must stay up.
  for (int b = 0; b < 16; ++b) EXPECT_EQ(state.buttons[b], b == 0 || b == 7) << "button " << b + 1;
  EXPECT_EQ(state.x, 0) << "the raw joystick is not read while pads are attached";
  EXPECT_EQ(state.y, -1000) << "the stick pushed furthest wins";

  // Both pads gone: the raw joystick is read again, without a new Open.
  first->Detach();
  second->Detach();
  VJ::Update();
  // The joystick has held button 2 and its axis since the start, so they show as soon as the pads
  // no longer hide it.
  ASSERT_TRUE(controller->Read(state));
  EXPECT_TRUE(state.buttons[2]);
  EXPECT_EQ(state.x, 1000);
}

TEST(InputSdlController, RumbleOnAPadWithoutMotorsChangesNothing) {
  auto controller = CreateSdlController();
  SKIP_IF_REAL_DEVICE(controller);
  auto pad = VJ::Attach(true);
  ASSERT_NE(pad, nullptr);
  ASSERT_TRUE(controller->Open());
  // The virtual pad has nothing to shake, so the test is that it can still be read afterwards and
  // keeps the generic layout.
  controller->Rumble(2.0f, 100);
  ControllerState state;
  EXPECT_TRUE(controller->Read(state));
  EXPECT_EQ(controller->LastLayout(), PadLayout::Generic);
}

}  // namespace
}  // namespace nimbrel
