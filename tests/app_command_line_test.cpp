// The shared command-line table: values given both ways, switches, refusals, and
// the usage built from the rows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/command_line.h"

namespace nimbrel {
namespace {

// Checks one option table from both sides, reading argument lists and printing the usage built
// from the rows. Table joins the common options to two rows of its own that write into a Parsed
// record, and Parse puts a program name in front of the arguments and runs them through that
// table. The rows hold a reference to the record, so it has to outlive the table, and each case
// takes a fresh one so that no value carries over. The second test also goes through
// HandleCommandLine, which prints and returns a status.
struct Parsed {
  CommonCommandLine common;
  std::string lang;
  int windowed = 0;
};

CommandLineTable Table(Parsed& p) {
  CommandLineTable table;
  AddCommonOptions(table, p.common);
  // The empty value name makes this row a switch, which is why --windowed=yes is refused. It
  // counts instead of setting a flag, so giving it twice shows as 2.
  table.push_back({"--windowed", "", "in a window", [&p](const std::string&, std::string*) {
                     ++p.windowed;
                     return true;
                   }});
  table.push_back({"--lang", "ja|en", "the language", [&p](const std::string& v, std::string* error) {
                     // The comma expression stores the message and then yields false; lang keeps
                     // its old value.
                     if (v != "ja" && v != "en") return *error = "--lang: expected ja or en, got " + v, false;
                     p.lang = v;
                     return true;
                   }});
  return table;
}

bool Parse(const std::vector<const char*>& args, Parsed& p, std::string* error) {
  std::vector<const char*> argv = {"nimbrel"};
  argv.insert(argv.end(), args.begin(), args.end());
  return ParseCommandLine(static_cast<int>(argv.size()), argv.data(), Table(p), error);
}

TEST(CommandLineTest, TakesEveryRowItsWayAndRefusesClearly) {
  // A value is split off at the first equals sign only, so --data=/a=b gives /a=b. An empty value
  // and a missing one are refused with different messages.
  struct Case {
    std::vector<const char*> args;
    const char* error;  // nullptr: accepted
    std::string dataDir, lang;
    int windowed;
  } cases[] = {
      {{}, nullptr, "", "", 0},
      {{"--data", "some dir", "--lang", "en"}, nullptr, "some dir", "en", 0},
      {{"--data=/a=b", "--lang=ja", "--windowed", "--windowed"}, nullptr, "/a=b", "ja", 2},
      {{"--data", ""}, "--data: the folder name is empty", "", "", 0},
      {{"--data="}, "--data: the folder name is empty", "", "", 0},
      {{"--data"}, "--data needs a value (DIR)", "", "", 0},
      {{"--lang", "fr"}, "--lang: expected ja or en, got fr", "", "", 0},
      {{"--windowed=yes"}, "--windowed takes no value", "", "", 0},
      {{"--colour"}, "unknown option --colour", "", "", 0},
      {{"-x"}, "unknown option -x", "", "", 0},
      {{"stray"}, "unexpected argument stray", "", "", 0},
  };
  for (const Case& c : cases) {
    Parsed p;
    std::string error;
    const bool ok = Parse(c.args, p, &error);
    SCOPED_TRACE(c.args.empty() ? "(none)" : c.args[0]);
    EXPECT_EQ(ok, c.error == nullptr) << error;
    if (!c.error) {
      EXPECT_EQ(p.common.dataDir, c.dataDir);
      EXPECT_EQ(p.lang, c.lang);
      EXPECT_EQ(p.windowed, c.windowed);
    } else {
      EXPECT_EQ(error, c.error);
    }
  }
}

TEST(CommandLineTest, UsageListsEveryRowAlignedAndTheOutcomesEndTheRun) {
  Parsed p;
  const CommandLineTable table = Table(p);
  const std::string usage = CommandLineUsage("nimbrel", table);
  // Searching backwards from position 0 can match only there, so a result of 0 means the usage
  // starts with this text.
  EXPECT_EQ(usage.rfind("usage: nimbrel [OPTION]...\n", 0), 0u) << usage;
  // The longest of these, --lang ja|en, has 12 characters and two spaces after it, so --help with
  // 6 needs eight to reach the same column.
  for (const char* line : {"\n  --help        print this help and exit\n", "\n  --data DIR    portable mode on DIR",
                           "\n  --lang ja|en  the language\n"}) {
    EXPECT_NE(usage.find(line), std::string::npos) << line << "\n" << usage;
  }
  struct Case {
    std::vector<const char*> args;
    // Here 0 is a request answered, 2 a refusal, and -1 means that no option ended the run.
    int status;
  } cases[] = {{{"--help"}, 0}, {{"--version"}, 0}, {{"--bogus"}, 2}, {{"--lang", "en"}, -1}};
  for (const Case& c : cases) {
    Parsed q;
    std::vector<const char*> argv = {"nimbrel"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(HandleCommandLine("nimbrel", static_cast<int>(argv.size()), argv.data(), Table(q), q.common), c.status)
        << c.args[0];
    // Both captures must be ended on each pass, because gtest allows only one at a time per
    // stream.
    const std::string out = ::testing::internal::GetCapturedStdout();
    const std::string err = ::testing::internal::GetCapturedStderr();
    if (c.status == 2) {
      EXPECT_NE(err.find("usage: nimbrel"), std::string::npos) << err;
    }
    if (std::string(c.args[0]) == "--version") {
      EXPECT_EQ(out, std::string("nimbrel ") + ProgramVersion() + "\n");
    }
  }
}

}  // namespace
}  // namespace nimbrel
