// Keyboard and controller folded once per logic frame into 20 input slots, each
// with a press / hold / release / repeat code, and the map of game actions.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace nimbrel {

// Input slots: the four directions, then buttons 1 to 16.
enum InputSlot : int {
  SlotUp = 0,
  SlotDown = 1,
  SlotLeft = 2,
  SlotRight = 3,
  SlotButton1 = 4,
  SlotButton16 = 19,
  InputSlotCount = 20,
};

// Only these slots may be given to a game action (button 16 is readable only).
constexpr int FirstAssignableSlot = 4;
constexpr int LastAssignableSlot = 18;

// Bit 0 of a code is set exactly when the slot is down.
enum ButtonState : uint8_t {
  ButtonUp = 0,
  ButtonHeld = 1,
  ButtonReleased = 2,
  ButtonPressed = 3,
  ButtonRepeat = 5,  // down for 16 frames or more
};

// Frames a slot must be held before it reads ButtonRepeat.
constexpr int RepeatFrames = 16;

enum GameAction : int {
  ActionDecide = 0,    // menu group: actions 0-2
  ActionCancel = 1,
  ActionDemoSkip = 2,
  ActionAttack = 3,    // play group: actions 3-6
  ActionJump = 4,
  ActionBomber = 5,
  ActionPause = 6,
  GameActionCount = 7,
};

constexpr uint8_t DefaultButtonMap[GameActionCount] = {4, 5, 6, 4, 5, 6, 7};

// Virtual-key code of each slot's key; fixed, never changed.
extern const int KeyTable[InputSlotCount];

struct InputState {
  bool controllerPresent;
  uint8_t controllerCodes[InputSlotCount];   // the controller half
  uint8_t codes[InputSlotCount];             // final codes; the keyboard half works on these
  uint16_t controllerCounters[InputSlotCount];
  uint16_t keyboardCounters[InputSlotCount];
};

extern InputState inputState;

// Clears every state and counter and looks for the controller again. Run on
// every activation of the window. Returns 1 when a controller can be read.
int InitInput();

// Advances all 20 slots by one logic frame. Always returns 1.
int UpdateInput();

// The code of a slot from the last UpdateInput, or ButtonUp while the game
// window lacks the focus. Slots outside 0..19 (a corrupt map entry) read ButtonUp.
int GetButtonState(int slot);

// The controller half alone: the code a slot has from the pads, ButtonUp while
// the window lacks the focus.
int GetControllerButtonState(int slot);

// Slots of the pad's Back and Start buttons (buttons 7 and 8).
constexpr int SlotPadBack = SlotButton1 + 6;
constexpr int SlotPadStart = SlotButton1 + 7;

// The pad's Start and Back pressed this frame, each only while no play action
// (Attack, Jump, Bomber, Pause) is mapped to its button, so a remapped button
// keeps its one meaning.
bool PadStartPressed();
bool PadBackPressed();

// Makes `slot` read ButtonPressed for the rest of this frame, focus or not (the
// shell presses Pause's slot this way for the pad's Start and for a focus loss,
// so a replay records them as that press). The next UpdateInput forgets it.
void PressSlotThisFrame(int slot);

// Whether the last slot pressed came from a pad (the prompts then show its
// buttons), and that pad's layout. Only drawing reads these; the game never does.
bool PadPromptsShown();
PadLayout PromptLayout();

// Shakes the pads for a camera shake of amplitude `amplitude` lasting `frames`
// logic frames, when the rumble option is on.
void RumbleForShake(float amplitude, int32_t frames);

// A replay's codes for the current frame: while supplied, GetButtonState reads
// them, focus or not, instead of the devices' codes. nullptr goes back to the devices.
void SupplyInputCodes(const uint8_t* codes);

// GetButtonState of the slot that settings.buttonMap gives the action.
int GetActionState(GameAction action);

// Gives `slot` to `action` in settings.buttonMap. Another action of the same
// group (menu 0-2, play 3-6) that holds the slot gets the action's old slot.
// Returns 0 (and changes nothing) for an action outside 0..6 or a slot outside 4..18.
int AssignActionSlot(GameAction action, int slot);
int AssignActionSlot(uint8_t map[GameActionCount], GameAction action, int slot);

// settings.buttonMap becomes DefaultButtonMap.
void ResetActionMap();

// True when every action has an assignable slot and no two actions of one group
// (menu: Decide, Cancel, DemoSkip; play: Attack, Jump, Bomber, Pause) share one.
bool ActionMapIsPlayable(const uint8_t map[GameActionCount]);

}  // namespace nimbrel
