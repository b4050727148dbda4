// A window without a screen: events are queued by the test or the headless
// runner and handed to the shell one per pump.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace nimbrel {

class NullWindow : public Window {
 public:
  enum class EventType { Destroy, Activate, KeyDown, HotKey, Quit };
  struct Event {
    EventType type;
    int value;
  };

  bool PumpOne(WindowHandler& handler, bool& quit, int& exitCode) override;
  void PostQuit(int exitCode) override { events.push_back({EventType::Quit, exitCode}); }
  // The close request destroys the window when it is pumped, as closing does.
  void Close() override { events.push_back({EventType::Destroy, 0}); }
  void MessageBox(const std::string& title, const std::string& text) override { messages.push_back(text); }

  void Queue(EventType type, int value = 0) { events.push_back({type, value}); }
  bool Shown() override { return shown; }

  bool shown = true;  // false: as if minimised

  std::deque<Event> events;
  std::vector<std::string> messages;
  bool destroyed = false;
};

}  // namespace nimbrel
