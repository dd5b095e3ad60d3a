#include "host/tool/HelpText.h"

#include <algorithm>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "host/tool/ToolSupport.h"

namespace reelwick::tool {
namespace {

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

const Entry kExitCodes[] = {
    {"0", "done"},
    {"1", "the plug-in or its movie engine answered a failure code (the message gives it and what it means)"},
    {"2", "the command line was wrong (the message names the option or argument)"},
    {"3", "a file could not be read or written: missing, unreadable, not a regular file, a full disk, ..."},
};

std::vector<CommandInfo> SortedCommands() {
  auto commands = Commands();
  std::sort(commands.begin(), commands.end(),
            [](const auto& a, const auto& b) { return std::strcmp(a.name, b.name) < 0; });
  return commands;
}

// troff takes a line that starts with '.' or '\'' as a request, and a
// backslash as an escape; '-' is a hyphen unless escaped.
std::string Troff(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-') {
      out += "\\-";
    } else {
      out += c;
    }
  }
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
  return out;
}

}  // namespace

void PrintUsage(std::ostream& out) {
  out << "usage: reelwick COMMAND [ARGS]\n       reelwick --version\n\ncommands:\n";
  for (const auto& command : SortedCommands()) {
    out << "  " << command.name << (*command.usage ? " " : "") << command.usage << "\n"
        << "      " << command.summary << "\n";
  }
  out << "  help\n      print this text\n\nenvironment:\n";
  for (const Entry& entry : kEnvironment) out << "  " << entry.name << "  " << entry.meaning << "\n";
  out << "\nexit codes:\n";
  for (const Entry& entry : kExitCodes) out << "  " << entry.name << "  " << entry.meaning << "\n";
}

void PrintManPage(std::ostream& out) {
  out << ".TH REELWICK 1 \"\" \"reelwick\" \"User Commands\"\n"
         ".SH NAME\n"
         "reelwick \\- drive the Reelwick importer module as an editing host does\n"
         ".SH SYNOPSIS\n"
         ".B reelwick\n.I COMMAND\n[\\fIARGS\\fR]\n.br\n.B reelwick \\-\\-version\n"
         ".SH DESCRIPTION\n"
         "reelwick loads the importer module and drives it through its entry point, as an editing host "
         "would, so that what a host will get from a file can be seen on the command line.\n"
         ".SH COMMANDS\n";
  for (const auto& command : SortedCommands()) {
    out << ".TP\n.B " << Troff(command.name) << "\n";
    if (*command.usage) out << ".I " << Troff(command.usage) << "\n";
    out << ".br\n" << Troff(command.summary) << "\n";
  }
  out << ".TP\n.B help\n.br\nprint the commands, their options and this page's other sections\n"
         ".SH ENVIRONMENT\n";
  for (const Entry& entry : kEnvironment) out << ".TP\n.B " << entry.name << "\n" << Troff(entry.meaning) << "\n";
  out << ".SH EXIT STATUS\n";
  for (const Entry& entry : kExitCodes) out << ".TP\n.B " << entry.name << "\n" << Troff(entry.meaning) << "\n";
}

}  // namespace reelwick::tool
