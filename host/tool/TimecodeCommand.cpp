#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include "host/GuardBytes.h"
#include "host/tool/JsonOutput.h"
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
  std::string text;  // for a text field
  std::int32_t number;
  bool isText;
};

std::vector<Field> Fields(const host::TimecodeRecord& record) {
  return {
      {"startText", BoundedText(record.startText, sizeof record.startText), 0, true},
      {"startTimeScale", "", record.startTimeScale, false},
      {"startFrameDuration", "", record.startFrameDuration, false},
      {"trackStartText", BoundedText(record.trackStartText, sizeof record.trackStartText), 0, true},
      {"trackTimeScale", "", record.trackTimeScale, false},
      {"trackFrameDuration", "", record.trackFrameDuration, false},
      {"reelName", BoundedText(record.reelName, sizeof record.reelName), 0, true},
      {"trackReelName", BoundedText(record.trackReelName, sizeof record.trackReelName), 0, true},
      {"comment", BoundedText(record.comment, sizeof record.comment), 0, true},
  };
}

int Timecode(const Arguments& args) {
  FileCommandLine line;
  std::string message;
  if (!ParseFileCommandLine(args, {}, {"--json"}, line, message, true)) return Fail("timecode", message, kExitUsage);
  return RunOnEachDescribedFile("timecode", line, [&](refhost::HostSession& session, DescribedFile& file,
                                                     const FileTurn& turn) {
    // Zeroed, as a host hands it: the texts copied from the movie carry no
    // terminator of their own.
    refhost::Guarded<host::TimecodeRecord> guarded("the timecode record");
    host::TimecodeRecord& record = *guarded;
    record.object = file.Object();
    const std::int32_t result = session.Call(sel::SelGetTimecode, nullptr, &record);
    const std::vector<Field> fields = Fields(record);
    if (line.Has("--json")) {
      Json answer;
      if (turn.named) answer["file"] = turn.name;
      answer["result"] = result;
      for (const Field& field : fields) answer[field.key] = field.isText ? HostText(field.text) : Json(field.number);
      PrintJson(answer);
    } else {
      std::cout << "result: " << result << "\n";
      for (const Field& field : fields) {
        std::cout << field.key << ": " << (field.isText ? field.text : std::to_string(field.number)) << "\n";
      }
    }
    if (result == 0 || result == kNoTimecodeTrack) return 0;
    return Fail("timecode", turn.name + ": the timecode could not be read " + DescribeCode(result));
  });
}

const CommandRegistrar kRegistrar({"timecode", "FILE... [--json] [--app-type N]",
                                   "print the start timecode, reel name and comment the plug-in reports for a file",
                                   &Timecode});

}  // namespace
}  // namespace reelwick::tool
