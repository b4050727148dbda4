// The command line of the game and of the headless tool: a table of options,
// each row a name, an optional value, a line of help and what it does. A program
// builds its table from the shared rows and its own, so an option is one row.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace nimbrel {

struct CommandLineOption {
  std::string name;   // "--data"
  std::string value;  // what the value is, for the usage ("DIR"); empty for a switch
  std::string help;   // one line for the usage
  // Takes the value ("" for a switch); false with a message for a bad one.
  std::function<bool(const std::string& value, std::string* error)> apply;
};
using CommandLineTable = std::vector<CommandLineOption>;

// What the shared rows set.
struct CommonCommandLine {
  bool help = false;
  bool version = false;
  std::string dataDir;  // --data DIR; empty when not given (an empty DIR is refused)
};
// --help, --version and --data DIR.
void AddCommonOptions(CommandLineTable& table, CommonCommandLine& common);

// Applies argv[1..] row by row, as "--name value" or "--name=value". False with a
// message for an unknown option, a missing or refused value, or a stray argument.
bool ParseCommandLine(int argc, const char* const* argv, const CommandLineTable& table, std::string* error);

// "usage: PROGRAM [OPTION]...", then one aligned line per row.
std::string CommandLineUsage(const std::string& program, const CommandLineTable& table);

// The project's version ("1.2.3").
const char* ProgramVersion();

// Parses, and handles what ends a run at its command line: a bad command line
// prints the message and the usage on stderr (status 2), --help the usage and
// --version the version on stdout (status 0). Returns -1 when the run goes on.
int HandleCommandLine(const std::string& program, int argc, const char* const* argv, const CommandLineTable& table,
                      const CommonCommandLine& common);

}  // namespace nimbrel
