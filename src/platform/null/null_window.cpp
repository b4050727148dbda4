/*
 * Plays queued events back to the window handler in order, one per call, and returns false once
 * the queue is empty.
 */
#include "platform/null/null_window.h"

namespace nimbrel {

bool NullWindow::PumpOne(WindowHandler& handler, bool& quit, int& exitCode) {
  if (events.empty()) return false;
  Event e = events.front();
  // Popped before the handler runs, working from a copy, so a handler may queue further events
  // itself.
  events.pop_front();
  switch (e.type) {
    case EventType::Destroy:
      // A window is destroyed once; later close requests find nothing.
      if (!destroyed) {
        destroyed = true;
        handler.OnDestroy();
      }
      break;
    case EventType::Activate: handler.OnActivate(); break;
    case EventType::Deactivate: handler.OnDeactivate(); break;
    case EventType::KeyDown: handler.OnKeyDown(e.value); break;
    case EventType::HotKey: handler.OnHotKey(e.value); break;
    case EventType::Quit:
      quit = true;
      exitCode = e.value;
      break;
  }
  return true;
}

}  // namespace nimbrel
