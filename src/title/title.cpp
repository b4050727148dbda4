// The title scene: loading, the drifting background, the screen machine and the
// hand-over to a game or to quitting.
#include "title/title.h"

#include "app/shell.h"
#include "archive/pac_archive.h"
#include "common/text.h"
#include "files/settings.h"
#include "game/game.h"
#include "input/input.h"
#include "platform/gfx.h"
#include "render/device.h"
#include "render/fade.h"
#include "render/font.h"
#include "game/pad_glyphs.h"
#include "render/texture.h"
#include "sound/music.h"
#include "title/screens.h"
#include "title/widget_slots.h"

namespace nimbrel {

Texture* titleImages[TitleImageCount];
float backgroundScroll;
MenuState menuState;

// Indexed by MenuScreen, so the rows must stay in the order of that enum. A null entry means the
// screen has no such step, and RunStep passes over it.
const ScreenSteps kScreenSteps[] = {
    {SplashOpen, SplashUpdate, SplashClose},                                 // 0 splash
    {TitleScreenOpen, TitleScreenUpdate, nullptr},                           // 1 title
    {MainMenuOpen, MainMenuUpdate, MainMenuClose},                           // 2 main menu
    {ConfigOpen, ConfigUpdate, nullptr},                                     // 3 config step
    {ButtonSettingsOpen, ButtonSettingsUpdate, ButtonSettingsClose},         // 4 button settings
    {SystemSettingsOpen, SystemSettingsUpdate, SystemSettingsClose},         // 5 system settings
    {RankingOpen, RankingUpdate, RankingClose},                              // 6 ranking
    {StartDayOpen, StartDayUpdate, StartDayClose},                           // 7 start-day choice
    {OptionsOpen, OptionsUpdate, OptionsClose},                              // 8 options
};
// Catches a screen added without a row, but not two rows in the wrong order.
static_assert(sizeof kScreenSteps / sizeof kScreenSteps[0] == MenuScreenCount);

namespace {

// Indexed by TitleImageSlot: the third path, the forest, lands in TitleImageBackground.
const char* const kTitleImagePaths[TitleImageCount] = {
    "DATA/IMAGE/2D/TITLE01",
    "DATA/IMAGE/2D/TITLE02",
    "DATA/IMAGE/STAGE/01/TEXTURE/FOREST",
    "DATA/IMAGE/2D/TITLE03",
    "DATA/IMAGE/2D/TITLE04",
};

// While the pad was used last, the help bar carries the pad's Decide and Cancel
// buttons above its right end; the keyboard's look stays as it was.
struct HelpPrompt {
  int action;
  const char* label;
};
const HelpPrompt kHelpPrompts[] = {{ActionDecide, "決定"}, {ActionCancel, "もどる"}};

// These prompts are not widgets. They borrow the help bar's active flag and alpha, so they come,
// fade and go with it without any state of their own.
void DrawPadHelpPrompts() {
  const MenuWidget& bar = menuWidgets[shared_widgets::kHelpBar];
  if (!(bar.flags & WidgetActive) || padGlyphImage == nullptr || !PadPromptsShown()) return;
  // The prompts fade with the bar, whose full alpha is 128.
  float a = bar.color[3] * 2.0f;
  // The clamp must come before the shift: the bar's full 128 doubles to 256, which shifted by 24
  // would drop out of the 32 bits and leave alpha 0.
  a = a < 0 ? 0 : a > 255 ? 255 : a;
  const uint32_t alpha = static_cast<uint32_t>(a) << 24;
  int x = 456;
  for (const HelpPrompt& p : kHelpPrompts) {
    int sx = 0, sy = 0;
    // When no icon cell is found, only the icon is left out; the label keeps its place.
    if (PadGlyphCell(settings.buttonMap[p.action], &sx, &sy)) {
      DrawSpriteBlend(x, 396, 22, 22, padGlyphImage, sx, sy, 24, 24, 16, alpha | 0xFFFFFF);
    }
    const std::string text = Sjis(p.label);
    DrawTextAll(text, x + 24, 398, 1.0f, 16, alpha | 0xFFFFFF);
    // Each CP932 byte takes 8 pixels, so a two-byte character takes 16. The first label has 4
    // bytes: 24 + 32 + 12 moves x from 456 to 524.
    x += 24 + 8 * static_cast<int>(text.size()) + 12;
  }
}

// Null for an index outside the table, which includes the -1 that stands for no requested screen.
const ScreenSteps* Steps(int32_t screen) {
  return screen >= 0 && screen < MenuScreenCount ? &kScreenSteps[screen] : nullptr;
}

// The member pointer picks the open, update or close column, so the range and null checks are kept
// in one place.
void RunStep(int32_t screen, void (*ScreenSteps::*step)()) {
  const ScreenSteps* s = Steps(screen);
  if (s && s->*step) (s->*step)();
}

}  // namespace

// Only records the wish; TitleDraw carries it out. A second request before then replaces the
// first.
void RequestScreen(int32_t n) {
  menuState.nextScreen = n;
  menuState.flags |= MenuChangeRequested;
}

// All shared state is reset and the widget pool emptied before the first screen opens, so whatever
// that open step sets up is not wiped afterwards.
void TitleInit() {
  PacArchive archive("DATA/Image.pac");
  archive.Extract("\\2D\\*.*");
  archive.Extract("\\Stage\\01\\texture\\*.*");

  menuState = MenuState{};
  // The zero left by the reset would name the splash screen, so "none" has to be set explicitly.
  menuState.nextScreen = -1;
  for (int i = 0; i < TitleImageCount; ++i) {
    FreeTexture(titleImages[i]);  // a second init without a teardown
    titleImages[i] = LoadTexture(kTitleImagePaths[i]);
  }
  gameState = GameState{};
  backgroundScroll = 0.0f;
  sceneFrame = 0;

  FreeTexture(ScreenTexture);
  ScreenTexture = CreateRenderTexture(1024, 512);
  if (gfx::Device* device = GetDevice()) device->SetMaterial(gfx::Material{});
  SetProjection(0.7853982f, 0.1f, 3000.0f);
  SetAmbientColor(0.5f, 0.3f, 0.3f, 0.3f);
  SetDirectionalLight(1, Vec3{-5.0f, -1.0f, -5.0f}, 1.0f, 1.0f, 1.0f, 0.15f, 0.25f);
  SetFog(gfx::FogMode::Linear, 400.0f, 2800.0f, 0xFFFFFFFF);

  ClearWidgets();
  gameState.music = PlayMusic("DATA/BGM/005.OGG");

  if (RunFlags & RunReturnedFromGame) {
    menuState.currentScreen = ScreenRanking;
    RankingOpen();
  } else {
    // The first screen is opened directly, not through RequestScreen: there is no earlier screen
    // to close, and TitleDraw skips the splash's open step.
    menuState.currentScreen = ScreenSplash;
    SplashOpen();
  }
  archive.Close();
}

// The screen runs before the widgets, so an animation it starts gets its first step in the same
// frame. The frame counter rises last, so a newly opened screen sees sceneFrame 0 in its first
// update.
void TitleUpdate() {
  UpdateScreenFade();
  RunStep(menuState.currentScreen, &ScreenSteps::update);
  UpdateWidgets();
  backgroundScroll -= 0.35f;
  sceneFrame += 1;
}

void TitleDraw() {
  if (gfx::Device* device = GetDevice()) {
    device->Clear(gfx::ClearTarget | gfx::ClearZBuffer, 0, 1.0f);
    device->SetRenderState(gfx::RenderState::ZEnable, 1);
  }
  // The forest repeats, so a moving source drifts it sideways, half transparent over black.
  DrawSpriteBlend(0, 0, 640, 480, titleImages[TitleImageBackground], static_cast<int>(backgroundScroll), 0, 512,
                  512, 16, 0x80FFFFFF);
  DrawSpriteBlend(0, 0, 512, 480, titleImages[TitleImageLeft], 0, 0, 512, 480, 16, 0xFFFFFFFF);
  DrawSpriteBlend(512, 0, 128, 480, titleImages[TitleImageRight], 0, 0, 128, 480, 16, 0xFFFFFFFF);

  // Called before the widgets and prompts are drawn; the second fade call comes after them.
  DrawScreenFade(0);
  DrawWidgets();
  DrawPadHelpPrompts();
  DrawScreenFade(1);

  // Screens change only after everything is drawn, so an update never has its screen swapped
  // halfway. The old screen closes before the new one opens, and currentScreen still names the old
  // one during both steps.
  if (menuState.flags & MenuChangeRequested) {
    sceneFrame = 0;
    // Input goes off with the frame count at 0, so the new screen has to pass InputGate's wait
    // again.
    menuState.flags &= ~(MenuChangeRequested | MenuInputEnabled);
    RunStep(menuState.currentScreen, &ScreenSteps::close);
    // The splash has no open step of its own once the scene runs.
    if (menuState.nextScreen != ScreenSplash) RunStep(menuState.nextScreen, &ScreenSteps::open);
    menuState.currentScreen = menuState.nextScreen;
    menuState.nextScreen = -1;
  }

}

// Writes startDay only when it returns true; otherwise the caller's value is untouched.
bool TitleStartsGame(int32_t* startDay) {
  if (!(menuState.flags & MenuStartGame)) return false;
  *startDay = menuState.valueA;
  return true;
}

// Pointers are cleared after freeing so that a later TitleInit does not free them twice. menuState
// is left alone, so TitleStartsGame still answers after the teardown.
void TitleTeardown() {
  FreeTexture(ScreenTexture);
  ScreenTexture = nullptr;
  for (Texture*& image : titleImages) {
    FreeTexture(image);
    image = nullptr;
  }
  StopMusic(gameState.music);
  gameState.music = nullptr;
  NominalFrameRate = 60;
}

// ---- Pieces the screens share ----

bool InputGate() {
  // The test is for equality, so a screen must call this on every update: frame 10 is the one
  // moment that turns input on, and the bit then stays set.
  if (sceneFrame == 10) menuState.flags |= MenuInputEnabled;
  return (menuState.flags & MenuInputEnabled) != 0;
}

bool SlotPressed(int slot) { return GetButtonState(slot) == ButtonPressed; }

bool SlotPressedOrRepeat(int slot) {
  const int s = GetButtonState(slot);
  return s == ButtonPressed || s == ButtonRepeat;
}

// Up wins when both directions are pressed.
int VerticalStep() {
  if (SlotPressedOrRepeat(SlotUp)) return -1;
  return SlotPressedOrRepeat(SlotDown) ? 1 : 0;
}

bool ActionPressed(int action) { return GetActionState(static_cast<GameAction>(action)) == ButtonPressed; }

// The bar has a lower slot than the line and is therefore drawn under it. Anchor 0 replaces the
// centre anchor from WidgetCreate, so the bar spans y 420 to 468.
void CreateHelpBar() {
  using namespace shared_widgets;
  WidgetCreate(kHelpBar, 0, 420);
  WidgetSetAnchor(kHelpBar, 0);
  WidgetSetSize(kHelpBar, 640, 48);
  WidgetColorFade(kHelpBar, PackColor(0, 0, 0, 0), PackColor(0, 0, 0, 128), 30, false);
  WidgetCreate(kHelpLine, 32, 424);
  WidgetColorFade(kHelpLine, PackColor(255, 255, 255, 0), MenuWhite, 30, false);
}

void WriteHelpLine(TextId id) { WidgetSetText(shared_widgets::kHelpLine, 1.2f, id); }

void CreateVersionText() {
  using namespace shared_widgets;
  WidgetCreate(kVersionText, 540, 4);
  WidgetSetText(kVersionText, 0.0f, "ver.3.02");
  WidgetColorFade(kVersionText, PackColor(255, 255, 255, 0), MenuWhite, 30, false);
}

// Starts from the colour shown now, so nothing jumps, and also ends a running Pulse.
void FadeToGrey(int widget) { WidgetColorFadeTo(widget, ItemGrey, 10, false); }

// Each call restarts at white, so call it when the selection changes, not on every frame.
void Pulse(int widget) { WidgetColorFade(widget, MenuWhite, HighlightColor, 20, true); }

void BeginLeave(bool startGame) {
  // Once frame 10 has passed, InputGate does not set this bit again on the same screen, so input
  // stays off while leaving.
  menuState.flags &= ~MenuInputEnabled;
  menuState.flags |= MenuLeaving | (startGame ? MenuStartGame : MenuQuitting);
  menuState.leaveFrame = sceneFrame;
}

// True from the moment leaving begins, not when it is over. With leaveFrame 100, the leave request
// is raised at sceneFrame 131.
bool LeaveCheck() {
  if (!(menuState.flags & MenuLeaving)) return false;
  if (sceneFrame - menuState.leaveFrame > 30) gameState.flags |= GameFlagLeaveRequested;
  return true;
}

}  // namespace nimbrel
