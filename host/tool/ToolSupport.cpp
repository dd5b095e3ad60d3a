#include "host/tool/ToolSupport.h"

#include <cstring>
#include <iostream>

#include "host/PluginModule.h"
#include "platform/vlt/Application.h"

namespace reelwick::tool {

namespace {
std::vector<CommandInfo>& Table() {
  static std::vector<CommandInfo> table;
  return table;
}
}  // namespace

void RegisterCommand(const CommandInfo& info) { Table().push_back(info); }
const std::vector<CommandInfo>& Commands() { return Table(); }

bool ParseHostOption(const Arguments& args, std::size_t& i, HostOptions& options, std::string& message) {
  const std::string& arg = args[i];
  if (arg != "--app-type" && arg != "--multiple-sequences") {
    message = "unknown option " + arg;
    return false;
  }
  if (i + 1 >= args.size()) {
    message = arg + " needs a value";
    return false;
  }
  const std::string& value = args[++i];
  if (arg == "--app-type") {
    std::size_t used = 0;
    try {
      options.appType = std::stoi(value, &used);
    } catch (...) {
      used = 0;
    }
    if (used == 0 || used != value.size()) {
      message = "--app-type needs a number, not \"" + value + "\"";
      return false;
    }
    return true;
  }
  if (value != "on" && value != "off") {
    message = "--multiple-sequences takes on or off, not \"" + value + "\"";
    return false;
  }
  options.multipleSequences = value == "on";
  return true;
}

void ApplyHostOptions(const HostOptions& options) {
  VLT::SetApplicationType(static_cast<VLT::ApplicationType>(options.appType));
  VLT::Feature::SetMultipleSequences(options.multipleSequences);
}

bool StartPlugin(refhost::HostSession& session, const char* command, std::int32_t* startResult) {
  std::string message;
  if (!session.Load(refhost::PluginModule::DefaultPath(), message)) {
    Fail(command, message);
    return false;
  }
  const std::int32_t started = session.Startup();
  if (startResult != nullptr) {
    *startResult = started;
    return true;
  }
  if (started != 0) {
    Fail(command, "the plug-in did not start (code " + std::to_string(started) + ")");
    return false;
  }
  return true;
}

std::string CodeText(std::uint32_t code) {
  std::string text;
  for (int shift = 24; shift >= 0; shift -= 8) {
    const char c = static_cast<char>((code >> shift) & 0xFF);
    text += (c >= 0x20 && c < 0x7F) ? c : '.';
  }
  return text;
}

std::string BoundedText(const char* field, std::size_t size) { return std::string(field, strnlen(field, size)); }

int Fail(const char* command, const std::string& message, int code) {
  std::cerr << "reelwick " << command << ": " << message << "\n";
  return code;
}

}  // namespace reelwick::tool
