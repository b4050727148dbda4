#include "platform/web/web_page.h"

#include <emscripten.h>

namespace nimbrel {

namespace {

EM_JS(void, TellPageJs, (const char* what, const char* text), {
  if (Module.nimbrelEvent) Module.nimbrelEvent(UTF8ToString(what), UTF8ToString(text));
});

}  // namespace

// 0: at the display's own rate; the game's pacer decides which calls run a frame.
void RunFrameLoop(void (*frame)()) { emscripten_set_main_loop(frame, 0, 0); }

void StopFrameLoop() { emscripten_cancel_main_loop(); }

void TellPage(const std::string& what, const std::string& text) { TellPageJs(what.c_str(), text.c_str()); }

}  // namespace nimbrel
