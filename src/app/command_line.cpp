/*
 * Matches each argument against a table of rows and runs the matching row's function, which stores
 * its result or reports an error. A program first fills the table, then makes one call that
 * parses, prints what was asked for and returns an exit status or -1. Parsing stops at the first
 * bad argument, but rows applied before it keep their effect.
 */
#include "app/command_line.h"

#include <algorithm>
#include <cstdio>

#ifndef NIMBREL_VERSION
#define NIMBREL_VERSION "unknown"
#endif

namespace nimbrel {

// The rows hold a reference to `common`, so it must outlive every parse of the table.
void AddCommonOptions(CommandLineTable& table, CommonCommandLine& common) {
  table.push_back({"--help", "", "print this help and exit", [&common](const std::string&, std::string*) {
                     common.help = true;
                     return true;
                   }});
  table.push_back({"--version", "", "print the version and exit", [&common](const std::string&, std::string*) {
                     common.version = true;
                     return true;
                   }});
  table.push_back({"--data", "DIR", "portable mode on DIR: read and write DIR/DATA",
                   [&common](const std::string& v, std::string* error) {
                     // The comma operator sets the message and then yields false.
                     if (v.empty()) return *error = "--data: the folder name is empty", false;
                     common.dataDir = v;
                     return true;
                   }});
}

bool ParseCommandLine(int argc, const char* const* argv, const CommandLineTable& table, std::string* error) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const size_t eq = arg.find('=');
    // Only an argument starting with "--" is split, at its first '=': "--data=a=b" gives "--data"
    // and "a=b".
    const bool inlineValue = arg.rfind("--", 0) == 0 && eq != std::string::npos;
    const std::string name = inlineValue ? arg.substr(0, eq) : arg;
    auto row = std::find_if(table.begin(), table.end(), [&](const CommandLineOption& o) { return o.name == name; });
    if (row == table.end()) {
      *error = (arg.rfind("-", 0) == 0 ? "unknown option " : "unexpected argument ") + arg;
      return false;
    }
    std::string value;
    if (row->value.empty()) {
      if (inlineValue) return *error = name + " takes no value", false;
    } else if (inlineValue) {
      value = arg.substr(eq + 1);
    } else if (i + 1 < argc) {
      // The next argument is taken as it is, even one starting with dashes; ++i keeps the loop
      // from reading it again.
      value = argv[++i];
    } else {
      return *error = name + " needs a value (" + row->value + ")", false;
    }
    if (!row->apply(value, error)) return false;
  }
  return true;
}

std::string CommandLineUsage(const std::string& program, const CommandLineTable& table) {
  std::string out = "usage: " + program + " [OPTION]...\n";
  size_t width = 0;
  auto head = [](const CommandLineOption& o) { return o.value.empty() ? o.name : o.name + " " + o.value; };
  for (const CommandLineOption& o : table) width = std::max(width, head(o).size());
  for (const CommandLineOption& o : table) {
    std::string h = head(o);
    // `width` is the longest head, so the subtraction can't wrap: with width 10, "--help" gets 10
    // - 6 + 2 = 6 spaces.
    out += "  " + h + std::string(width - h.size() + 2, ' ') + o.help + "\n";
  }
  return out;
}

const char* ProgramVersion() { return NIMBREL_VERSION; }

int HandleCommandLine(const std::string& program, int argc, const char* const* argv, const CommandLineTable& table,
                      const CommonCommandLine& common) {
  std::string error;
  if (!ParseCommandLine(argc, argv, table, &error)) {
    std::fprintf(stderr, "%s: %s\n%s", program.c_str(), error.c_str(), CommandLineUsage(program, table).c_str());
    return 2;
  }
  // Checked only after the whole line has parsed, so a bad argument beside --help still ends with
  // status 2.
  if (common.help) {
    std::fputs(CommandLineUsage(program, table).c_str(), stdout);
    return 0;
  }
  if (common.version) {
    std::printf("%s %s\n", program.c_str(), ProgramVersion());
    return 0;
  }
  return -1;
}

}  // namespace nimbrel
