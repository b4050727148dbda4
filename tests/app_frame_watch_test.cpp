// The frame-skip hint: told once, only when two seconds of drawing miss 60 Hz
// after the first second of the run and frame skip is off, never changing the setting.
#include <gtest/gtest.h>

#include "app/frame_watch.h"
#include "files/settings.h"
#include "global_records.h"

namespace nimbrel {
namespace {

TEST(FrameWatch, FrameSkipIsSuggestedOnceWhenTwoSecondsOfDrawingMissSixtyHertz) {
  GlobalRecords keep;
  struct Case {
    const char* what;
    int fast, slow;        // frames of 5 ms, then frames of 20 ms (ticks of a 1 MHz counter)
    bool frameSkipOn;
    int hintAt;            // the slow frame (1-based) that tells, or 0
  };
  const Case cases[] = {
      {"a slow start tells once a full window is seen", 0, 300, false, 120},
      {"a few slow frames among fast ones do not", 200, 6, false, 0},
      {"one slow frame in twenty is over the line", 114, 7, false, 7},
      {"frame skip already on", 0, 300, true, 0},
      {"fast drawing", 300, 0, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetFrameWatch();
    SetDefaultSettings(settings);
    if (c.frameSkipOn) settings.configFlags |= FlagFrameSkip;
    const uint32_t flagsBefore = settings.configFlags;
    // The first second of a run, however slow, does not count.
    for (int i = 0; i < 60; ++i) EXPECT_FALSE(NoteFrameDrawTime(500000, 1000000));
    for (int i = 0; i < c.fast; ++i) EXPECT_FALSE(NoteFrameDrawTime(5000, 1000000));
    int told = 0, toldAt = 0;
    for (int i = 1; i <= c.slow; ++i) {
      if (NoteFrameDrawTime(20000, 1000000)) {
        ++told;
        toldAt = i;
      }
    }
    EXPECT_EQ(told, c.hintAt ? 1 : 0);
    EXPECT_EQ(toldAt, c.hintAt);
    EXPECT_EQ(settings.configFlags, flagsBefore);
  }
}

}  // namespace
}  // namespace nimbrel
