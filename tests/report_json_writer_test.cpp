// The writer every section of the state dump goes through: separators, nesting,
// the strings a drawing context or a scene name can carry, and floats JSON
// cannot hold.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "report/json_writer.h"

namespace nimbrel {
namespace {

TEST(ReportJsonWriter, ListsKeepTheirSeparatorAndNest) {
  EXPECT_EQ(JsonObject().Close(), "{}");
  EXPECT_EQ(JsonArray(",").Close(), "[]");
  EXPECT_EQ(JsonObject(",").Int("a", -3).Close(), "{\"a\":-3}");
  const std::string inner = JsonArray(",").Int(1).Int(4294967295).Close();
  EXPECT_EQ(JsonObject()
                .Bool("on", true)
                .Bool("off", false)
                .Float("f", 0.25f)
                .Raw("list", inner)
                .String("s", "ok")
                .Close(),
            "{\"on\":true, \"off\":false, \"f\":0.25, \"list\":[1,4294967295], \"s\":\"ok\"}");
}

TEST(ReportJsonWriter, StringsAndFloatsStayValidJson) {
  struct Case {
    std::string in, escaped;
  } const cases[] = {
      {"4.5 (Core Profile) Mesa", "4.5 (Core Profile) Mesa"},
      {"say \"hi\"", "say \\\"hi\\\""},
      {"C:\\gl", "C:\\\\gl"},
      {"tab\tline\n\x01" "end", "tablineend"},
      {"\xE6\x97\xA5", "\xE6\x97\xA5"},  // UTF-8 passes through
  };
  for (const Case& c : cases) EXPECT_EQ(JsonEscape(c.in), c.escaped) << c.in;

  EXPECT_EQ(JsonFloat(std::nanf("")), "null");
  EXPECT_EQ(JsonFloat(std::numeric_limits<float>::infinity()), "null");
  EXPECT_EQ(JsonFloat(-std::numeric_limits<float>::infinity()), "null");
  EXPECT_EQ(JsonFloat(0.1f), "0.100000001");  // reads back to the same float
  EXPECT_EQ(JsonFloat(1.0f), "1");
}

}  // namespace
}  // namespace nimbrel
