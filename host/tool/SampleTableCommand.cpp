#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include "host/tool/ToolSupport.h"
#include "plugin/hostsdk/AnalysisRecord.h"
#include "plugin/hostsdk/Selectors.h"

namespace reelwick::tool {
namespace {

// The plug-in's answer for a file without video samples to list.
constexpr std::int32_t kNoVideoSamples = 1;

int SampleTable(const Arguments& args) {
  FileCommandLine line;
  std::string message;
  if (!ParseFileCommandLine(args, {}, {"--json"}, line, message)) return Fail("sampletable", message, kExitUsage);
  return RunOnDescribedFile("sampletable", line, [&](refhost::HostSession& session, DescribedFile& file) {
    // As a host: ask for the size, then for the table in an array that big.
    host::SampleTableRecord record{};
    record.object = file.Object();
    std::int32_t result = session.Call(sel::SelGetSampleTable, nullptr, &record);
    std::vector<host::SampleTableEntry> entries;
    if (result == 0 && record.byteCount > 0) {
      entries.resize(static_cast<std::size_t>(record.byteCount) / sizeof(host::SampleTableEntry));
      record.entries = entries.data();
      result = session.Call(sel::SelGetSampleTable, nullptr, &record);
      entries.resize(result == 0 ? static_cast<std::size_t>(record.byteCount) / sizeof(host::SampleTableEntry) : 0);
    }
    const bool json = line.Has("--json");
    std::cout << (json ? "{\"result\": " : "result: ") << result << (json ? ", \"entries\": [" : "\n");
    if (!json) std::cout << "entries: " << entries.size() << "\n";
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const std::uint32_t frames = entries[i].frames & ~host::kSampleTableSyncBit;
      const bool sync = (entries[i].frames & host::kSampleTableSyncBit) != 0;
      if (json) {
        std::cout << (i ? ", " : "") << "{\"frames\": " << frames << ", \"sync\": " << (sync ? "true" : "false")
                  << ", \"size\": " << entries[i].size << "}";
      } else {
        std::cout << i + 1 << " frames " << frames << (sync ? " sync" : "") << " size " << entries[i].size << "\n";
      }
    }
    if (json) std::cout << "]}\n";
    if (result == 0 || result == kNoVideoSamples) return 0;
    return Fail("sampletable", "the sample table could not be read " + DescribeCode(result));
  });
}

const CommandRegistrar kRegistrar({"sampletable", "FILE [--json] [--app-type N]",
                                   "print each video sample's duration in frames, sync flag and size, as the "
                                   "plug-in lists them",
                                   &SampleTable});

}  // namespace
}  // namespace reelwick::tool
