/*
 * Checks the text form of the options: a round trip through FormatOptions and ParseOptions, the
 * report for each kind of bad line, and repeated keys. Whole Options values are compared by their
 * formatted text, so a field missing from that text would need a check of its own.
 */
#include <gtest/gtest.h>

#include "files/options.h"

namespace nimbrel {
namespace {

TEST(FilesOptions, FormattedOptionsReadBackTheSame) {
  Options o;
  o.languageChosen = true;
  o.language = Language::English;
  o.scaleFilter = ScaleFilter::SharpInteger;
  o.vsync = false;
  o.internalScale = 3;
  o.autoPause = false;
  o.rumble = false;
  o.renderer = Renderer::Gles;
  std::vector<std::string> problems;
  Options back = ParseOptions(FormatOptions(o), &problems);
  EXPECT_TRUE(problems.empty());
  EXPECT_EQ(FormatOptions(back), FormatOptions(o));
  EXPECT_TRUE(back.languageChosen);
}

TEST(FilesOptions, BadLinesFallBackToDefaultsOneProblemEach) {
  struct Case {
    const char* text;
    const char* problem;  // substring of the one problem, or "" for none
  } cases[] = {
      {"", ""},
      {"# a comment\n\n  vsync = off  \r\n", ""},
      {"vsync = maybe\n", "bad value \"maybe\" for vsync"},
      {"internal-scale = 5\n", "bad value \"5\" for internal-scale"},
      {"internal-scale = 22\n", "bad value"},
      {"colour = blue\n", "unknown option \"colour\""},
      {"just words\n", "not a \"key = value\" line"},
      {"language = fr\n", "bad value \"fr\" for language"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> problems;
    Options o = ParseOptions(c.text, &problems);
    // Good text is only required to raise no problem. The comparison with the defaults below is
    // for bad lines.
    if (*c.problem == 0) {
      EXPECT_TRUE(problems.empty()) << c.text;
      continue;
    }
    ASSERT_EQ(problems.size(), 1u) << c.text;
    EXPECT_NE(problems[0].find(c.problem), std::string::npos) << problems[0];
    // rfind with start 0 can match only at the very beginning, so this means "starts with".
    EXPECT_EQ(problems[0].rfind("line 1: ", 0), 0u) << problems[0];
    EXPECT_EQ(FormatOptions(o), FormatOptions(Options{})) << c.text;
    EXPECT_FALSE(o.languageChosen);
  }
}

TEST(FilesOptions, ALaterGoodLineStillCounts) {
  // The problem list may be null. The bad second vsync neither undoes the earlier "off" nor stops
  // the parse before scale-filter.
  Options o = ParseOptions("vsync = off\nvsync = sideways\nscale-filter = sharp\n", nullptr);
  EXPECT_FALSE(o.vsync);
  EXPECT_EQ(o.scaleFilter, ScaleFilter::SharpFit);
}

}  // namespace
}  // namespace nimbrel
