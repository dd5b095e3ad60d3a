/*
 * Asks the plug-in for a file's sample table and prints it as text or as one JSON object.
 * SampleTable hands RunOnEachDescribedFile a callback that sends the same selector twice through
 * one record: the first answer gives the size in bytes, the second fills an array of that size.
 * The entries are then copied out of the guarded array, and the sync bit is split from the frame
 * count only when they are printed. The registrar at the end ties the function to its command name
 * and options.
 */
#include <algorithm>
#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include "host/GuardBytes.h"
#include "host/tool/JsonOutput.h"
#include "host/tool/ToolSupport.h"
#include "plugin/hostsdk/AnalysisRecord.h"
#include "plugin/hostsdk/Selectors.h"

namespace reelwick::tool {
namespace {

// The plug-in's answer for a file without video samples to list.
constexpr std::int32_t kNoVideoSamples = 1;

int SampleTable(const CommandLine& line) {
  return RunOnEachDescribedFile("sampletable", line, [&](refhost::HostSession& session, DescribedFile& file,
                                                        const FileTurn& turn) {
    // As a host: ask for the size, then for the table in an array that big,
    // with the host's guard bytes after it.
    refhost::Guarded<host::SampleTableRecord> record("the sample table record");
    record->object = file.Object();
    std::int32_t result = session.Call(sel::SelGetSampleTable, nullptr, record.Get());
    std::vector<host::SampleTableEntry> entries;
    if (result == 0 && record->byteCount > 0) {
      // The size comes in bytes, so the division gives whole entries and drops a partial one at
      // the end.
      const std::size_t asked = static_cast<std::size_t>(record->byteCount) / sizeof(host::SampleTableEntry);
      refhost::Guarded<host::SampleTableEntry> array("the sample table's array", asked);
      record->entries = array.Get();
      result = session.Call(sel::SelGetSampleTable, nullptr, record.Get());
      // The second call may change the byte count, so it is read again. A negative count becomes 0
      // before the cast, which would otherwise turn it into a huge size.
      const std::size_t listed = static_cast<std::size_t>(std::max(record->byteCount, 0)) / sizeof(host::SampleTableEntry);
      // Taking the smaller count keeps the copy inside the array: with 10 asked for and 12 listed,
      // 10 are copied. After a failed call the list stays empty.
      if (result == 0) entries.assign(array.Get(), array.Get() + std::min(asked, listed));
    }
    if (line.Has("--json")) {
      Json answer;
      if (turn.named) answer["file"] = turn.name;
      answer["result"] = result;
      answer["entries"] = Json::array();
      for (const host::SampleTableEntry& entry : entries) {
        answer["entries"].push_back({{"frames", entry.frames & ~host::kSampleTableSyncBit},
                                     {"sync", (entry.frames & host::kSampleTableSyncBit) != 0},
                                     {"size", entry.size}});
      }
      PrintJson(answer);
    } else {
      std::cout << "result: " << result << "\nentries: " << entries.size() << "\n";
      for (std::size_t i = 0; i < entries.size(); ++i) {
        const bool sync = (entries[i].frames & host::kSampleTableSyncBit) != 0;
        std::cout << i + 1 << " frames " << (entries[i].frames & ~host::kSampleTableSyncBit) << (sync ? " sync" : "")
                  << " size " << entries[i].size << "\n";
      }
    }
    // The answer is already printed here, so a file without video samples shows its result and an
    // empty list and still counts as a success.
    if (result == 0 || result == kNoVideoSamples) return 0;
    return Fail("sampletable", turn.name + ": the sample table could not be read " + DescribeCode(result));
  });
}

const CommandRegistrar kRegistrar({.name = "sampletable",
                                   .arguments = "FILE...",
                                   .most = kMany,
                                   .missing = "needs a file",
                                   .summary = "print each video sample's duration in frames, sync flag and size, "
                                              "as the plug-in lists them",
                                   .options = {{"--json", "", "one JSON object a line instead of the plain form"}},
                                   .hostOptions = true,
                                   .details = "A line a sample, in decode order: how many frames it lasts, whether "
                                              "decoding may start at it (sync), and its size in bytes.",
                                   .examples = {{"sampletable clip.mov", "each sample of the picture with its "
                                                                         "frames, sync flag and bytes"}},
                                   .run = &SampleTable});

}  // namespace
}  // namespace reelwick::tool
