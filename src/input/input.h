// Keyboard and controller folded once per logic frame into 20 input slots, each
// with a press / hold / release / repeat code, and the map of game actions.
#pragma once

#include <cstdint>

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
  Decide = 0,    // menu group: actions 0-2
  Cancel = 1,
  DemoSkip = 2,
  Attack = 3,    // play group: actions 3-6
  Jump = 4,
  Bomber = 5,
  Pause = 6,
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

}  // namespace nimbrel
