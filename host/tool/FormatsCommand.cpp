/*
 * Asks the plug-in for its format records by rising index and lists each one's code, flags, names
 * and file name extensions, as text or as JSON. Formats starts a session, gives each call a fresh
 * guarded record, checks the two name fields before anything is copied out, and stops at the first
 * answer that is not zero. That last answer is reported at the end of the list, so a reader sees
 * how the plug-in ended it. The registrar ties the command's name and its one option to Formats.
 */
#include <iostream>
#include <string>
#include <vector>

#include "host/GuardBytes.h"
#include "host/tool/JsonOutput.h"

#include "host/tool/ToolSupport.h"
#include "plugin/hostsdk/FormatRecord.h"
#include "plugin/hostsdk/Selectors.h"

namespace reelwick::tool {
namespace {

int Formats(const CommandLine& line) {
  const bool json = line.Has("--json");
  refhost::HostSession session;
  if (!StartPlugin(session, "formats")) return kExitFailed;

  std::int32_t index = 0;
  std::int32_t result = 0;
  Json formats = Json::array();
  // The host asks by index until the plug-in answers past the end; the bound
  // keeps a misbehaving module from looping forever.
  for (; index < 64; ++index) {
    refhost::Guarded<host::FormatRecord> guarded("the format record");
    host::FormatRecord& record = *guarded;
    // The index travels by value in the first parameter, cast to a pointer because that is the
    // parameter's type; it is not an address.
    result = session.Call(sel::SelGetIndFormat, reinterpret_cast<void*>(static_cast<std::intptr_t>(index)), &record);
    if (result != 0) break;
    // The names are copied with their terminators, cut to fit.
    refhost::CheckTextField(record.name, sizeof record.name, "the format's name", "after SelGetIndFormat");
    refhost::CheckTextField(record.shortName, sizeof record.shortName, "the format's short name",
                            "after SelGetIndFormat");
    std::vector<std::string> extensions;
    const char* end = record.extensions + sizeof record.extensions;
    // The extensions lie one after another, each with its terminator, and an empty one ends the
    // list: "mov\0mp4\0\0" gives mov and mp4. The end pointer stops the walk when no empty one
    // comes.
    for (const char* p = record.extensions; p < end && *p != '\0';) {
      extensions.push_back(BoundedText(p, static_cast<std::size_t>(end - p)));
      p += extensions.back().size() + 1;
    }
    const std::string name = BoundedText(record.name, sizeof record.name);
    const std::string shortName = BoundedText(record.shortName, sizeof record.shortName);
    if (json) {
      Json entry;
      entry["format"] = HostText(CodeText(record.format));
      entry["flags"] = record.flags;
      entry["name"] = HostText(name);
      entry["shortName"] = HostText(shortName);
      entry["extensions"] = Json::array();
      for (const std::string& extension : extensions) entry["extensions"].push_back(HostText(extension));
      formats.push_back(entry);
      continue;
    }
    std::cout << "format " << index << ": '" << CodeText(record.format) << "' flags 0x" << std::hex << record.flags
              << std::dec << "\n"
              << "  name:       " << name << "\n"
              << "  short name: " << shortName << "\n"
              << "  extensions:";
    for (const std::string& extension : extensions) std::cout << " " << extension;
    std::cout << "\n";
  }
  if (json) {
    Json answer;
    answer["formats"] = formats;
    // This is 0 when the loop ran to its bound, as every call was then answered with 0.
    answer["endResult"] = result;
    PrintJson(answer);
  } else {
    std::cout << "end of list: code " << result << " at index " << index << "\n";
  }
  return 0;
}

const CommandRegistrar kRegistrar({.name = "formats",
                                   .fewest = 0,
                                   .most = 0,
                                   .summary = "list the file formats the plug-in claims, as the host gets them",
                                   .options = {{"--json", "", "one JSON object a line instead of the plain form"}},
                                   .examples = {{"formats", "the formats with their names and file name "
                                                            "extensions, then the answer past the last"}},
                                   .run = &Formats});

}  // namespace
}  // namespace reelwick::tool
