// The title scene: every screen outside a game (splash, title, main menu, the
// start-day choice, the two settings screens and the ranking), built from a pool
// of retained 2D widgets and a small screen machine that runs one screen at a time.
#pragma once

#include <cstdint>
#include <string>

#include "common/math.h"
#include "files/texts.h"

namespace nimbrel {

struct Texture;

// Scene operations, called by the shell.
void TitleInit();
void TitleUpdate();
void TitleDraw();
void TitleTeardown();
// Once the title asked to leave: whether for a game, and from which day (0-based).
bool TitleStartsGame(int32_t* startDay);

// Title images, loaded by TitleInit and freed by TitleTeardown.
enum TitleImageSlot : int {
  TitleImageLeft = 0,        // left 512x480 of the title picture
  TitleImageRight = 1,       // right 128x480 of the title picture
  TitleImageBackground = 2,  // the drifting forest
  TitleImageLogo = 3,        // splash logo
  TitleImageArrows = 4,      // ranking page arrows, two 32x32 cells
  TitleImageCount = 5,
};
extern Texture* titleImages[TitleImageCount];
// 0 at TitleInit, 0.35 less after every update.
extern float backgroundScroll;

// Bits of MenuWidget::flags.
enum MenuWidgetFlags : uint32_t {
  WidgetActive = 1 << 0,   // drawn and animated
  WidgetHasText = 1 << 1,
  WidgetPingPong = 1 << 2, // the colour animation runs back and forth
  WidgetClosing = 1 << 3,
};

// A move or scale animation; `current` is what is drawn.
struct WidgetAnimation {
  int32_t running;
  int32_t curve;  // an InterpolateVec3 curve code
  Vec3 current;
  Vec3 start;
  Vec3 target;
  int32_t duration;
  int32_t delay;
  int32_t frame;
};

constexpr int kWidgetTextSize = 256;

struct MenuWidget {
  uint32_t flags;             // MenuWidgetFlags
  Texture* texture;           // none draws a plain rectangle
  int32_t lifetime;           // frames left while closing; 0 or less: no limit
  int32_t anchor;             // 0 top-left .. 4 centre .. 8 bottom-right
  WidgetAnimation move;       // position x, y
  WidgetAnimation scale;      // scale x, y (z unread)
  int32_t width, height;      // before scaling; 0 in either draws no rectangle
  int32_t source[4];          // x, y, width, height in texels
  char text[kWidgetTextSize]; // CP932, zero-terminated
  int32_t textId = -1;        // a TextId drawn in the language of the moment instead of text; -1 none
  float reveal;               // characters revealed, for DrawText
  float revealSpeed;
  float color[4];             // red, green, blue, alpha, 0..255
  float colorStart[4];
  float colorTarget[4];
  int32_t colorDuration;      // -1: no colour animation
  int32_t colorFrame;
};

constexpr int kMenuWidgetCount = 108;
extern MenuWidget menuWidgets[kMenuWidgetCount];

// Bits of MenuState::flags.
enum MenuStateFlags : uint32_t {
  MenuLeaving = 1 << 0,          // a start or quit has been chosen
  MenuStartGame = 1 << 1,        // leave to start a game (clear: to quit)
  MenuQuitting = 1 << 2,
  MenuChangeRequested = 1 << 3,  // RequestScreen was called
  MenuInputEnabled = 1 << 4,
};

enum MenuScreen : int32_t {
  ScreenSplash = 0,
  ScreenTitle = 1,
  ScreenMainMenu = 2,
  ScreenConfig = 3,
  ScreenButtonSettings = 4,
  ScreenSystemSettings = 5,
  ScreenRanking = 6,
  ScreenStartDay = 7,
  ScreenOptions = 8,  // the player's own options (options.txt), reached from the main menu
  MenuScreenCount = 9,
};

struct MenuState {
  uint32_t flags;         // MenuStateFlags
  int32_t leaveFrame;     // sceneFrame when leaving began
  int32_t currentScreen;  // MenuScreen
  int32_t nextScreen;     // MenuScreen requested, -1 when none
  int32_t cursor;
  int32_t valueA;         // start day index; on the ranking screen the table shown
  int32_t valueB;         // ranking page
};
extern MenuState menuState;

// Menu colours (0xAARRGGBB).
constexpr uint32_t HighlightColor = 0xFF6CA0FF;  // (108, 160, 255)
constexpr uint32_t ItemGrey = 0xFFC0C0C0;
constexpr uint32_t HeadingGold = 0xFFFFE080;
constexpr uint32_t MenuWhite = 0xFFFFFFFF;

// Widget operations; i is the widget index (outside 0..107 does nothing).
void WidgetCreate(int i, float x, float y);
void WidgetSetImage(int i, Texture* texture, int sx, int sy, int sw, int sh);
void WidgetSetSize(int i, int w, int h);
void WidgetSetAnchor(int i, int anchor);
void WidgetSetPosition(int i, float x, float y);
// Text is CP932; speed > 0 types it out at that many characters per frame.
void WidgetSetText(int i, float speed, const char* text);
inline void WidgetSetText(int i, float speed, const std::string& text) { WidgetSetText(i, speed, text.c_str()); }
// A text of the tables: drawn in whatever language is current when it is drawn.
void WidgetSetText(int i, float speed, TextId id);
void WidgetMove(int i, float x0, float y0, float x1, float y1, int delay, int frames, int curve);
void WidgetMoveTo(int i, float x1, float y1, int delay, int frames, int curve);
void WidgetScale(int i, float sx0, float sy0, float sx1, float sy1, int delay, int frames, int curve);
void WidgetScaleTo(int i, float sx1, float sy1, int delay, int frames, int curve);
void WidgetColorFade(int i, uint32_t from, uint32_t to, int frames, bool backAndForth);
void WidgetColorFadeTo(int i, uint32_t to, int frames, bool backAndForth);
void WidgetFadeOut(int i, int frames);
void WidgetClose(int i, int lifetime);
void ClearWidgets();
void UpdateWidgets();
void DrawWidgets();

// Asks for screen n; the change happens at the end of this frame's draw.
void RequestScreen(int32_t n);

}  // namespace nimbrel
