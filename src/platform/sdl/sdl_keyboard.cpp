/*
 * Translates between the game's virtual-key codes and SDL scancodes, and answers whether a key is
 * down. Letters and digits are computed from their offsets, while the other keys go through one
 * table that both directions search. Once a window is set, key state comes from SDL's own array,
 * which is current only as far as events have been pumped. Before that, only modifier keys can be
 * asked for, through a short connection to the X server.
 */
#include "platform/sdl/sdl_keyboard.h"

#include <SDL.h>
#include <dlfcn.h>

namespace nimbrel {

namespace {

// Right-hand modifier codes, next to the left-hand ones.
constexpr int KeyRShift = KeyLShift + 1;
constexpr int KeyRControl = KeyLControl + 1;
constexpr int KeyRMenu = KeyLMenu + 1;

struct KeyPair {
  int virtualKey;
  SDL_Scancode scancode;
};

// Keys with codes of their own; letters and digits are worked out below.
constexpr KeyPair kNamedKeys[] = {
    {KeyBack, SDL_SCANCODE_BACKSPACE},
    {KeyTab, SDL_SCANCODE_TAB},
    {KeyReturn, SDL_SCANCODE_RETURN},
    {KeyEscape, SDL_SCANCODE_ESCAPE},
    {KeySpace, SDL_SCANCODE_SPACE},
    {KeyLeft, SDL_SCANCODE_LEFT},
    {KeyUp, SDL_SCANCODE_UP},
    {KeyRight, SDL_SCANCODE_RIGHT},
    {KeyDown, SDL_SCANCODE_DOWN},
    {KeySnapshot, SDL_SCANCODE_PRINTSCREEN},
    {KeyLShift, SDL_SCANCODE_LSHIFT},
    {KeyRShift, SDL_SCANCODE_RSHIFT},
    {KeyLControl, SDL_SCANCODE_LCTRL},
    {KeyRControl, SDL_SCANCODE_RCTRL},
    {KeyLMenu, SDL_SCANCODE_LALT},
    {KeyRMenu, SDL_SCANCODE_RALT},
};

bool ScancodeDown(const Uint8* state, SDL_Scancode s) { return state[s] != 0; }

// X11 keysyms of the modifier keys.
constexpr unsigned long kXkShiftL = 0xffe1, kXkShiftR = 0xffe2;
constexpr unsigned long kXkControlL = 0xffe3, kXkControlR = 0xffe4;
constexpr unsigned long kXkAltL = 0xffe9, kXkAltR = 0xffea;

}  // namespace

int VirtualKeyFromScancode(int scancode) {
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) return 'A' + (scancode - SDL_SCANCODE_A);
  // SDL orders the digit scancodes 1 to 9 and then 0, unlike ASCII, so 0 needs a case of its own.
  // The scancode of 3 gives '1' + 2, which is '3'.
  if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) return '1' + (scancode - SDL_SCANCODE_1);
  if (scancode == SDL_SCANCODE_0) return '0';
  // Modifiers come back as their left or right code, not as KeyShift, KeyControl or KeyMenu, which
  // the table leaves out.
  for (const KeyPair& k : kNamedKeys) {
    if (k.scancode == scancode) return k.virtualKey;
  }
  return 0;
}

bool SdlKeyboard::KeyDown(int virtualKey) {
  if (!window_) return ModifierDownBeforeWindow(virtualKey);
  const Uint8* state = SDL_GetKeyboardState(nullptr);
  if (virtualKey >= 'A' && virtualKey <= 'Z') {
    return ScancodeDown(state, static_cast<SDL_Scancode>(SDL_SCANCODE_A + (virtualKey - 'A')));
  }
  if (virtualKey >= '1' && virtualKey <= '9') {
    return ScancodeDown(state, static_cast<SDL_Scancode>(SDL_SCANCODE_1 + (virtualKey - '1')));
  }
  if (virtualKey == '0') return ScancodeDown(state, SDL_SCANCODE_0);
  // The codes without a side have no single scancode, so either the left or the right key
  // satisfies them.
  switch (virtualKey) {
    case KeyShift: return ScancodeDown(state, SDL_SCANCODE_LSHIFT) || ScancodeDown(state, SDL_SCANCODE_RSHIFT);
    case KeyControl: return ScancodeDown(state, SDL_SCANCODE_LCTRL) || ScancodeDown(state, SDL_SCANCODE_RCTRL);
    case KeyMenu: return ScancodeDown(state, SDL_SCANCODE_LALT) || ScancodeDown(state, SDL_SCANCODE_RALT);
    default: break;
  }
  for (const KeyPair& k : kNamedKeys) {
    if (k.virtualKey == virtualKey) return ScancodeDown(state, k.scancode);
  }
  return false;
}

// Without a window this is false, even though modifier keys can already be read then.
bool SdlKeyboard::HasFocus() { return window_ && SDL_GetKeyboardFocus() == window_; }

// A code that names one side fills both entries with the same keysym, so the loop below needs no
// special case. Other keys, the right-hand modifier codes included, answer false before any
// library is loaded.
bool ModifierDownBeforeWindow(int virtualKey) {
  unsigned long syms[2];
  switch (virtualKey) {
    case KeyShift: syms[0] = kXkShiftL, syms[1] = kXkShiftR; break;
    case KeyLShift: syms[0] = syms[1] = kXkShiftL; break;
    case KeyControl: syms[0] = kXkControlL, syms[1] = kXkControlR; break;
    case KeyLControl: syms[0] = syms[1] = kXkControlL; break;
    case KeyMenu: syms[0] = kXkAltL, syms[1] = kXkAltR; break;
    case KeyLMenu: syms[0] = syms[1] = kXkAltL; break;
    default: return false;
  }
  // libX11 is loaded only for this one question, so the program neither links
  // against it nor needs an X server.
  void* lib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
  if (!lib) return false;
  using OpenDisplayFn = void* (*)(const char*);
  using CloseDisplayFn = int (*)(void*);
  using QueryKeymapFn = int (*)(void*, char*);
  using KeysymToKeycodeFn = unsigned char (*)(void*, unsigned long);
  auto openDisplay = reinterpret_cast<OpenDisplayFn>(dlsym(lib, "XOpenDisplay"));
  auto closeDisplay = reinterpret_cast<CloseDisplayFn>(dlsym(lib, "XCloseDisplay"));
  auto queryKeymap = reinterpret_cast<QueryKeymapFn>(dlsym(lib, "XQueryKeymap"));
  auto keysymToKeycode = reinterpret_cast<KeysymToKeycodeFn>(dlsym(lib, "XKeysymToKeycode"));
  bool down = false;
  // All four functions must be found before any is called. A null display name makes Xlib use the
  // DISPLAY variable, and a failed connection leaves the answer false.
  if (openDisplay && closeDisplay && queryKeymap && keysymToKeycode) {
    if (void* display = openDisplay(nullptr)) {
      char keys[32] = {};
      queryKeymap(display, keys);
      for (unsigned long sym : syms) {
        unsigned code = keysymToKeycode(display, sym);
        // The key map holds one bit per keycode, lowest bit first: keycode 50 is bit 2 of byte 6.
        // Code 0 means the keysym is on no key.
        if (code != 0 && (keys[code / 8] & (1 << (code % 8)))) down = true;
      }
      closeDisplay(display);
    }
  }
  // The display is closed before this point, since its functions live in the library being
  // released.
  dlclose(lib);
  return down;
}

}  // namespace nimbrel
