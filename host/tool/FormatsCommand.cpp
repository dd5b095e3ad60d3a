#include <iostream>

#include "host/tool/ToolSupport.h"
#include "plugin/hostsdk/FormatRecord.h"
#include "plugin/hostsdk/Selectors.h"

namespace reelwick::tool {
namespace {

int Formats(const Arguments& args) {
  if (!args.empty()) return Fail("formats", "takes no arguments", kExitUsage);
  refhost::HostSession session;
  if (!StartPlugin(session, "formats")) return kExitFailed;

  std::int32_t index = 0;
  std::int32_t result = 0;
  // The host asks by index until the plug-in answers past the end; the bound
  // keeps a misbehaving module from looping forever.
  for (; index < 64; ++index) {
    host::FormatRecord record{};
    result = session.Call(sel::SelGetIndFormat, reinterpret_cast<void*>(static_cast<std::intptr_t>(index)), &record);
    if (result != 0) break;
    std::cout << "format " << index << ": '" << CodeText(record.format) << "' flags 0x" << std::hex << record.flags
              << std::dec << "\n"
              << "  name:       " << BoundedText(record.name, sizeof record.name) << "\n"
              << "  short name: " << BoundedText(record.shortName, sizeof record.shortName) << "\n"
              << "  extensions:";
    const char* end = record.extensions + sizeof record.extensions;
    for (const char* p = record.extensions; p < end && *p != '\0';) {
      const std::string extension = BoundedText(p, static_cast<std::size_t>(end - p));
      std::cout << " " << extension;
      p += extension.size() + 1;
    }
    std::cout << "\n";
  }
  std::cout << "end of list: code " << result << " at index " << index << "\n";
  return 0;
}

const CommandRegistrar kRegistrar({"formats", "", "list the file formats the plug-in claims, as the host gets them",
                                   &Formats});

}  // namespace
}  // namespace reelwick::tool
