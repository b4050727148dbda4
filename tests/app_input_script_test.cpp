// The headless runner's key scripts: what a line means and how a bad one is named.
#include <gtest/gtest.h>

#include "app/input_script.h"
#include "platform/platform.h"

namespace nimbrel {
namespace {

// Turns script text into a key list with ParseInputScript and asks ScriptKeyDown which keys are
// down on a frame. A line holds a first frame, a key name and a number of frames. Refused text
// must give a message with its line number and leave the list empty.
TEST(InputScriptTest, LinesHoldKeysForTheirFrames) {
  std::vector<ScriptedKey> keys;
  std::string error;
  ASSERT_TRUE(ParseInputScript("# a comment\n\n  10\tZ 3   # attack\r\n0 LSHIFT 1\n4294967295 PRINT 4294967295", &keys,
                               &error))
      << error;
  ASSERT_EQ(keys.size(), 3u);
  EXPECT_EQ(keys[0].line, 3);
  struct Probe {
    int key;
    uint32_t frame;
    bool down;
  };
  // 10 Z 3 covers frames 10, 11 and 12, so Z is up again at 13.
  const Probe probes[] = {
      {'Z', 9, false}, {'Z', 10, true}, {'Z', 12, true}, {'Z', 13, false},
      {KeyLShift, 0, true}, {KeyLShift, 1, false}, {'X', 10, false},
      {KeySnapshot, 4294967295u, true},  // a range past the last frame number does not wrap
      {KeySnapshot, 0, false},
  };
  for (const Probe& p : probes) {
    EXPECT_EQ(ScriptKeyDown(keys, p.key, p.frame), p.down) << p.key << " at " << p.frame;
  }
}

TEST(InputScriptTest, BadLinesAreNamedByNumber) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"0 Z 1\n5 z 1\n", "line 2: unknown key \"z\""},
      {"1 Z\n", "line 1: expected FRAME KEY COUNT"},
      {"1 Z 2 3\n", "line 1: expected FRAME KEY COUNT, found more words"},
      {"-1 Z 2\n", "line 1: bad frame \"-1\""},
      {"1 Z 4294967296\n", "line 1: bad count \"4294967296\""},
      {"\n\n1x Z 2", "line 3: bad frame \"1x\""},
      {"1 \xff 2", "line 1: unknown key \"\\xff\""},
  };
  for (const Case& c : cases) {
    // Starts with a key in the list, so the final check proves that a failure clears old entries.
    std::vector<ScriptedKey> keys{{1, 'Z', 1, 1}};
    std::string error;
    EXPECT_FALSE(ParseInputScript(c.text, &keys, &error)) << c.text;
    EXPECT_EQ(error, c.error);
    EXPECT_TRUE(keys.empty());
  }
}

}  // namespace
}  // namespace nimbrel
