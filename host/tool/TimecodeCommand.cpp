#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include "host/tool/ToolSupport.h"
#include "plugin/hostsdk/Selectors.h"
#include "plugin/hostsdk/TimecodeRecord.h"

namespace reelwick::tool {
namespace {

// The plug-in's answer when the movie has no timecode track: the movie's
// own timecode texts are still in the record.
constexpr std::int32_t kNoTimecodeTrack = 12;

struct Field {
  const char* key;
  std::string value;
  bool text;
};

std::vector<Field> Fields(const host::TimecodeRecord& record) {
  return {
      {"startText", BoundedText(record.startText, sizeof record.startText), true},
      {"startTimeScale", std::to_string(record.startTimeScale), false},
      {"startFrameDuration", std::to_string(record.startFrameDuration), false},
      {"trackStartText", BoundedText(record.trackStartText, sizeof record.trackStartText), true},
      {"trackTimeScale", std::to_string(record.trackTimeScale), false},
      {"trackFrameDuration", std::to_string(record.trackFrameDuration), false},
      {"reelName", BoundedText(record.reelName, sizeof record.reelName), true},
      {"trackReelName", BoundedText(record.trackReelName, sizeof record.trackReelName), true},
      {"comment", BoundedText(record.comment, sizeof record.comment), true},
  };
}

int Timecode(const Arguments& args) {
  FileCommandLine line;
  std::string message;
  if (!ParseFileCommandLine(args, {}, {"--json"}, line, message)) return Fail("timecode", message, kExitUsage);
  return RunOnDescribedFile("timecode", line, [&](refhost::HostSession& session, DescribedFile& file) {
    // Zeroed, as a host hands it: the texts copied from the movie carry no
    // terminator of their own.
    host::TimecodeRecord record{};
    record.object = file.Object();
    const std::int32_t result = session.Call(sel::SelGetTimecode, nullptr, &record);
    const std::vector<Field> fields = Fields(record);
    if (line.Has("--json")) {
      std::cout << "{\"result\": " << result;
      for (const Field& field : fields) {
        std::cout << ", \"" << field.key << "\": " << (field.text ? JsonText(field.value) : field.value);
      }
      std::cout << "}\n";
    } else {
      std::cout << "result: " << result << "\n";
      for (const Field& field : fields) std::cout << field.key << ": " << field.value << "\n";
    }
    if (result == 0 || result == kNoTimecodeTrack) return 0;
    return Fail("timecode", "the timecode could not be read " + DescribeCode(result));
  });
}

const CommandRegistrar kRegistrar({"timecode", "FILE [--json] [--app-type N]",
                                   "print the start timecode, reel name and comment the plug-in reports for a file",
                                   &Timecode});

}  // namespace
}  // namespace reelwick::tool
