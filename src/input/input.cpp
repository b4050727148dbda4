#include "input/input.h"

#include <cstring>

#include "files/options.h"
#include "files/settings.h"
#include "platform/platform.h"

namespace nimbrel {

const int KeyTable[InputSlotCount] = {
    KeyUp,  // up
    KeyDown,  // down
    KeyLeft,  // left
    KeyRight,  // right
    'Z',  // button 1
    'X',  // button 2
    'C',  // button 3
    'V',  // button 4
    'A',  // button 5
    'S',  // button 6
    'D',  // button 7
    'F',  // button 8
    'Q',  // button 9
    'W',  // button 10
    'E',  // button 11
    'R',  // button 12
    '1',  // button 13
    '2',  // button 14
    '3',  // button 15
    '4',  // button 16
};

InputState inputState;

namespace {

// The device the player touched last, for the prompts only; kept apart from the
// input record. An activation starts again from the keyboard's look.
bool lastFromPad = false;
PadLayout lastLayout = PadLayout::Generic;
int pressedThisFrame = -1;  // PressSlotThisFrame's slot

// The stick counts as a direction only strictly beyond a third of its travel.
constexpr int32_t StickThreshold = 333;

uint8_t Transition(uint8_t previous, bool down) {
  if (previous & 1) return down ? ButtonHeld : ButtonReleased;
  return down ? ButtonPressed : ButtonUp;
}

uint8_t CountHold(uint8_t code, uint16_t& counter) {
  if (!(code & 1)) {
    counter = 0;
    return code;
  }
  if (counter < 65535) ++counter;
  return counter >= RepeatFrames ? uint8_t{ButtonRepeat} : code;
}

bool ControllerSlotDown(const ControllerState& pad, int slot) {
  switch (slot) {
    case SlotUp: return pad.y < -StickThreshold;
    case SlotDown: return pad.y > StickThreshold;
    case SlotLeft: return pad.x < -StickThreshold;
    case SlotRight: return pad.x > StickThreshold;
    default: return pad.buttons[slot - SlotButton1];
  }
}

}  // namespace

int InitInput() {
  std::memset(&inputState, 0, sizeof inputState);
  lastFromPad = false;
  inputState.controllerPresent = platform.controller != nullptr && platform.controller->Open();
  return inputState.controllerPresent ? 1 : 0;
}

int UpdateInput() {
  pressedThisFrame = -1;
  // A pad that is missing (never attached, or pulled out) reads as nothing held,
  // so its slots are released and the keyboard takes over instead of a button
  // staying down for ever.
  ControllerState pad;
  inputState.controllerPresent = platform.controller != nullptr && platform.controller->Read(pad);
  if (!inputState.controllerPresent) pad = ControllerState{};
  for (int slot = 0; slot < InputSlotCount; ++slot) {
    uint8_t code = Transition(inputState.controllerCodes[slot], ControllerSlotDown(pad, slot));
    inputState.controllerCodes[slot] = CountHold(code, inputState.controllerCounters[slot]);
    if (code == ButtonPressed) lastFromPad = true;
  }
  if (lastFromPad && inputState.controllerPresent) lastLayout = platform.controller->LastLayout();

  Keyboard* keyboard = platform.keyboard;
  for (int slot = 0; slot < InputSlotCount; ++slot) {
    // While the controller reports the slot, the key is not read and its
    // counter waits; the final code then picks up from the controller's code.
    if (inputState.controllerCodes[slot] != ButtonUp) {
      inputState.codes[slot] = inputState.controllerCodes[slot];
      continue;
    }
    bool down = keyboard != nullptr && keyboard->KeyDown(KeyTable[slot]);
    uint8_t code = Transition(inputState.codes[slot], down);
    if (code == ButtonPressed) lastFromPad = false;
    inputState.codes[slot] = CountHold(code, inputState.keyboardCounters[slot]);
  }
  return 1;
}

namespace {
bool codesSupplied;
uint8_t suppliedCodes[InputSlotCount];
}  // namespace

void SupplyInputCodes(const uint8_t* codes) {
  codesSupplied = codes != nullptr;
  if (codes) std::memcpy(suppliedCodes, codes, sizeof suppliedCodes);
}

int GetButtonState(int slot) {
  if (slot < 0 || slot >= InputSlotCount) return ButtonUp;
  if (codesSupplied) return suppliedCodes[slot];
  if (slot == pressedThisFrame) return ButtonPressed;
  if (platform.keyboard != nullptr && !platform.keyboard->HasFocus()) return ButtonUp;
  return inputState.codes[slot];
}

int GetControllerButtonState(int slot) {
  if (slot < 0 || slot >= InputSlotCount) return ButtonUp;
  if (platform.keyboard != nullptr && !platform.keyboard->HasFocus()) return ButtonUp;
  return inputState.controllerCodes[slot];
}

void RumbleForShake(float amplitude, int32_t frames) {
  if (!options.rumble || platform.controller == nullptr || !inputState.controllerPresent || frames <= 0) return;
  // The strongest shakes of the game are 0.2 across; they get most of the motors' force.
  const float strength = amplitude * 4.0f > 1.0f ? 1.0f : amplitude * 4.0f;
  platform.controller->Rumble(strength, static_cast<uint32_t>(frames) * 1000u / 60u);
}

bool PadPromptsShown() { return lastFromPad; }

void PressSlotThisFrame(int slot) { pressedThisFrame = slot; }

namespace {

bool PadPressedAlone(int slot) {
  for (int action = ActionAttack; action <= ActionPause; ++action) {
    if (settings.buttonMap[action] == slot) return false;
  }
  return GetControllerButtonState(slot) == ButtonPressed;
}

}  // namespace

bool PadStartPressed() { return PadPressedAlone(SlotPadStart); }
bool PadBackPressed() { return PadPressedAlone(SlotPadBack); }
PadLayout PromptLayout() { return lastLayout; }

int GetActionState(GameAction action) {
  if (action < 0 || action >= GameActionCount) return ButtonUp;
  return GetButtonState(settings.buttonMap[action]);
}

int AssignActionSlot(uint8_t map[GameActionCount], GameAction action, int slot) {
  if (action < 0 || action >= GameActionCount) return 0;
  if (slot < FirstAssignableSlot || slot > LastAssignableSlot) return 0;
  int first = action <= ActionDemoSkip ? ActionDecide : ActionAttack;
  int last = action <= ActionDemoSkip ? ActionDemoSkip : ActionPause;
  for (int other = first; other <= last; ++other) {
    if (other != action && map[other] == slot) {
      map[other] = map[action];
      break;
    }
  }
  map[action] = static_cast<uint8_t>(slot);
  return 1;
}

int AssignActionSlot(GameAction action, int slot) {
  return AssignActionSlot(settings.buttonMap, action, slot);
}

bool ActionMapIsPlayable(const uint8_t map[GameActionCount]) {
  for (int a = 0; a < GameActionCount; ++a) {
    if (map[a] < FirstAssignableSlot || map[a] > LastAssignableSlot) return false;
    const int last = a <= ActionDemoSkip ? ActionDemoSkip : ActionPause;
    for (int b = a + 1; b <= last; ++b) {
      if (map[b] == map[a]) return false;
    }
  }
  return true;
}

void ResetActionMap() { std::memcpy(settings.buttonMap, DefaultButtonMap, sizeof settings.buttonMap); }

}  // namespace nimbrel
