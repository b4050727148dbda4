// A keyboard whose keys are set by the test or the input script.
#pragma once

#include <array>

#include "platform/platform.h"

namespace nimbrel {

class FakeKeyboard : public Keyboard {
 public:
  bool KeyDown(int virtualKey) override;
  bool HasFocus() override { return focus; }

  void Set(int virtualKey, bool isDown);
  void ReleaseAll() { down.fill(false); }

  std::array<bool, 256> down{};
  bool focus = true;
};

}  // namespace nimbrel
