// A keyboard double for the input tests: a set of held virtual keys and the focus.
#pragma once

#include <set>

#include "platform/platform.h"

namespace nimbrel {

class FakeInputKeyboard : public Keyboard {
 public:
  bool KeyDown(int virtualKey) override { return held.count(virtualKey) != 0; }
  bool HasFocus() override { return focus; }

  std::set<int> held;
  bool focus = true;
};

}  // namespace nimbrel
