// The button and system settings screens, the config panel they sit on, and the
// save message shown when either is left.
#include <cstdio>
#include <iterator>

#include "common/math.h"
#include "common/text.h"
#include "files/settings.h"
#include "game/game.h"
#include "input/input.h"
#include "game/pad_glyphs.h"
#include "render/font.h"
#include "render/texture.h"
#include "sound/music.h"
#include "sound/sound_effects.h"
#include "title/screens.h"
#include "title/title.h"
#include "title/widget_slots.h"

namespace nimbrel {

namespace {

// ---- Button settings ----

struct ButtonRow {
  TextId label;
  TextId help;
  float y;         // label row; the icon sits 10 pixels lower, centred
  int fadeFrames;  // slide and fade-in
};

// Rows 0-6 are the game actions in button-map order.
const ButtonRow kButtonRows[] = {
    {TextId::ButtonDecide, TextId::HelpButtonDecide, 88, 30},
    {TextId::ButtonCancel, TextId::HelpButtonCancel, 108, 34},
    {TextId::ButtonSkipDemo, TextId::HelpButtonSkipDemo, 128, 38},
    {TextId::ButtonAttack, TextId::HelpButtonAttack, 168, 42},
    {TextId::ButtonJump, TextId::HelpButtonJump, 188, 46},
    {TextId::ButtonBomber, TextId::HelpButtonBomber, 208, 50},
    {TextId::ButtonPause, TextId::HelpButtonPause, 228, 58},
};
constexpr int kButtonRowCount = button_widgets::kRowCount;
static_assert(std::size(kButtonRows) == kButtonRowCount);
constexpr int kButtonItemReset = 7;
constexpr int kButtonItemBack = 8;
constexpr TextId kButtonResetHelp = TextId::HelpButtonReset;
constexpr TextId kButtonBackHelp = TextId::HelpButtonBack;
// Delays of the rows' slide-out.
const int kButtonRowCloseDelay[kButtonRowCount] = {0, 3, 6, 9, 12, 15, 21};

TextId ButtonHelp(int item) {
  if (item < kButtonRowCount) return kButtonRows[item].help;
  return item == kButtonItemReset ? kButtonResetHelp : kButtonBackHelp;
}

// Button icons are 24x24 cells of the common image, ten to a row, or the pad's
// glyphs while the pad was used last.
bool iconsShowPad;
PadLayout iconsLayout;

void SetButtonIcons() {
  iconsShowPad = PadPromptsShown();
  iconsLayout = PromptLayout();
  for (int row = 0; row < kButtonRowCount; ++row) {
    const int s = settings.buttonMap[row];
    const int w = button_widgets::Icon(row);
    int sx = 0, sy = 0;
    if (PadGlyphCell(s, &sx, &sy)) {
      WidgetSetImage(w, padGlyphImage, sx, sy, 24, 24);
    } else {
      WidgetSetImage(w, commonImage, 24 * (s - 4), s < 14 ? 0 : 24, 24, 24);
    }
    WidgetSetSize(w, 20, 20);
  }
}

void PulseButtonItem(int item) {
  if (item < kButtonRowCount) {
    Pulse(button_widgets::Label(item));
    Pulse(button_widgets::Icon(item));
  } else {
    Pulse(item == kButtonItemReset ? button_widgets::kReset : button_widgets::kBack);
  }
}

// The lowest assignable slot pressed this frame, other than `except`; -1 when none.
int PressedAssignableSlot(int except) {
  for (int slot = FirstAssignableSlot; slot <= LastAssignableSlot; ++slot) {
    if (slot != except && SlotPressed(slot)) return slot;
  }
  return -1;
}

// ---- System settings ----

struct SystemRow {
  TextId label;
  TextId help;
  float y;
  float valueX;
  int fadeFrames;
};

const SystemRow kSystemRows[] = {
    {TextId::SystemDifficulty, TextId::HelpDifficulty, 88, 320, 30},
    {TextId::SystemVideoMode, TextId::HelpVideoMode, 136, 320, 34},
    {TextId::SystemFrameSkip, TextId::HelpFrameSkip, 160, 320, 38},
    {TextId::SystemFrameBuffer, TextId::HelpFrameBuffer, 184, 320, 42},
    {TextId::SystemMusicVolume, TextId::HelpMusicVolume, 232, 380, 46},
    {TextId::SystemEffectVolume, TextId::HelpEffectVolume, 256, 380, 50},
};
constexpr int kSystemRowCount = system_widgets::kRowCount;
static_assert(std::size(kSystemRows) == kSystemRowCount);
constexpr int kSystemItemReset = 6;
constexpr int kSystemItemBack = 7;
constexpr TextId kSystemResetHelp = TextId::HelpSystemReset;
constexpr TextId kSystemBackHelp = TextId::HelpBackToMainMenu;
const int kSystemRowCloseDelay[kSystemRowCount] = {0, 3, 6, 9, 12, 15};

constexpr TextId kDifficultyNames[] = {
    TextId::DifficultySuperEasy, TextId::DifficultyEasy,      TextId::DifficultyNormal,
    TextId::DifficultyHard,      TextId::DifficultySuperHard, TextId::DifficultyUnlimited,
};
constexpr TextId kVideoModeNames[] = {
    TextId::VideoWindow640,  TextId::VideoWindow800,  TextId::VideoWindow1024,
    TextId::VideoWindow1152, TextId::VideoWindow1280, TextId::VideoFullScreen,
};

TextId SystemHelp(int item) {
  if (item < kSystemRowCount) return kSystemRows[item].help;
  return item == kSystemItemReset ? kSystemResetHelp : kSystemBackHelp;
}

void PulseSystemItem(int item) {
  if (item < kSystemRowCount) {
    Pulse(system_widgets::Label(item));
    Pulse(system_widgets::Value(item));
  } else {
    Pulse(item == kSystemItemReset ? system_widgets::kReset : system_widgets::kBack);
  }
}

std::string VolumeText(float volume) {
  char text[16];
  std::snprintf(text, sizeof text, "%3d%%", static_cast<int>(volume * 100.0f));
  return text;
}

int BarWidth(float volume) { return static_cast<int>(volume * 150.0f); }

// Rewritten from the settings after every change.
void WriteSystemValues() {
  // A stored code outside the table leaves the text as it was.
  if (settings.difficulty >= 0 && settings.difficulty <= 5) {
    WidgetSetText(system_widgets::Value(0), 0.0f, kDifficultyNames[settings.difficulty]);
  }
  if (settings.windowSize >= 0 && settings.windowSize <= 5) {
    WidgetSetText(system_widgets::Value(1), 0.0f, kVideoModeNames[settings.windowSize]);
  }
  WidgetSetText(system_widgets::Value(2), 0.0f, (settings.configFlags & FlagFrameSkip) ? "ON" : "OFF");
  WidgetSetText(system_widgets::Value(3), 0.0f, (settings.configFlags & FlagNoFrameBuffer) ? "OFF" : "ON");
  // The volumes the sound uses, whatever the record holds.
  WidgetSetText(system_widgets::Value(4), 0.0f, VolumeText(SettingsMusicVolume()));
  WidgetSetText(system_widgets::Value(5), 0.0f, VolumeText(SettingsEffectVolume()));
  WidgetSetSize(system_widgets::kMusicBar, BarWidth(SettingsMusicVolume()), 8);
  WidgetSetSize(system_widgets::kEffectBar, BarWidth(SettingsEffectVolume()), 8);
}

}  // namespace

// Creates a settings row's text widget at y 88, sliding to its row; unselected
// rows fade in from transparent grey.
void CreateSlidingText(int w, float x, float y, const std::string& text, int frames, bool selected) {
  WidgetCreate(w, x, 88);
  WidgetSetText(w, 0.0f, text);
  WidgetMove(w, x, 88, x, y, 0, frames, -2);
  if (selected) {
    Pulse(w);
  } else {
    WidgetColorFade(w, PackColor(192, 192, 192, 0), ItemGrey, frames, false);
  }
}

void CreateSlidingText(int w, float x, float y, TextId text, int frames, bool selected) {
  CreateSlidingText(w, x, y, Tx(text), frames, selected);
  WidgetSetText(w, 0.0f, text);
}

// Japanese puts these at x; other languages keep the Japanese text's centre.
void CreateFadingText(int w, float x, float y, TextId text, int frames) {
  WidgetCreate(w, static_cast<float>(PlaceText(text, static_cast<int>(x), TextAlign::Centre)), y);
  WidgetSetText(w, 0.0f, text);
  WidgetColorFade(w, PackColor(192, 192, 192, 0), ItemGrey, frames, false);
}

// Cursor over 0..last: up and down both apply in one frame, each with its help
// line and sound. Returns the old cursor.
int StepSettingsCursor(int last, TextId (*help)(int)) {
  const int old = menuState.cursor;
  if (SlotPressedOrRepeat(SlotUp)) {
    StepInt(&menuState.cursor, 0, last, -1, 1);
    WriteHelpLine(help(menuState.cursor));
    PlaySoundEffect(SeSelect, 0);
  }
  if (SlotPressedOrRepeat(SlotDown)) {
    StepInt(&menuState.cursor, 0, last, 1, 1);
    WriteHelpLine(help(menuState.cursor));
    PlaySoundEffect(SeSelect, 0);
  }
  return old;
}

void GoBackToMenu() {
  RequestScreen(ScreenMainMenu);
  PlaySoundEffect(SeCancel, 0);
}

// ---- Button settings ----

void ButtonSettingsOpen() {
  using namespace button_widgets;
  menuState.cursor = 0;
  WidgetCreate(kHeading, 192, 48);
  WidgetSetText(kHeading, 0.0f, TextId::ButtonHeading);
  WidgetMoveTo(kHeading, 320, 48, 0, 60, -2);
  WidgetColorFade(kHeading, PackColor(255, 224, 128, 0), HeadingGold, 30, false);
  for (int row = 0; row < kButtonRowCount; ++row) {
    const ButtonRow& r = kButtonRows[row];
    CreateSlidingText(Label(row), 224, r.y, r.label, r.fadeFrames, row == 0);
    const int icon = Icon(row);
    WidgetCreate(icon, 408, 88);
    WidgetMove(icon, 408, 88, 408, r.y + 10, 0, r.fadeFrames, -2);
    if (row == 0) {
      Pulse(icon);
    } else {
      WidgetColorFade(icon, PackColor(192, 192, 192, 0), ItemGrey, r.fadeFrames, false);
    }
  }
  CreateFadingText(kReset, 288, 268, TextId::SettingsReset, 62);
  CreateFadingText(kBack, 304, 308, TextId::SettingsBack, 66);
  WriteHelpLine(ButtonHelp(0));
  SetButtonIcons();
}

void ButtonSettingsUpdate() {
  // The icons follow the device used last, before input is enabled too.
  if (PadPromptsShown() != iconsShowPad || PromptLayout() != iconsLayout) SetButtonIcons();
  if (!InputGate()) return;
  const int item = menuState.cursor;
  if (item < kButtonRowCount) {
    // Any button counts here, Decide and Cancel included.
    const int slot = PressedAssignableSlot(-1);
    if (slot >= 0) {
      AssignActionSlot(static_cast<GameAction>(item), slot);
      SetButtonIcons();
      PlaySoundEffect(SeDecide, 0);
    }
  } else if (item == kButtonItemReset) {
    const int slot = PressedAssignableSlot(settings.buttonMap[ActionCancel]);
    if (slot >= 0) {
      ResetActionMap();
      SetButtonIcons();
      PlaySoundEffect(SeDecide, 0);
    }
  }
  if (item == kButtonItemBack && ActionPressed(ActionDecide)) {
    GoBackToMenu();
    return;
  }
  if ((item == kButtonItemReset || item == kButtonItemBack) && ActionPressed(ActionCancel)) {
    GoBackToMenu();
    return;
  }
  const int old = StepSettingsCursor(kButtonItemBack, ButtonHelp);
  if (menuState.cursor != old) {
    for (int w = button_widgets::kFirstLabel; w <= button_widgets::kBack; ++w) FadeToGrey(w);
    PulseButtonItem(menuState.cursor);
  }
}

void ButtonSettingsClose() {
  using namespace button_widgets;
  WidgetFadeOut(kHeading, 30);
  for (int row = 0; row < kButtonRowCount; ++row) {
    WidgetFadeOut(Label(row), 30 + 3 * row);
    WidgetFadeOut(Icon(row), 30 + 3 * row);
  }
  WidgetFadeOut(kReset, 30);
  WidgetFadeOut(kBack, 30);
  WidgetMoveTo(kHeading, 192, 48, 0, 30, -5);
  // Labels and icons cross each other on the way out.
  for (int row = 0; row < kButtonRowCount; ++row) {
    const float y = kButtonRows[row].y;
    WidgetMoveTo(Label(row), 384, y, kButtonRowCloseDelay[row], 30, -5);
    WidgetMoveTo(Icon(row), 248, y + 10, kButtonRowCloseDelay[row], 30, -5);
  }
  ConfigPanelExit();
  SaveAndShowMessage();
}

// ---- System settings ----

void SystemSettingsOpen() {
  using namespace system_widgets;
  menuState.cursor = 0;
  WidgetCreate(kHeading, 177, 48);
  WidgetSetText(kHeading, 0.0f, TextId::SystemHeading);
  WidgetMoveTo(kHeading, 305, 48, 0, 60, -2);
  WidgetColorFade(kHeading, PackColor(255, 224, 128, 0), HeadingGold, 30, false);
  for (int row = 0; row < kSystemRowCount; ++row) {
    const SystemRow& r = kSystemRows[row];
    CreateSlidingText(Label(row), 176, r.y, r.label, r.fadeFrames, row == 0);
    CreateSlidingText(Value(row), r.valueX, r.y, std::string(), r.fadeFrames, row == 0);
  }
  // The volume bars sit left-anchored on the two volume rows.
  const int barWidget[2] = {kMusicBar, kEffectBar};
  const float barY[2] = {244, 268};
  const int barFrames[2] = {46, 50};
  for (int b = 0; b < 2; ++b) {
    WidgetCreate(barWidget[b], 330, 88);
    WidgetSetAnchor(barWidget[b], 3);
    WidgetMove(barWidget[b], 330, 88, 330, barY[b], 0, barFrames[b], -2);
    WidgetColorFade(barWidget[b], PackColor(0, 255, 0, 0), PackColor(0, 255, 0, 128), barFrames[b], false);
  }
  CreateFadingText(kReset, 288, 304, TextId::SettingsReset, 54);
  CreateFadingText(kBack, 304, 352, TextId::SettingsBack, 54);
  WriteHelpLine(SystemHelp(0));
  WriteSystemValues();
}

void SystemSettingsUpdate() {
  if (!InputGate()) return;
  const int item = menuState.cursor;
  const bool left = SlotPressedOrRepeat(SlotLeft), right = SlotPressedOrRepeat(SlotRight);
  auto changed = [] {
    WriteSystemValues();
    PlaySoundEffect(SeSelect, 0);
  };
  if (item == 0 || item == 1) {
    // The menu offers only normal and fierce; other stored values still show by name.
    int32_t* value = item == 0 ? &settings.difficulty : &settings.windowSize;
    const int32_t lo = item == 0 ? 2 : 0, hi = item == 0 ? 3 : 5;
    if (left) {
      StepInt(value, lo, hi, -1, 1);
      changed();
    }
    if (right) {
      StepInt(value, lo, hi, 1, 1);
      changed();
    }
  } else if (item == 2 || item == 3) {
    if (left || right) {
      settings.configFlags ^= item == 2 ? FlagFrameSkip : FlagNoFrameBuffer;
      changed();
    }
  } else if (item == 4 || item == 5) {
    float* volume = item == 4 ? &settings.musicVolume : &settings.effectVolume;
    auto apply = [&] {
      if (item == 4) {
        SetMusicVolume(gameState.music, nullptr, *volume);
      } else {
        SetSoundEffectVolume(*volume);
      }
      changed();  // the select sound is heard at the new effect volume
    };
    // A step starts from the volume in use, so an unusable stored value (NaN,
    // negative, above full) is replaced by a real one.
    if (left || right) *volume = item == 4 ? SettingsMusicVolume() : SettingsEffectVolume();
    if (left) {
      StepFloat(volume, 0.0f, 1.0f, -0.01f, 1);
      apply();
    }
    if (right) {
      StepFloat(volume, 0.0f, 1.0f, 0.01f, 1);
      apply();
    }
  } else if (item == kSystemItemReset && ActionPressed(ActionDecide)) {
    // The difficulty and the other flags are left alone.
    settings.configFlags &= ~(FlagFrameSkip | FlagNoFrameBuffer);
    settings.windowSize = 5;
    settings.musicVolume = 1.0f;
    settings.effectVolume = 1.0f;
    SetMusicVolume(gameState.music, nullptr, 1.0f);
    SetSoundEffectVolume(1.0f);
    WriteSystemValues();
    PlaySoundEffect(SeDecide, 0);
  } else if (item == kSystemItemBack && ActionPressed(ActionDecide)) {
    GoBackToMenu();
    return;
  }
  if (ActionPressed(ActionCancel)) {
    GoBackToMenu();
    return;
  }
  const int old = StepSettingsCursor(kSystemItemBack, SystemHelp);
  if (menuState.cursor != old) {
    for (int w = system_widgets::kFirstLabel; w <= system_widgets::kBack; ++w) FadeToGrey(w);
    PulseSystemItem(menuState.cursor);
  }
}

void SystemSettingsClose() {
  using namespace system_widgets;
  WidgetFadeOut(kHeading, 30);
  WidgetFadeOut(kMusicBar, 42);
  WidgetFadeOut(kEffectBar, 45);
  for (int row = 0; row < kSystemRowCount; ++row) {
    WidgetFadeOut(Label(row), 30 + 3 * row);
    WidgetFadeOut(Value(row), 30 + 3 * row);
  }
  WidgetFadeOut(kReset, 30);
  WidgetFadeOut(kBack, 30);
  WidgetMoveTo(kHeading, 177, 48, 0, 30, -5);
  // Labels and values cross each other on the way out; each bar goes with its row.
  for (int row = 0; row < kSystemRowCount; ++row) {
    const float y = kSystemRows[row].y;
    WidgetMoveTo(Label(row), 336, y, kSystemRowCloseDelay[row], 30, -5);
    WidgetMoveTo(Value(row), 160, y, kSystemRowCloseDelay[row], 30, -5);
  }
  WidgetMoveTo(kMusicBar, 160, 244, kSystemRowCloseDelay[4], 30, -5);
  WidgetMoveTo(kEffectBar, 160, 268, kSystemRowCloseDelay[5], 30, -5);
  ConfigPanelExit();
  SaveAndShowMessage();
}

// ---- Shared by both ----

void ConfigPanelExit() {
  using namespace config_widgets;
  WidgetFadeOut(kPanel, 30);
  WidgetFadeOut(kHeading, 30);
  WidgetScaleTo(kPanel, 1.5f, 1, 0, 30, -5);
  WidgetMoveTo(kHeading, 320, 48, 0, 30, -5);
}

void SaveAndShowMessage() { ShowSaveMessage(SaveSettings(settings) == 1); }

void ShowSaveMessage(bool saved) {
  const TextId message = saved ? TextId::SaveDone : TextId::SaveFailed;
  // Other languages keep the Japanese message's right edge.
  const float x = static_cast<float>(PlaceText(message, saved ? 500 : 420, TextAlign::Right));
  using shared_widgets::kSaveMessage;
  WidgetCreate(kSaveMessage, x, 455);
  WidgetSetText(kSaveMessage, 1.0f, message);
  WidgetColorFade(kSaveMessage, MenuWhite, saved ? PackColor(0, 255, 128, 255) : PackColor(255, 0, 0, 255), 60, false);
  // After 90 frames it slides off the bottom and goes when the slide ends.
  WidgetMove(kSaveMessage, x, 455, x, 480, 90, 30, -5);
  WidgetClose(kSaveMessage, -1);
}

}  // namespace nimbrel
