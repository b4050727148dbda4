// The screens on the way into a game: splash, title, main menu, the config step
// and the start-day choice of endless games.
#include <algorithm>
#include <cstdio>
#include <iterator>

#include "common/math.h"
#include "common/text.h"
#include "files/settings.h"
#include "game/game.h"
#include "input/input.h"
#include "render/fade.h"
#include "render/font.h"
#include "sound/music.h"
#include "sound/sound_effects.h"
#include "title/screens.h"
#include "title/title.h"
#include "title/widget_slots.h"

namespace nimbrel {

namespace {

struct MenuItem {
  TextId label;
  TextId help;
  float x, y;  // the Japanese label's top-left; other languages keep its centre
  int fadeFrames;  // grey fade-in; 0 for the selected first item
};

// Item i is widget main_menu_widgets::kFirstItem + i.
const MenuItem kMainMenuItems[] = {
    {TextId::MenuStart, TextId::HelpStart, 408, 238, 0},
    {TextId::MenuEndless, TextId::HelpEndless, 376, 266, 36},
    {TextId::MenuRanking, TextId::HelpRanking, 400, 294, 42},
    {TextId::MenuSystemSettings, TextId::HelpSystemSettings, 392, 322, 48},
    {TextId::MenuButtonSettings, TextId::HelpButtonSettings, 400, 350, 54},
    {TextId::MenuQuit, TextId::HelpQuit, 408, 378, 60},
};
static_assert(std::size(kMainMenuItems) == main_menu_widgets::kItemCount);

enum MainMenuItem : int {
  ItemStart = 0,
  ItemStartEndless = 1,
  ItemRanking = 2,
  ItemSystemSettings = 3,
  ItemButtonSettings = 4,
  ItemQuit = 5,
};


// The cursor bar sits 20 pixels below the selected item and grows in again on every move.
void PlaceMenuCursorBar() {
  using namespace main_menu_widgets;
  WidgetSetPosition(kCursorBar, 440, static_cast<float>(258 + 28 * menuState.cursor));
  WidgetScale(kCursorBar, 0, 1, 1, 1, 0, 30, -2);
  Pulse(kCursorBar);
}

void StartGame(bool endless) {
  if (endless) {
    RunFlags |= RunEndless;
  } else {
    RunFlags &= ~RunEndless;
  }
  BeginLeave(true);
  StartScreenFade(0, 255, 255, 255, 0, 255, 20, 0);  // a white veil over everything
  PlaySoundEffect(SeDecide, 0);
  FadeOutMusic(&gameState.music, 8);
}

void WriteStartDay() {
  char text[16];
  std::snprintf(text, sizeof text, "%02d", menuState.valueA + 1);
  WidgetSetText(start_day_widgets::kDay, 0.0f, text);
}

}  // namespace

// ---- Splash ----

void SplashOpen() {
  using splash_widgets::kLogo;
  WidgetCreate(kLogo, 320, 240);
  WidgetSetImage(kLogo, titleImages[TitleImageLogo], 0, 0, 256, 256);
  WidgetColorFade(kLogo, PackColor(255, 255, 255, 0), MenuWhite, 60, false);
}

void SplashUpdate() {
  // The logo stands on white, which uncovers the background from frame 120.
  if (sceneFrame == 0) StartScreenFade(FadeLowerLayer, 255, 255, 255, 255, 255, 1, 0);
  const bool enabled = InputGate();
  if (sceneFrame == 120) StartScreenFade(FadeLowerLayer, 255, 255, 255, 255, 0, 180, 0);
  if (sceneFrame == 180) RequestScreen(ScreenTitle);
  if (enabled && ActionPressed(ActionDecide)) {
    if (sceneFrame < 120) StartScreenFade(FadeLowerLayer, 255, 255, 255, 255, 0, 60, 0);
    RequestScreen(ScreenTitle);
  }
}

void SplashClose() { WidgetFadeOut(splash_widgets::kLogo, 60); }

// ---- Title ----

void TitleScreenOpen() {
  if (menuState.currentScreen != ScreenMainMenu) CreateVersionText();
}

void TitleScreenUpdate() {
  if (!InputGate()) return;
  if (ActionPressed(ActionDecide)) {
    RequestScreen(ScreenMainMenu);
    PlaySoundEffect(SeDecide, 0);
  }
}

// ---- Main menu ----

void MainMenuOpen() {
  using namespace main_menu_widgets;
  const int32_t previous = menuState.currentScreen;
  menuState.cursor = 0;
  if (previous == ScreenStartDay) {
    // The menu is still on screen under the start-day panel.
    menuState.cursor = ItemStartEndless;
    WriteHelpLine(kMainMenuItems[ItemStartEndless].help);
    return;
  }
  // The help bar first: creating it clears the line written into it.
  if (previous == ScreenSplash || previous == ScreenTitle || previous == ScreenMainMenu) CreateHelpBar();

  WidgetCreate(kPanel, 440, 300);
  WidgetSetSize(kPanel, 320, 216);
  WidgetScale(kPanel, 1, 0, 1, 1, 0, 30, -2);
  WidgetColorFade(kPanel, PackColor(0, 0, 0, 0), PackColor(0, 0, 0, 128), 30, false);

  WidgetCreate(kCursorBar, 440, 258);
  WidgetSetSize(kCursorBar, 320, 1);
  WidgetScale(kCursorBar, 0, 1, 1, 1, 0, 30, -2);
  Pulse(kCursorBar);

  WidgetCreate(kHeading, static_cast<float>(PlaceText(TextId::MenuHeading, 408, TextAlign::Centre)), 200);
  WidgetSetText(kHeading, 0.0f, TextId::MenuHeading);
  WidgetColorFade(kHeading, PackColor(255, 255, 0, 0), PackColor(255, 255, 0, 255), 30, false);

  for (int i = 0; i < kItemCount; ++i) {
    const MenuItem& item = kMainMenuItems[i];
    const int w = kFirstItem + i;
    WidgetCreate(w, static_cast<float>(PlaceText(item.label, static_cast<int>(item.x), TextAlign::Centre)), item.y);
    WidgetSetText(w, 0.0f, item.label);
    if (i == 0) {
      Pulse(w);
    } else {
      WidgetColorFade(w, PackColor(192, 192, 192, 0), ItemGrey, item.fadeFrames, false);
    }
  }
  WriteHelpLine(kMainMenuItems[0].help);
}

void MainMenuUpdate() {
  if (LeaveCheck()) return;
  if (!InputGate()) return;

  if (ActionPressed(ActionDecide)) {
    switch (menuState.cursor) {
      case ItemStart:
        StartGame(false);
        menuState.valueA = 0;
        break;
      case ItemStartEndless:
        if (settings.maxEndlessDay >= 4) {
          RequestScreen(ScreenStartDay);
          PlaySoundEffect(SeDecide, 0);
        } else {
          StartGame(true);
          menuState.valueA = 0;
        }
        break;
      case ItemRanking:
        RequestScreen(ScreenRanking);
        PlaySoundEffect(SeDecide, 0);
        break;
      case ItemSystemSettings:
      case ItemButtonSettings:
        RequestScreen(ScreenConfig);
        PlaySoundEffect(SeDecide, 0);
        break;
      case ItemQuit:
        BeginLeave(false);
        StartScreenFade(0, 0, 0, 0, 0, 255, 20, 0);  // a black veil; TitleTeardown stops the music
        PlaySoundEffect(SeDecide, 0);
        break;
    }
    return;
  }
  if (ActionPressed(ActionCancel)) {
    RequestScreen(ScreenTitle);
    PlaySoundEffect(SeCancel, 0);
    return;
  }
  // An addition: left or right on the system settings row opens the options.
  if (menuState.cursor == ItemSystemSettings && (SlotPressed(SlotLeft) || SlotPressed(SlotRight))) {
    optionsScreenRequested = true;
    RequestScreen(ScreenConfig);
    PlaySoundEffect(SeDecide, 0);
    return;
  }
  const int step = VerticalStep();
  if (step == 0) return;
  FadeToGrey(main_menu_widgets::kFirstItem + menuState.cursor);
  StepInt(&menuState.cursor, 0, main_menu_widgets::kItemCount - 1, step, 1);
  Pulse(main_menu_widgets::kFirstItem + menuState.cursor);
  WriteHelpLine(kMainMenuItems[menuState.cursor].help);
  PlaySoundEffect(SeSelect, 0);
  PlaceMenuCursorBar();
}

void MainMenuClose() {
  const int32_t next = menuState.nextScreen;
  if (next == ScreenStartDay) return;  // the menu stays under the start-day panel
  using namespace main_menu_widgets;
  WidgetFadeOut(kPanel, 30);
  WidgetFadeOut(kCursorBar, 30);
  // The heading first, then each item 4 frames later than the one above.
  WidgetFadeOut(kHeading, 30);
  for (int i = 0; i < kItemCount; ++i) WidgetFadeOut(kFirstItem + i, 34 + 4 * i);
  WidgetScaleTo(kPanel, 1, 0, 0, 30, -5);  // the panel folds up
  WidgetScaleTo(kCursorBar, 0, 1, 0, 30, -5);
  if (next == ScreenTitle) {
    WidgetFadeOut(shared_widgets::kHelpBar, 30);
    WidgetFadeOut(shared_widgets::kHelpLine, 30);
  }
}

// ---- Config step ----

void ConfigOpen() {
  if (menuState.currentScreen != ScreenMainMenu) return;
  using namespace config_widgets;
  WidgetCreate(kPanel, 320, 212);
  WidgetSetSize(kPanel, 400, 360);
  WidgetScale(kPanel, 1.5f, 1, 1, 1, 0, 30, -2);
  WidgetColorFade(kPanel, PackColor(0, 0, 0, 0), PackColor(0, 0, 0, 192), 30, false);
  WidgetCreate(kHeading, 320, 48);
  WidgetSetText(kHeading, 0.2f, TextId::ConfigHeading);
  WidgetMoveTo(kHeading, 192, 48, 0, 60, -2);
  WidgetColorFade(kHeading, PackColor(255, 224, 128, 0), HeadingGold, 30, false);
}

void ConfigUpdate() {
  // A one-frame passage: it never enables input, and a Decide tap already let go
  // returns to the menu.
  if (sceneFrame != 0) return;
  if (optionsScreenRequested) {
    optionsScreenRequested = false;
    RequestScreen(ScreenOptions);
  } else if (!(GetActionState(ActionDecide) & 1)) {
    // Back to the menu: the panel goes too, or it would stay over the menu.
    ConfigPanelExit();
    RequestScreen(ScreenMainMenu);
  } else if (menuState.cursor == ItemSystemSettings) {
    RequestScreen(ScreenSystemSettings);
  } else if (menuState.cursor == ItemButtonSettings) {
    RequestScreen(ScreenButtonSettings);
  }
}

// ---- Start-day choice ----

void StartDayOpen() {
  using namespace start_day_widgets;
  menuState.cursor = 0;
  menuState.valueA = 0;
  WidgetCreate(kPanel, 320, 230);
  WidgetSetSize(kPanel, 200, 96);
  WidgetScale(kPanel, 2, 1, 1, 1, 0, 30, -2);
  WidgetColorFade(kPanel, PackColor(0, 0, 0, 0), PackColor(0, 0, 0, 192), 30, false);
  // Japanese puts the day before its words ("05 日目から..."); English after them
  // ("Start on day 05"), the pair centred on the panel and the arrows over the day.
  float dayX = 240, labelX = 256;
  if (EnglishShown()) {
    const int label = MeasureText(Tx(TextId::StartDayLabel).c_str(), 1.0f) + NarrowAdvance(1.0f);
    labelX = static_cast<float>(320 - (label + 2 * NarrowAdvance(1.0f)) / 2);
    dayX = labelX + static_cast<float>(label);
  }
  WidgetCreate(kDay, dayX, 220);
  Pulse(kDay);
  WidgetCreate(kLabel, labelX, 220);
  WidgetSetText(kLabel, 0.0f, TextId::StartDayLabel);
  WidgetColorFade(kLabel, PackColor(255, 255, 255, 0), MenuWhite, 30, false);
  WidgetCreate(kArrowUp, dayX + 4, 196);
  WidgetSetText(kArrowUp, 0.0f, Sjis("▲"));
  WidgetColorFade(kArrowUp, PackColor(0, 255, 0, 160), PackColor(255, 255, 255, 64), 20, true);
  WidgetCreate(kArrowDown, dayX + 4, 244);
  WidgetSetText(kArrowDown, 0.0f, Sjis("▼"));
  WidgetColorFade(kArrowDown, PackColor(0, 255, 0, 160), PackColor(255, 255, 255, 64), 20, true);
  WriteHelpLine(TextId::HelpStartDay);
  WriteStartDay();
}

void StartDayUpdate() {
  if (LeaveCheck()) return;
  if (!InputGate()) return;
  if (ActionPressed(ActionDecide)) {
    // StartGame plays the decide sound after handing the music to its fade.
    StartGame(true);
    return;
  }
  if (ActionPressed(ActionCancel)) {
    RequestScreen(ScreenMainMenu);
    PlaySoundEffect(SeCancel, 0);
    return;
  }
  const bool up = SlotPressedOrRepeat(SlotUp), down = SlotPressedOrRepeat(SlotDown);
  const bool left = SlotPressedOrRepeat(SlotLeft), right = SlotPressedOrRepeat(SlotRight);
  if (!up && !down && !left && !right) return;
  // Days offered: day 1 and every multiple of 5 up to the highest day reached + 1.
  // Only days the game has: a record claiming more offers up to day 99.
  const int32_t m = std::clamp(settings.maxEndlessDay, 0, 98);
  int32_t d = menuState.valueA + 1;
  if (up) {
    StepInt(&d, 1, m + 1, 5, 0);
  } else if (down) {
    StepInt(&d, 1, m + 1, -5, 0);
  } else if (left) {
    d = 1;
  } else {
    d = m + 1;
  }
  const int32_t old = menuState.valueA;
  menuState.valueA = d / 5 == 0 ? 0 : (d / 5) * 5 - 1;
  WriteStartDay();
  if (menuState.valueA != old) PlaySoundEffect(SeSelect, 0);
}

void StartDayClose() {
  using namespace start_day_widgets;
  for (int w = kPanel; w <= kArrowDown; ++w) WidgetFadeOut(w, 30);  // the whole panel
  WidgetScaleTo(kPanel, 2, 1, 0, 30, -5);
}

}  // namespace nimbrel
