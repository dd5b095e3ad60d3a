/*
 * Keeps the table of registered commands and turns a list of words into a checked command line for
 * one of them. Commands enter through RegisterCommand and are found by name; the definition found
 * then drives both the synopsis and the parser. The parser sorts the words into arguments, values
 * and switches, next reads the host options, and last checks that everything needed is there. The
 * first failure ends it with a single message. CountOption works on the parsed result.
 */
#include "host/tool/CommandTable.h"

#include <algorithm>

namespace reelwick::tool {
namespace {

// A local static is built on first use, so a registrar at namespace scope in another source file
// can add its command before main, whatever order the files are initialised in.
std::vector<CommandDef>& Table() {
  static std::vector<CommandDef> table;
  return table;
}

const std::vector<OptionDef>& HostOptionDefs() {
  static const std::vector<OptionDef> options = {
      {"--app-type", "N",
       "the host application type the plug-in is told (1, the editing application, by default; 2 lets it write user "
       "data)"},
      {"--multiple-sequences", "on|off",
       "whether the host takes sound as several sequences, one channel each (off by default)"},
  };
  return options;
}

// A lone "-" counts as an argument, while "-5" looks like an option and passes as an argument only
// after "--".
bool IsOptionLike(const std::string& arg) { return arg.size() > 1 && arg[0] == '-'; }

}  // namespace

void RegisterCommand(const CommandDef& command) { Table().push_back(command); }
const std::vector<CommandDef>& Commands() { return Table(); }

// The pointer leads into the vector, and a later RegisterCommand may move its elements, so
// register everything before looking up. With duplicate names the first registered wins.
const CommandDef* FindCommand(const std::string& name) {
  for (const CommandDef& command : Table()) {
    if (command.name == name) return &command;
  }
  return nullptr;
}

const std::string* FileCommandLine::Value(const std::string& option) const {
  for (const auto& [key, value] : values) {
    if (key == option) return &value;
  }
  return nullptr;
}

bool FileCommandLine::Has(const std::string& option) const {
  return std::find(switches.begin(), switches.end(), option) != switches.end();
}

// Goes through the command's own options in table order, so it relies on `command` being set and
// does not see the host options.
std::string FileCommandLine::Given(const std::string& group) const {
  if (command == nullptr) return {};
  for (const OptionDef& option : command->options) {
    if (option.group == group && (Value(option.name) != nullptr || Has(option.name))) return option.name;
  }
  return {};
}

std::vector<OptionDef> AllOptions(const CommandDef& command) {
  std::vector<OptionDef> all = command.options;
  if (command.hostOptions) all.insert(all.end(), HostOptionDefs().begin(), HostOptionDefs().end());
  return all;
}

// A group is printed once, where its first member stands, and one required member makes the whole
// group required. A required "-a N" grouped with a switch "-b" gives "(-a N | -b)".
std::string Usage(const CommandDef& command) {
  std::string text = command.arguments;
  auto add = [&](const std::string& part) { text += (text.empty() ? "" : " ") + part; };
  auto shown = [](const OptionDef& option) { return option.name + (option.value.empty() ? "" : " " + option.value); };
  const std::vector<OptionDef> all = AllOptions(command);
  std::vector<std::string> groupsDone;
  for (const OptionDef& option : all) {
    if (option.group.empty()) {
      add(option.required ? shown(option) : "[" + shown(option) + "]");
      continue;
    }
    if (std::find(groupsDone.begin(), groupsDone.end(), option.group) != groupsDone.end()) continue;
    groupsDone.push_back(option.group);
    std::string members;
    bool required = false;
    for (const OptionDef& member : all) {
      if (member.group != option.group) continue;
      members += (members.empty() ? "" : " | ") + shown(member);
      required = required || member.required;
    }
    add(required ? "(" + members + ")" : "[" + members + "]");
  }
  return text;
}

bool AsksForHelp(const CommandDef& command, const Arguments& args) {
  std::size_t arguments = 0;
  for (const std::string& arg : args) {
    // This test and the next come before the one for --help: with restAfter 1, "qt.listdeep
    // --help" returns false and leaves --help to the console command.
    if (arg == "--") return false;
    // Past them, --help is the arguments' own.
    if (command.restAfter != 0 && arguments >= command.restAfter) return false;
    if (arg == "--help" || arg == "-h") return true;
    if (!IsOptionLike(arg)) ++arguments;
  }
  return false;
}

bool ParseCommandLine(const CommandDef& command, const Arguments& args, CommandLine& out, std::string& message) {
  // Clears what an earlier parse left. `out` keeps a pointer to `command`, which must therefore
  // outlive it; after a failure `out` is only partly filled.
  out = CommandLine{};
  out.command = &command;
  const std::vector<OptionDef> all = AllOptions(command);
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string arg = args[i];
    const bool rest = command.restAfter != 0 && out.files.size() >= command.restAfter;
    // "--" ends the options: what follows is taken as it is, so that a
    // name such as the item type '----' can be given.
    if (arg == "--" && !optionsEnded && !rest) {
      optionsEnded = true;
      continue;
    }
    if (optionsEnded || !IsOptionLike(arg)) {
      out.files.push_back(arg);
      continue;
    }
    std::string inlineValue;
    bool hasInline = false;
    // Only names starting with "--" are split, at the first '=', so "--a=b=c" gives the value
    // "b=c" and "-o=x" is looked up whole.
    if (const std::size_t equals = arg.find('='); arg.rfind("--", 0) == 0 && equals != std::string::npos) {
      inlineValue = arg.substr(equals + 1);
      arg = arg.substr(0, equals);
      hasInline = true;
    }
    const auto option = std::find_if(all.begin(), all.end(), [&](const OptionDef& o) { return o.name == arg; });
    // Options in the table are still taken after restAfter arguments. For the others args[i] is
    // passed on, because `arg` may have lost its "=value" above.
    if (option == all.end() && rest) {
      // Not one of ours: the arguments' own.
      out.files.push_back(args[i]);
      continue;
    }
    if (option == all.end()) {
      message = "unknown option " + arg + " (reelwick help " + command.name + " lists the options)";
      return false;
    }
    if (option->value.empty()) {
      if (hasInline) {
        message = arg + " takes no value";
        return false;
      }
      if (!out.Has(arg)) out.switches.push_back(arg);
    } else {
      if (!hasInline && i + 1 >= args.size()) {
        message = arg + " needs a value (" + option->value + ")";
        return false;
      }
      if (out.Value(arg) != nullptr) {
        message = arg + " is given twice";
        return false;
      }
      // The next word is taken whatever it looks like, so "--app-type -1" reads -1 as the value.
      out.values.emplace_back(arg, hasInline ? inlineValue : args[++i]);
    }
    if (!option->group.empty()) {
      // The option itself is already stored by now, hence the test on the name; without it every
      // grouped option would clash with itself.
      for (const OptionDef& other : all) {
        if (other.group == option->group && other.name != arg &&
            (out.Value(other.name) != nullptr || out.Has(other.name))) {
          message = "takes " + other.name + " or " + arg + ", not both: they name one thing in two ways";
          return false;
        }
      }
    }
  }
  // The host options, read by their own rules.
  if (const std::string* type = out.Value("--app-type")) {
    // stoi stops at the first character that is no digit, so "2x" gives 2 with `used` 1 against a
    // size of 2 and is refused. Text without a number, or one too large for int, throws and ends
    // up as 0.
    std::size_t used = 0;
    try {
      out.host.appType = std::stoi(*type, &used);
    } catch (...) {
      used = 0;
    }
    if (used == 0 || used != type->size()) {
      message = "--app-type needs a number, not \"" + *type + "\"";
      return false;
    }
  }
  if (const std::string* sequences = out.Value("--multiple-sequences")) {
    if (*sequences != "on" && *sequences != "off") {
      message = "--multiple-sequences takes on or off, not \"" + *sequences + "\"";
      return false;
    }
    out.host.multipleSequences = *sequences == "on";
    out.hostGiven = true;
  }
  // What is needed: the options marked so (one of a group), the arguments.
  std::vector<std::string> groupsChecked;
  for (const OptionDef& option : all) {
    if (!option.required) continue;
    if (option.group.empty()) {
      if (out.Value(option.name) == nullptr && !out.Has(option.name)) {
        message = "needs " + option.name + (option.value.empty() ? "" : " " + option.value) + "; usage: " +
                  command.name + " " + Usage(command);
        return false;
      }
      continue;
    }
    if (std::find(groupsChecked.begin(), groupsChecked.end(), option.group) != groupsChecked.end()) continue;
    groupsChecked.push_back(option.group);
    if (out.Given(option.group).empty()) {
      std::string members;
      for (const OptionDef& member : all) {
        if (member.group == option.group) members += (members.empty() ? "" : ", ") + member.name + " " + member.value;
      }
      message = "needs one of " + members + "; usage: " + command.name + " " + Usage(command);
      return false;
    }
  }
  if (out.files.size() < command.fewest) {
    message = (command.missing.empty() ? "needs " + command.arguments : command.missing) + "; usage: " + command.name + " " +
              Usage(command);
    return false;
  }
  if (command.most != kMany && out.files.size() > command.most) {
    // files[most] is the first argument too many: with `most` 2 and three arguments, the message
    // names files[2].
    message = command.most == 1 ? "takes one " + std::string(command.arguments == "FILE" ? "file" : "argument") +
                                   ", not also \"" + out.files[1] + "\""
                             : "takes " + command.arguments + ", not also \"" + out.files[command.most] + "\"";
    return false;
  }
  if (!out.files.empty()) out.file = out.files.front();
  return true;
}

// An option that was not given returns true and leaves `out` alone, so the caller's default
// stands.
bool CountOption(const CommandLine& line, const std::string& option, std::int64_t low, std::int64_t high,
                 const std::string& what, std::int64_t& out, std::string& message) {
  const std::string* text = line.Value(option);
  if (text == nullptr) return true;
  // At most 18 characters always fit in 64 bits, so stoll below cannot overflow.
  bool good = !text->empty() && text->size() <= 18;
  const std::size_t start = !text->empty() && (*text)[0] == '-' ? 1 : 0;
  // Refuses a bare "-" as well as empty text, which the digit loop would let through.
  if (start == text->size()) good = false;
  for (std::size_t i = start; good && i < text->size(); ++i) good = (*text)[i] >= '0' && (*text)[i] <= '9';
  if (good) {
    out = std::stoll(*text);
    good = out >= low && out <= high;
  }
  if (!good) message = option + " needs " + what + ", not \"" + *text + "\"";
  return good;
}

}  // namespace reelwick::tool
