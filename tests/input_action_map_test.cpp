/*
 * Checks how an input slot is given to a game action, first on plain arrays and then on the global
 * settings. Entries 0 to 2 of a map are the menu actions and 3 to 6 the play actions. Within a
 * group, taking a slot another action holds hands that action the old slot, while the same slot
 * may serve both groups.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "files/settings.h"
#include "global_records.h"
#include "input/input.h"

namespace nimbrel {
namespace {

using Map = std::array<uint8_t, GameActionCount>;

// The map is taken by value, so the shared defaults stay unchanged from case to case, and a
// refused assignment can be compared with the untouched start.
Map Assign(Map map, GameAction action, int slot, int* result) {
  *result = AssignActionSlot(map.data(), action, slot);
  return map;
}

TEST(InputActionMap, AssignSwapsWithinTheGroupOnly) {
  const Map defaults = {4, 5, 6, 4, 5, 6, 7};
  struct Case {
    const char* name;
    Map start;
    GameAction action;
    int slot;
    Map expected;
    int result;
  } cases[] = {
      {"menu swap", defaults, ActionDecide, 5, {5, 4, 6, 4, 5, 6, 7}, 1},
      {"menu swap with the last", defaults, ActionCancel, 6, {4, 6, 5, 4, 5, 6, 7}, 1},
      {"play swap", defaults, ActionAttack, 6, {4, 5, 6, 6, 5, 4, 7}, 1},
      {"play swap from the end", defaults, ActionPause, 4, {4, 5, 6, 7, 5, 6, 4}, 1},
      {"free slot, no swap", defaults, ActionDecide, 7, {7, 5, 6, 4, 5, 6, 7}, 1},
      {"same slot again", defaults, ActionJump, 5, defaults, 1},
      {"highest assignable", defaults, ActionBomber, 18, {4, 5, 6, 4, 5, 18, 7}, 1},
      // Only the first holder in the group is changed (a map that already breaks the rule).
      {"first holder only", {4, 9, 9, 4, 5, 6, 7}, ActionDecide, 9, {9, 4, 9, 4, 5, 6, 7}, 1},
      {"button 16 not assignable", defaults, ActionAttack, 19, defaults, 0},
      {"directions not assignable", defaults, ActionAttack, 3, defaults, 0},
      {"no such action", defaults, static_cast<GameAction>(7), 8, defaults, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int result = -1;
    EXPECT_EQ(Assign(c.start, c.action, c.slot, &result), c.expected);
    EXPECT_EQ(result, c.result);
  }
}

TEST(InputActionMap, SettingsMapIsEditedAndReset) {
  GlobalRecords keep;
  SetDefaultSettings(settings);
  // Slot 10 is free, so Attack just moves there. Cancel then takes 4 from Decide, which gets
  // Cancel's old 5: the menu part turns from 4, 5, 6 into 5, 4, 6.
  AssignActionSlot(ActionAttack, 10);
  AssignActionSlot(ActionCancel, 4);
  const uint8_t edited[GameActionCount] = {5, 4, 6, 10, 5, 6, 7};
  EXPECT_EQ(std::memcmp(settings.buttonMap, edited, sizeof edited), 0);
  ResetActionMap();
  EXPECT_EQ(std::memcmp(settings.buttonMap, DefaultButtonMap, sizeof edited), 0);
}

}  // namespace
}  // namespace nimbrel
