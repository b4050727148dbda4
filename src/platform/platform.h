// The services the game asks of the machine. Game code reaches the machine only
// through these interfaces; the backends live in platform/sdl (the real program)
// and platform/null (tests and the headless tool).
#pragma once

#include <cstdint>
#include <string>

namespace nimbrel {

namespace gfx {
class Device;
}
class AudioDevice;

// Virtual-key codes of the keyboard table, with the values the game's key table uses
// (letters and digits are their ASCII upper-case codes).
enum VirtualKey : int {
  KeyBack = 0x08,
  KeyTab = 0x09,
  KeyReturn = 0x0D,
  KeyShift = 0x10,
  KeyControl = 0x11,
  KeyMenu = 0x12,  // Alt
  KeyEscape = 0x1B,
  KeySpace = 0x20,
  KeyLeft = 0x25,
  KeyUp = 0x26,
  KeyRight = 0x27,
  KeyDown = 0x28,
  KeySnapshot = 0x2C,  // Print Screen
  KeyLShift = 0xA0,
  KeyLControl = 0xA2,
  KeyLMenu = 0xA4,
};

// Millisecond clock, performance counter and a short sleep.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual uint32_t Milliseconds() = 0;     // wraps like a 32-bit system timer
  virtual uint64_t PerformanceCounter() = 0;
  virtual uint64_t PerformanceFrequency() = 0;
  virtual void Sleep(uint32_t ms) = 0;
  // A sleep shorter than a millisecond (the last stretch before a frame is due).
  virtual void SleepMicroseconds(uint32_t us) { Sleep((us + 999) / 1000); }
};

// The keyboard by virtual-key code, and whether the game window has the focus
// (stands in for the foreground-window test).
class Keyboard {
 public:
  virtual ~Keyboard() = default;
  virtual bool KeyDown(int virtualKey) = 0;
  virtual bool HasFocus() = 0;
};

// The first attached game controller: 16 buttons and the X/Y axes in -1000..1000.
struct ControllerState {
  bool buttons[16] = {};
  int32_t x = 0;
  int32_t y = 0;
};

class Controller {
 public:
  virtual ~Controller() = default;
  // Looks for the first attached controller again (on activation or hot-plug).
  // Returns true when one is open and readable.
  virtual bool Open() = 0;
  // Reads the current state; false when no controller is open.
  virtual bool Read(ControllerState& out) = 0;
};

// Hot-key ids of the three Print Screen variants, as OnHotKey reports them.
constexpr int kHotKeyPrint = 0xBF01;
constexpr int kHotKeyAltPrint = 0xBF02;
constexpr int kHotKeyShiftPrint = 0xBF03;

// What the window reports to the shell while events are pumped.
class WindowHandler {
 public:
  virtual ~WindowHandler() = default;
  virtual void OnDestroy() = 0;
  virtual void OnActivate() = 0;
  virtual void OnKeyDown(int virtualKey) = 0;
  // Print Screen alone (id 0xBF01), with Alt (0xBF02), with Shift (0xBF03).
  virtual void OnHotKey(int id) = 0;
};

class Window {
 public:
  virtual ~Window() = default;
  // Handles one pending event, if any, calling the handler. Returns false when
  // nothing was pending. Sets `quit` (and `exitCode`) once the quit message arrived.
  virtual bool PumpOne(WindowHandler& handler, bool& quit, int& exitCode) = 0;
  virtual void PostQuit(int exitCode) = 0;
  virtual void Close() = 0;  // asks the window to close; destruction follows via the pump
  virtual void MessageBox(const std::string& title, const std::string& text) = 0;
  // False while the window is minimised or hidden: nothing drawn would be seen.
  virtual bool Shown() { return true; }
  // True once after the window's picture was lost or uncovered (it must be presented again).
  virtual bool TakeRepaint() { return false; }
};

// One line of debug output, to stderr, prefixed "nimbrel:".
void DebugOutput(const std::string& line);

// The backends in use, set by the process entry (or a test) before anything runs.
struct Platform {
  Clock* clock = nullptr;
  Keyboard* keyboard = nullptr;
  Controller* controller = nullptr;
  Window* window = nullptr;
  gfx::Device* device = nullptr;
  AudioDevice* audio = nullptr;
};

extern Platform platform;

}  // namespace nimbrel
