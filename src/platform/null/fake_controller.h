// A controller double: tests set what it reports.
#pragma once

#include "platform/platform.h"

namespace nimbrel {

class FakeController : public Controller {
 public:
  bool Open() override {
    ++openCalls;
    return attached;
  }
  bool Read(ControllerState& out) override {
    if (!attached) return false;
    out = state;
    return true;
  }

  bool attached = false;
  ControllerState state;
  int openCalls = 0;
};

}  // namespace nimbrel
