// Scripted keys for the headless runner: lines "FRAME KEY COUNT" hold KEY down for
// COUNT logic frames from logic frame FRAME (frames count from 0); "#" starts a
// comment; blank lines are skipped.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace nimbrel {

struct ScriptedKey {
  uint32_t frame;
  int virtualKey;
  uint32_t count;
  int line;  // 1-based, for messages
};

// Pad inputs and the focus have codes of their own above the virtual keys:
// PAD_A .. (the pad's buttons 1..16) are kScriptPadButton + 0..15, PAD_LEFT,
// PAD_RIGHT, PAD_UP and PAD_DOWN the stick, and NOFOCUS takes the focus away
// from the window while it is held.
constexpr int kScriptPadButton = 0x1000;
constexpr int kScriptPadLeft = 0x1010;
constexpr int kScriptPadRight = 0x1011;
constexpr int kScriptPadUp = 0x1012;
constexpr int kScriptPadDown = 0x1013;
constexpr int kScriptNoFocus = 0x1020;

// The code of a script key name (UP, Z, ESCAPE, PRINT, PAD_A, ...), 0 if none.
int ScriptKeyCode(std::string_view name);

// Parses a whole script. On the first bad line returns false with a message
// that names the line ("line 3: unknown key \"SPACE\"").
bool ParseInputScript(std::string_view text, std::vector<ScriptedKey>* keys, std::string* error);

// Whether the script holds the key down during logic frame `frame`.
bool ScriptKeyDown(const std::vector<ScriptedKey>& keys, int virtualKey, uint32_t frame);

}  // namespace nimbrel
