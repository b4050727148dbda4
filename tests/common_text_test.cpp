#include <gtest/gtest.h>

#include <string>

#include "common/text.h"

namespace nimbrel {
namespace {

TEST(TextTest, Utf8ToCp932) {
  const struct {
    const char* utf8;
    std::string cp932;
  } cases[] = {
      {"AB\n", "AB\n"},
      {"あい", "\x82\xA0\x82\xA2"},
      {"表示", "\x95\x5C\x8E\xA6"},  // a trail byte 0x5C
      {"ｱ", "\xB1"},                  // half-width katakana is one byte
      {"　", "\x81\x40"},
      {"～", "\x81\x60"},
      {"①", "\x87\x40"},
      {"😀", "?"},          // not in the code page
      {"\xC3", "?"},        // cut-off sequence
      {"\xC0\xAF", "??"},  // overlong form
      {"\xED\xA0\x80", "???"},  // surrogate
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8ToCp932(c.utf8), c.cp932) << c.utf8;
}

TEST(TextTest, RoundTripAndCodes) {
  const std::string text = "今日の最高得点：１２３点！ ｱｲｳ ABC ♪";
  EXPECT_EQ(Cp932ToUtf8(Utf8ToCp932(text)), text);
  EXPECT_EQ(Cp932ToUtf8("\x82"), "\xEF\xBF\xBD");  // a lone lead byte
  EXPECT_EQ(Cp932Code("あ"), 0x82A0);
  EXPECT_EQ(Cp932Code("A"), 0x41);
  EXPECT_EQ(Cp932Code("ｱ"), 0xB1);
  EXPECT_EQ(Cp932Code("あい"), 0);  // not a single character
  EXPECT_EQ(Cp932Code("😀"), 0);
  EXPECT_EQ(Cp932Code(""), 0);
}

}  // namespace
}  // namespace nimbrel
