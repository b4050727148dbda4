// The options screen: the player's own options (kept in options.txt, never in
// config.dat), laid out like the system settings screen and reached from the
// main menu by left or right on the system settings row.
#include "common/math.h"
#include "common/text.h"
#include "files/options.h"
#include "input/input.h"
#include "render/present_options.h"
#include "sound/sound_effects.h"
#include "title/screens.h"
#include "title/title.h"
#include "title/widget_slots.h"

namespace nimbrel {

// Runs the options menu as a table of rows whose shown values are indexes worked out from the
// global `options`. OptionsOpen creates the widgets and fills them; OptionsUpdate turns left and
// right into a new index, stores it through SetRowValue, then rewrites the values and applies the
// presentation options. The cursor in menuState.cursor runs over the rows, then Reset, then Back.
// A change acts on `options` at once and is passed to SaveOptions in OptionsClose, so Cancel
// undoes nothing.
bool optionsScreenRequested;

namespace {

// Both text tables, the cases of RowValue and SetRowValue and the widget slots share this order,
// so a new row needs its place in each of them.
enum OptionRow : int { RowLanguage, RowFilter, RowVsync, RowInternalScale, RowAutoPause, RowRumble, kOptionRowCount };

// Every text the screen shows, one row a line: label, help line, and the value
// names in the order of the option's values.
struct OptionRowText {
  const char* label;
  const char* help;
  const char* values[4];
  // How many entries of `values` are filled. The rest are null pointers, as values[2] and
  // values[3] are in the OFF/ON rows, so an index is checked against this before use.
  int valueCount;
};

const OptionRowText kOptionRows[kOptionRowCount] = {
    {"言語", "画面に表示する言語を選びます。", {"日本語", "English"}, 2},
    {"拡大フィルタ", "画面を拡大するしかたです。\nシャープは画面いっぱいに、整数倍はまわりを黒くしてくっきり拡大します。",
     {"なめらか", "シャープ", "整数倍"}, 3},
    {"垂直同期", "画面の更新をディスプレイに合わせます。\nゲームの動きは変わりません。", {"OFF", "ON"}, 2},
    {"内部解像度", "画面の解像度です。高いほど３Ｄがくっきりしますが、処理が遅くなります。",
     {"640x480", "1280x960", "1920x1440", "2560x1920"}, 4},
    {"自動ポーズ", "ゲーム中にウィンドウが選ばれなくなると、ポーズします。", {"OFF", "ON"}, 2},
    {"振動", "画面がゆれる時、ゲームパッドを振動させます。", {"OFF", "ON"}, 2},
};
// Must match kOptionRows in row order and in valueCount: OptionsUpdate takes its wrapping limit
// from the Japanese table in either language, while WriteOptionValues checks the index against the
// table being shown.
const OptionRowText kOptionRowsEnglish[kOptionRowCount] = {
    {"Language", "The language of every screen.", {"日本語", "English"}, 2},
    {"Scaling", "How the picture is enlarged.\nSharp fills the screen; Integer keeps whole pixels, with bars.",
     {"Smooth", "Sharp", "Integer"}, 3},
    {"VSync", "Waits for the display before each picture.\nThe game itself runs the same.", {"OFF", "ON"}, 2},
    {"Resolution", "The resolution the picture is drawn at.\nHigher is crisper 3D, but slower.",
     {"640x480", "1280x960", "1920x1440", "2560x1920"}, 4},
    {"Auto Pause", "Pauses a game when its window loses the focus.", {"OFF", "ON"}, 2},
    {"Rumble", "Shakes the pad when the screen shakes.", {"OFF", "ON"}, 2},
};

struct OptionsScreenText {
  const OptionRowText* rows;
  const char* heading;
  const char* resetHelp;
  const char* backHelp;
};
const OptionsScreenText kJapaneseTexts = {kOptionRows, "- オプション -", "はじめの状態に戻します。",
                                          "メインメニューに戻ります。"};
const OptionsScreenText kEnglishTexts = {kOptionRowsEnglish, "- Options -", "Back to the defaults.",
                                         "Back to the main menu."};

// The texts of the language in use, looked up whenever they are shown.
const OptionsScreenText& Texts() { return options.language == Language::English ? kEnglishTexts : kJapaneseTexts; }

// Cursor positions past the rows: with six rows, Reset is 6 and Back is 7. The tests for `item <
// kOptionRowCount` rely on both lying above the last row.
constexpr int kOptionsItemReset = kOptionRowCount;
constexpr int kOptionsItemBack = kOptionRowCount + 1;
constexpr float kFirstRowY = 88;
constexpr float kRowStep = 24;
constexpr float kLabelX = 176, kValueX = 336;

static_assert(options_widgets::kRowCount == kOptionRowCount);
// Rows 0 to 5 land at y 88 to 208. OptionsOpen also passes kOptionRowCount, one past the last row,
// and gets 232 as the base for Reset at 256 and Back at 304.
float RowY(int row) { return kFirstRowY + kRowStep * row; }

const char* OptionsHelp(int item) {
  if (item < kOptionRowCount) return Texts().rows[item].help;
  return item == kOptionsItemReset ? Texts().resetHelp : Texts().backHelp;
}

// The value index each row shows, read from and written to `options`.
int RowValue(int row) {
  switch (row) {
    case RowLanguage: return static_cast<int>(options.language);
    case RowFilter: return static_cast<int>(options.scaleFilter);
    case RowVsync: return options.vsync ? 1 : 0;
    // The scale counts from 1 and the index from 0: internalScale 3 shows values[2], 1920x1440.
    // SetRowValue adds the 1 back, so the two must change together.
    case RowInternalScale: return options.internalScale - 1;
    case RowAutoPause: return options.autoPause ? 1 : 0;
    case RowRumble: return options.rumble ? 1 : 0;
    default: return 0;
  }
}

void SetRowValue(int row, int v) {
  switch (row) {
    case RowLanguage:
      options.language = static_cast<Language>(v);
      // Set by any step on this row, even if further steps lead back to the first language. Reset
      // carries it over together with the language.
      options.languageChosen = true;
      break;
    case RowFilter: options.scaleFilter = static_cast<ScaleFilter>(v); break;
    case RowVsync: options.vsync = v != 0; break;
    case RowInternalScale: options.internalScale = v + 1; break;
    case RowAutoPause: options.autoPause = v != 0; break;
    case RowRumble: options.rumble = v != 0; break;
    default: break;
  }
}

void WriteOptionValues() {
  for (int row = 0; row < kOptionRowCount; ++row) {
    const OptionRowText& r = Texts().rows[row];
    const int v = RowValue(row);
    // An index outside the row's names leaves the widget's text as it was, so no null or
    // out-of-range name reaches Sjis.
    if (v >= 0 && v < r.valueCount) WidgetSetText(options_widgets::Value(row), 0.0f, Sjis(r.values[v]));
  }
}

void PulseOptionsItem(int item) {
  if (item < kOptionRowCount) {
    Pulse(options_widgets::Label(item));
    Pulse(options_widgets::Value(item));
  } else {
    Pulse(item == kOptionsItemReset ? options_widgets::kReset : options_widgets::kBack);
  }
}

// The screen's own texts are typed into the help line as the other screens' are.
void WriteOptionsHelp(int item) { WidgetSetText(shared_widgets::kHelpLine, 1.2f, Sjis(OptionsHelp(item))); }

// Up and down as on the settings screens, with this screen's help lines.
int StepOptionsCursor() {
  const int old = menuState.cursor;
  // Up is handled before down, and both can act in one frame. They then cancel out: from row 2 the
  // cursor goes to 1 and back to 2, and the caller sees no change and leaves the colours alone.
  for (int step : {-1, 1}) {
    if (!SlotPressedOrRepeat(step < 0 ? SlotUp : SlotDown)) continue;
    StepInt(&menuState.cursor, 0, kOptionsItemBack, step, 1);
    WriteOptionsHelp(menuState.cursor);
    PlaySoundEffect(SeSelect, 0);
  }
  return old;
}

// Labels and the heading follow the language row at once.
void WriteOptionLabels() {
  WidgetSetText(options_widgets::kHeading, 0.0f, Sjis(Texts().heading));
  for (int row = 0; row < kOptionRowCount; ++row) {
    WidgetSetText(options_widgets::Label(row), 0.0f, Sjis(Texts().rows[row].label));
  }
}

void OptionsChanged() {
  WriteOptionValues();
  ApplyPresentOptions();
}

}  // namespace

void OptionsOpen() {
  menuState.cursor = 0;
  WidgetCreate(options_widgets::kHeading, 177, 48);
  WidgetSetText(options_widgets::kHeading, 0.0f, Sjis(Texts().heading));
  WidgetMoveTo(options_widgets::kHeading, 305, 48, 0, 60, -2);
  WidgetColorFade(options_widgets::kHeading, PackColor(255, 224, 128, 0), HeadingGold, 30, false);
  for (int row = 0; row < kOptionRowCount; ++row) {
    // Each row slides for 4 frames longer than the one above it: 30 for the first, 50 for the
    // sixth.
    const int frames = 30 + 4 * row;
    CreateSlidingText(options_widgets::Label(row), kLabelX, RowY(row), Sjis(Texts().rows[row].label), frames, row == 0);
    // Starts empty because CreateSlidingText writes a text of its own; WriteOptionValues fills the
    // values in once the widgets exist.
    CreateSlidingText(options_widgets::Value(row), kValueX, RowY(row), std::string(), frames, row == 0);
  }
  CreateFadingText(options_widgets::kReset, 288, RowY(kOptionRowCount) + 24, TextId::SettingsReset, 54);
  CreateFadingText(options_widgets::kBack, 304, RowY(kOptionRowCount) + 72, TextId::SettingsBack, 54);
  WriteOptionsHelp(0);
  WriteOptionValues();
}

void OptionsUpdate() {
  if (!InputGate()) return;
  const int item = menuState.cursor;
  // Both slots are read, but a frame makes one step at most; left wins when both are pressed.
  const bool left = SlotPressedOrRepeat(SlotLeft), right = SlotPressedOrRepeat(SlotRight);
  if (item < kOptionRowCount && (left || right)) {
    // Each row steps through its values and wraps, as the video mode row does.
    int v = RowValue(item);
    StepInt(&v, 0, kOptionRows[item].valueCount - 1, left ? -1 : 1, 1);
    SetRowValue(item, v);
    // SetRowValue has already changed options.language, so Texts() gives the new language here.
    // The value names follow in OptionsChanged.
    if (item == RowLanguage) {
      WriteOptionLabels();
      WriteOptionsHelp(item);
    }
    OptionsChanged();
    PlaySoundEffect(SeSelect, 0);
  } else if (item == kOptionsItemReset && ActionPressed(ActionDecide)) {
    // The language stays: it is not a display setting.
    const Language language = options.language;
    const bool chosen = options.languageChosen;
    // The renderer has no row on this screen, so a reset that dropped it could not be put right
    // here.
    const Renderer renderer = options.renderer;
    options = Options{};
    options.language = language;
    options.languageChosen = chosen;
    options.renderer = renderer;
    OptionsChanged();
    PlaySoundEffect(SeDecide, 0);
  } else if (item == kOptionsItemBack && ActionPressed(ActionDecide)) {
    GoBackToMenu();
    return;
  }
  // Cancel leaves from any item. Back has already returned above, so Decide and Cancel in the same
  // frame request the menu once.
  if (ActionPressed(ActionCancel)) {
    GoBackToMenu();
    return;
  }
  const int old = StepOptionsCursor();
  if (menuState.cursor != old) {
    // Greys a whole run of widget numbers, so the slots from the first label to Back must stay
    // consecutive. The pulse comes after, or the newly chosen item would be greyed too.
    for (int w = options_widgets::kFirstLabel; w <= options_widgets::kBack; ++w) FadeToGrey(w);
    PulseOptionsItem(menuState.cursor);
  }
}

// Labels and values cross while they fade. Row n starts moving 3 * n frames late and moves for 30,
// which matches its fade of 30 + 3 * n: row 5 starts at frame 15 and ends both at 45.
void OptionsClose() {
  WidgetFadeOut(options_widgets::kHeading, 30);
  WidgetMoveTo(options_widgets::kHeading, 177, 48, 0, 30, -5);
  for (int row = 0; row < kOptionRowCount; ++row) {
    WidgetFadeOut(options_widgets::Label(row), 30 + 3 * row);
    WidgetFadeOut(options_widgets::Value(row), 30 + 3 * row);
    WidgetMoveTo(options_widgets::Label(row), 336, RowY(row), 3 * row, 30, -5);
    WidgetMoveTo(options_widgets::Value(row), 160, RowY(row), 3 * row, 30, -5);
  }
  WidgetFadeOut(options_widgets::kReset, 30);
  WidgetFadeOut(options_widgets::kBack, 30);
  ConfigPanelExit();

  // Saving runs on every close, changed or not, and its result picks the message shown.
  ShowSaveMessage(SaveOptions());
}

}  // namespace nimbrel
