#include <cstdint>
#include <iostream>
#include <string>
#include <tuple>
#include <vector>

#include "host/GuardBytes.h"
#include "host/tool/FileFacts.h"
#include "host/tool/JsonOutput.h"
#include "host/tool/TimeAddress.h"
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
  if (!ParseFileCommandLine(args, {"--frame", "--time", "--timecode"}, {"--json"}, line, message, true)) {
    return Fail("timecode", message, kExitUsage);
  }
  // A position, in any of its forms, to be told in all of them.
  const char* positionOption = nullptr;
  PositionForm form = PositionForm::kFrame;
  for (const auto& [option, name, shape] : {std::tuple{"--frame", "--frame", PositionForm::kFrame},
                                            std::tuple{"--time", "--time", PositionForm::kSeconds},
                                            std::tuple{"--timecode", "--timecode", PositionForm::kTimecode}}) {
    if (line.Value(option) == nullptr) continue;
    if (positionOption != nullptr) {
      return Fail("timecode", std::string("takes one of --frame, --time and --timecode, not ") + positionOption +
                                  " and " + name,
                  kExitUsage);
    }
    positionOption = name;
    form = shape;
  }
  return RunOnEachDescribedFile("timecode", line, [&](refhost::HostSession& session, DescribedFile& file,
                                                     const FileTurn& turn) {
    // Zeroed, as a host hands it: the texts copied from the movie carry no
    // terminator of their own.
    refhost::Guarded<host::TimecodeRecord> guarded("the timecode record");
    host::TimecodeRecord& record = *guarded;
    record.object = file.Object();
    const std::int32_t result = session.Call(sel::SelGetTimecode, nullptr, &record);
    const std::vector<Field> fields = Fields(record);
    // The frame asked about, on the file's clock.
    std::int64_t frame = -1;
    const FrameClock clock = ClockOf(file.Info(), record, result);
    if (positionOption != nullptr) {
      if (!file.Info().hasPicture || clock.rateScale <= 0) {
        return Fail("timecode", turn.name + " has no frames to find " + positionOption + " among", kExitUsage);
      }
      if (!ParseFramePosition(positionOption, *line.Value(positionOption), form, clock, false, frame, message)) {
        return Fail("timecode", message, kExitUsage);
      }
      if (frame >= clock.frames) {
        return Fail("timecode",
                    std::string(positionOption) + " " + *line.Value(positionOption) + " lies past the last frame of " +
                        turn.name + ", frame " + std::to_string(clock.frames - 1) + " (" +
                        TimecodeText(clock.startLabel + clock.frames - 1, clock.counting) + ")",
                    kExitUsage);
      }
    }
    if (line.Has("--json")) {
      Json answer;
      if (turn.named) answer["file"] = turn.name;
      answer["result"] = result;
      for (const Field& field : fields) answer[field.key] = field.isText ? HostText(field.text) : Json(field.number);
      if (frame >= 0) {
        answer["frame"] = frame;
        answer["time"] = std::stod(SecondsText(frame, clock));
        answer["frame_timecode"] = TimecodeText(clock.startLabel + frame, clock.counting);
      }
      PrintJson(answer);
    } else {
      std::cout << "result: " << result << "\n";
      for (const Field& field : fields) {
        std::cout << field.key << ": " << (field.isText ? field.text : std::to_string(field.number)) << "\n";
      }
      if (frame >= 0) {
        std::cout << "frame: " << frame << "\ntime: " << SecondsText(frame, clock)
                  << "\nframe timecode: " << TimecodeText(clock.startLabel + frame, clock.counting) << "\n";
      }
    }
    if (result == 0 || result == kNoTimecodeTrack) return 0;
    return Fail("timecode", turn.name + ": the timecode could not be read " + DescribeCode(result));
  });
}

const CommandRegistrar kRegistrar({"timecode", "FILE... [--frame N | --time SECONDS | --timecode TC] [--json] [--app-type N]",
                                   "print the start timecode, reel name and comment the plug-in reports for a file; "
                                   "with a position, that frame's number, time and timecode",
                                   &Timecode});

}  // namespace
}  // namespace reelwick::tool
