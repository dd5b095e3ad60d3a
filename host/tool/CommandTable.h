#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Each command's options in one table, from which the one parser reads its
// command line and the help, the man page and the README's table of
// commands are written, so none of them can tell another story.
namespace reelwick::tool {

using Arguments = std::vector<std::string>;

// The host's own settings, which every command that starts the plug-in
// accepts: --app-type N and --multiple-sequences on|off.
struct HostOptions {
  int appType = 1;
  bool multipleSequences = false;
};

struct OptionDef {
  std::string name;   // "--frame", "-o", "-q"
  std::string value;  // what its value is called ("N", "SECONDS"); empty for a switch
  std::string help;   // what it does, in its units
  // Options of one group name one thing in different ways, so at most one
  // of them is given; `required` on any member makes one of them needed.
  std::string group;
  bool required = false;
};

// A command line shown in the help and the man page, which the tests run:
// `line` is what follows "reelwick ", `shows` says what it gives.
struct Example {
  std::string line;
  std::string shows;
};

// The parsed command line: the arguments that are no options, the values
// of the options given, the switches, and the host options.
struct FileCommandLine {
  std::string file;  // the first of `files`
  std::vector<std::string> files;
  std::vector<std::pair<std::string, std::string>> values;
  std::vector<std::string> switches;
  HostOptions host;
  bool hostGiven = false;            // --multiple-sequences was given
  const struct CommandDef* command = nullptr;

  // The option's value, or null when it was not given.
  const std::string* Value(const std::string& option) const;
  bool Has(const std::string& option) const;
  // The member of `group` that was given, or "" when none was.
  std::string Given(const std::string& group) const;
};
using CommandLine = FileCommandLine;

struct CommandDef {
  std::string name;
  // The arguments that are no options, as the synopsis shows them
  // ("FILE...", "IN OUT", "FILE... [TYPE]"), and how many there may be.
  std::string arguments;
  std::size_t fewest = 1;
  std::size_t most = 1;  // kMany for any number
  std::string missing;   // the message when too few are given ("needs a file")
  std::string summary;   // one line
  std::vector<OptionDef> options;
  bool hostOptions = false;  // takes --app-type N and --multiple-sequences on|off
  // After this many arguments, an option the table does not know belongs
  // to them: the console command's own arguments. 0: never.
  std::size_t restAfter = 0;
  std::string details;  // more, in paragraphs separated by blank lines: units, forms, keys
  std::vector<Example> examples;
  int (*run)(const CommandLine& line) = nullptr;
};
constexpr std::size_t kMany = static_cast<std::size_t>(-1);

void RegisterCommand(const CommandDef& command);
const std::vector<CommandDef>& Commands();
const CommandDef* FindCommand(const std::string& name);

struct CommandRegistrar {
  explicit CommandRegistrar(const CommandDef& command) { RegisterCommand(command); }
};

// The options the command takes, host options included, in the table's
// order.
std::vector<OptionDef> AllOptions(const CommandDef& command);

// The synopsis: the arguments, then each option (required ones bare, a
// group as "(A | B)" or "[A | B]").
std::string Usage(const CommandDef& command);

// Reads `args` by the command's table into `out`. False with a message
// naming the option or argument: an unknown option, a missing value, a
// value given twice, two options of one group, a needed option or
// argument left out (with the synopsis), too many arguments. "--" ends the
// options; "--name=value" is "--name value".
bool ParseCommandLine(const CommandDef& command, const Arguments& args, CommandLine& out, std::string& message);

// Whether the arguments ask for the command's help (--help or -h before
// any "--").
bool AsksForHelp(const CommandDef& command, const Arguments& args);

// The value of a counting option, checked: a whole number from `low` to
// `high`. False with "OPTION needs WHAT, not "TEXT"".
bool CountOption(const CommandLine& line, const std::string& option, std::int64_t low, std::int64_t high,
                 const std::string& what, std::int64_t& out, std::string& message);

}  // namespace reelwick::tool
