// The page around the browser build (web/page.js): the frame loop the browser
// runs, and what the game tells the page.
#pragma once

#include <string>

namespace nimbrel {

// Calls `frame` once per display frame (the browser's animation frames) from
// when the current call returns; a page may not loop by itself.
void RunFrameLoop(void (*frame)());
void StopFrameLoop();

// Tells the page what became of the game: "started", "quit", "error" (with the
// reason), "storage" (the saves cannot be kept).
void TellPage(const std::string& what, const std::string& text = "");

}  // namespace nimbrel
