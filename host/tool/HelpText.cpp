/*
 * Renders the command table and three fixed tables as help in three forms: the usage list, one
 * command's page and a troff man page. The plain forms break their longer texts with Wrapped,
 * while the man page passes command texts through Troff and leaves line filling to the formatter.
 * Details are cut into paragraphs first, as either path would otherwise run them together.
 */
#include "host/tool/HelpText.h"

#include <algorithm>
#include <cstring>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "host/tool/ToolSupport.h"

namespace reelwick::tool {
namespace {

// PrintManPage writes `name` without Troff, so a name must need no escaping: no hyphen, backslash
// or leading dot.
struct Entry {
  const char* name;
  const char* meaning;
};

const Entry kEnvironment[] = {
    {"REELWICK_PLUGIN",
     "the plug-in module to load (default: ../lib/reelwick.so beside the tool in a build tree, else the "
     "installed module in the library folder's reelwick/ folder)"},
    {"REELWICK_DEBUG_DB", "a file of key=value lines for the host's debug database"},
    {"REELWICK_PREF_DIR", "the host's preference folder (the rule files live two levels above it)"},
};

// Typed out as text, not taken from the constants the commands return, so a changed exit code has
// to be changed here as well.
const Entry kExitCodes[] = {
    {"0", "done"},
    {"1", "the plug-in or its movie engine answered a failure code (the message gives it and what it means)"},
    {"2", "the command line was wrong (the message names the option or argument)"},
    {"3", "a file could not be read or written: missing, unreadable, not a regular file, a full disk, ..."},
};

// How positions, lengths and the other quantities are written, for every
// command alike.
const Entry kUnits[] = {
    {"frames", "counted from 0, the first frame of the picture: --frame 87 is the 88th frame"},
    {"seconds", "from the start of the movie, with decimals: --time 3.48 is the frame shown 3.48 s in"},
    {"timecode",
     "HH:MM:SS:FF on the file's own clock (its timecode track, else 00:00:00:00 at its first frame); HH:MM:SS;FF "
     "for drop-frame counting at 29.97 and 59.94 frames a second, which skips labels 00 and 01 (00 to 03 at 59.94) "
     "at each minute but every tenth"},
    {"positions",
     "--from, --to and --duration take any of the three, told apart by their shape: 87 (frames), 3.48s "
     "(seconds), 00:00:03:12 (timecode; as a --duration, a length from 00:00:00:00); --to is the first "
     "position not kept"},
    {"sound", "in sample frames (one sample of every channel) at the file's own rate, or seconds"},
    {"ticks", "the host's clock, 254016000000 a second, in which every common frame rate is a whole number"},
};

// The pointers lead into the table Commands() gives, so they hold only while that table stays in
// place.
std::vector<const CommandDef*> SortedCommands() {
  std::vector<const CommandDef*> commands;
  for (const CommandDef& command : Commands()) commands.push_back(&command);
  std::sort(commands.begin(), commands.end(), [](const auto* a, const auto* b) { return a->name < b->name; });
  return commands;
}

// `text` broken into lines of at most `width` columns, each after
// `indent` spaces.
std::string Wrapped(const std::string& text, std::size_t indent, std::size_t width = 79) {
  // Reading by words turns any run of spaces or newlines into a single space, so a blank line does
  // not survive.
  std::istringstream words(text);
  std::string word, line, out;
  const std::string margin(indent, ' ');
  while (words >> word) {
    // The 1 is the joining space. With indent 6 and width 79, a 68-character line still takes a
    // 4-letter word (6 + 68 + 1 + 4 = 79), but a 5-letter one starts a new line. A word too long
    // for the width gets a line of its own, unbroken.
    if (!line.empty() && indent + line.size() + 1 + word.size() > width) {
      out += margin + line + "\n";
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
  }
  if (!line.empty()) out += margin + line + "\n";
  return out;
}

std::vector<std::string> Paragraphs(const std::string& text) {
  std::vector<std::string> out;
  std::size_t at = 0;
  // A text ending in a blank line leaves `at` equal to the size, which substr accepts; the empty
  // piece is then dropped.
  while (at <= text.size()) {
    const std::size_t end = text.find("\n\n", at);
    const std::string paragraph = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (!paragraph.empty()) out.push_back(paragraph);
    if (end == std::string::npos) break;
    at = end + 2;
  }
  return out;
}

std::string Shown(const OptionDef& option) { return option.name + (option.value.empty() ? "" : " " + option.value); }

// troff takes a line that starts with '.' or '\'' as a request, and a
// backslash as an escape; '-' is a hyphen unless escaped.
std::string Troff(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-') {
      out += "\\-";
    } else if (c == '\n') {
      // With newlines gone the result is one input line, so only its first character can be
      // mistaken for a request.
      out += ' ';
    } else {
      out += c;
    }
  }
  // Done after the loop so that this backslash is not escaped itself. \& prints nothing but keeps
  // the dot from coming first: .mov becomes \&.mov.
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
  return out;
}

}  // namespace

void PrintUsage(std::ostream& out) {
  out << "usage: reelwick COMMAND [ARGS]\n       reelwick COMMAND --help\n       reelwick --version\n\ncommands:\n";
  for (const CommandDef* command : SortedCommands()) {
    const std::string usage = Usage(*command);
    out << "  " << command->name << (usage.empty() ? "" : " ") << usage << "\n"
        << "      " << command->summary << "\n";
  }
  // The help entry is written by hand after the loop, so it comes last rather than in name order;
  // PrintManPage has its own copy to keep in step.
  out << "  help [COMMAND]\n      this text, or a command's options, units and examples\n\npositions and units:\n";
  for (const Entry& entry : kUnits) out << "  " << entry.name << "\n" << Wrapped(entry.meaning, 6);
  out << "\nenvironment:\n";
  for (const Entry& entry : kEnvironment) out << "  " << entry.name << "  " << entry.meaning << "\n";
  out << "\nexit codes:\n";
  for (const Entry& entry : kExitCodes) out << "  " << entry.name << "  " << entry.meaning << "\n";
}

void PrintCommandHelp(const CommandDef& command, std::ostream& out) {
  const std::string usage = Usage(command);
  out << "usage: reelwick " << command.name << (usage.empty() ? "" : " ") << usage << "\n\n"
      << Wrapped(command.summary, 0) << "\noptions:\n";
  for (const OptionDef& option : AllOptions(command)) out << "  " << Shown(option) << "\n" << Wrapped(option.help, 6);
  if (AllOptions(command).empty()) out << "  (none)\n";
  for (const std::string& paragraph : Paragraphs(command.details)) out << "\n" << Wrapped(paragraph, 0);
  if (!command.examples.empty()) {
    out << "\nexamples:\n";
    for (const Example& example : command.examples) {
      out << "  reelwick " << example.line << "\n" << Wrapped(example.shows, 6);
    }
  }
}

void PrintManPage(std::ostream& out) {
  // This text bypasses Troff, so its hyphens are escaped by hand and each request has to start a
  // line.
  out << ".TH REELWICK 1 \"\" \"reelwick\" \"User Commands\"\n"
         ".SH NAME\n"
         "reelwick \\- drive the Reelwick importer module as an editing host does\n"
         ".SH SYNOPSIS\n"
         ".B reelwick\n.I COMMAND\n[\\fIARGS\\fR]\n.br\n.B reelwick\n.I COMMAND\n.B \\-\\-help\n.br\n"
         ".B reelwick \\-\\-version\n"
         ".SH DESCRIPTION\n"
         "reelwick loads the importer module and drives it through its entry point, as an editing host "
         "would, so that what a host will get from a file can be seen on the command line.\n"
         ".SH COMMANDS\n";
  for (const CommandDef* command : SortedCommands()) {
    const std::string usage = Usage(*command);
    // .TP takes the next line as the tag and what follows as the indented body, so this order
    // matters; .br puts the summary on a line below the synopsis.
    out << ".TP\n.B " << Troff(command->name) << "\n";
    if (!usage.empty()) out << ".I " << Troff(usage) << "\n";
    out << ".br\n" << Troff(command->summary) << "\n";
  }
  out << ".TP\n.B help\n.I [COMMAND]\n.br\nthe commands, or a command's options, units and examples\n";
  for (const CommandDef* command : SortedCommands()) {
    out << ".SS " << Troff(command->name) << "\n";
    for (const OptionDef& option : AllOptions(*command)) {
      out << ".TP\n.B " << Troff(option.name) << "\n";
      // A flag gets no .I line, since .I without an argument would apply to a following text line
      // instead.
      if (!option.value.empty()) out << ".I " << Troff(option.value) << "\n";
      out << ".br\n" << Troff(option.help) << "\n";
    }
    // .PP ends the indent that the option list's .TP set, bringing the details back to the margin.
    for (const std::string& paragraph : Paragraphs(command->details)) out << ".PP\n" << Troff(paragraph) << "\n";
  }
  out << ".SH POSITIONS AND UNITS\n";
  for (const Entry& entry : kUnits) out << ".TP\n.B " << entry.name << "\n" << Troff(entry.meaning) << "\n";
  out << ".SH EXAMPLES\n";
  // A second pass gathers the examples into one section; a command without examples adds nothing.
  for (const CommandDef* command : SortedCommands()) {
    for (const Example& example : command->examples) {
      out << ".TP\n.B reelwick " << Troff(example.line) << "\n" << Troff(example.shows) << "\n";
    }
  }
  out << ".SH ENVIRONMENT\n";
  for (const Entry& entry : kEnvironment) out << ".TP\n.B " << entry.name << "\n" << Troff(entry.meaning) << "\n";
  out << ".SH EXIT STATUS\n";
  for (const Entry& entry : kExitCodes) out << ".TP\n.B " << entry.name << "\n" << Troff(entry.meaning) << "\n";
}

}  // namespace reelwick::tool
