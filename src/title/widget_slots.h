// Where each screen keeps its widgets in the menu widget table. A screen creates
// its widgets in its own slots; the shared ones are made by one screen and kept or
// closed by others. Screens that are never shown together may reuse slots: the
// options screen and the ranking overlap.
#pragma once

#include "title/title.h"

namespace nimbrel {

// Kept from screen to screen.
namespace shared_widgets {
enum : int {
  kVersionText = 1,  // from the title on
  kHelpBar = 11,  // the dark bar along the bottom, from the main menu on
  kHelpLine = 12,  // the help text typed into the bar
  kSaveMessage = 103,  // saved or failed, after a settings screen
};
}  // namespace shared_widgets

namespace splash_widgets {
enum : int { kLogo = 0 };
}  // namespace splash_widgets

namespace main_menu_widgets {
enum : int {
  kPanel = 2,
  kCursorBar = 3,  // the line under the selected item
  kHeading = 4,
  kFirstItem = 5,  // item i is kFirstItem + i
};
constexpr int kItemCount = 6;
}  // namespace main_menu_widgets

// The config step's panel, under both settings screens and the options.
namespace config_widgets {
enum : int { kPanel = 13, kHeading = 14 };
}  // namespace config_widgets

// Over the main menu, which stays under it.
namespace start_day_widgets {
enum : int {
  kPanel = 98,
  kDay = 99,  // the day number
  kLabel = 100,
  kArrowUp = 101,
  kArrowDown = 102,
};
}  // namespace start_day_widgets

namespace button_widgets {
enum : int {
  kHeading = 20,
  kFirstLabel = 21,  // row r: its label, then its button icon (Label, Icon)
  kReset = 37,
  kBack = 38,
};
constexpr int kRowCount = 7;
constexpr int Label(int row) { return kFirstLabel + 2 * row; }
constexpr int Icon(int row) { return kFirstLabel + 2 * row + 1; }
static_assert(Icon(kRowCount - 1) < kReset);
}  // namespace button_widgets

namespace system_widgets {
enum : int {
  kHeading = 39,
  kMusicBar = 40,  // the volume bars, on the two volume rows
  kEffectBar = 41,
  kFirstLabel = 42,  // row r: its label, then its value (Label, Value)
  kReset = 54,
  kBack = 55,
};
constexpr int kRowCount = 6;
constexpr int Label(int row) { return kFirstLabel + 2 * row; }
constexpr int Value(int row) { return kFirstLabel + 2 * row + 1; }
static_assert(Value(kRowCount - 1) < kReset);
}  // namespace system_widgets

namespace options_widgets {
enum : int {
  kHeading = 56,
  kFirstLabel = 57,  // row r: its label, then its value (Label, Value)
  kReset = 69,
  kBack = 70,
};
constexpr int kRowCount = 6;
constexpr int Label(int row) { return kFirstLabel + 2 * row; }
constexpr int Value(int row) { return kFirstLabel + 2 * row + 1; }
static_assert(Value(kRowCount - 1) < kReset);
}  // namespace options_widgets

namespace ranking_widgets {
enum : int {
  kPanel = 67,
  kNewestBar = 68,  // the pulsing bar on the row the last game made
  kCursorBar = 69,
  kArrowLeft = 70,  // the page arrows
  kArrowRight = 71,
  kHeading = 72,
  kNormalTitle = 73,  // the name of the table shown: one of these two
  kEndlessTitle = 74,
  kPage = 75,  // "1/2"
  kFirstPlace = 76,  // row r: its place, then its text (Place, RowText)
  kSwitchItem = 96,  // item i is kSwitchItem + i: switch table, back
  kBackItem = 97,
};
constexpr int kRowCount = 10;
constexpr int Place(int row) { return kFirstPlace + 2 * row; }
constexpr int RowText(int row) { return kFirstPlace + 2 * row + 1; }
static_assert(RowText(kRowCount - 1) < kSwitchItem);
}  // namespace ranking_widgets

static_assert(shared_widgets::kSaveMessage < kMenuWidgetCount);

}  // namespace nimbrel
