#include "platform/null/fake_keyboard.h"

namespace nimbrel {

bool FakeKeyboard::KeyDown(int virtualKey) {
  if (virtualKey < 0 || virtualKey >= static_cast<int>(down.size())) return false;
  // The generic modifier codes answer for either side, as the system's key state does.
  switch (virtualKey) {
    case KeyShift: return down[KeyShift] || down[KeyLShift] || down[KeyLShift + 1];
    case KeyControl: return down[KeyControl] || down[KeyLControl] || down[KeyLControl + 1];
    case KeyMenu: return down[KeyMenu] || down[KeyLMenu] || down[KeyLMenu + 1];
    default: return down[virtualKey];
  }
}

void FakeKeyboard::Set(int virtualKey, bool isDown) {
  if (virtualKey >= 0 && virtualKey < static_cast<int>(down.size())) down[virtualKey] = isDown;
}

}  // namespace nimbrel
