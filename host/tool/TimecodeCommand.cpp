/*
 * Asks the plug-in for a file's timecode record and prints it as text or JSON, optionally locating
 * one frame on that file's clock. Timecode runs once per command and hands RunOnEachDescribedFile
 * a lambda that runs for every file that opens. For such a file the selector fills a record,
 * Fields turns it into a flat list that both output forms walk, and ClockOf builds the clock from
 * the file information, the record and the result. The position is parsed anew against that clock,
 * since the same timecode can mean another frame in another file. Output comes before the result
 * is judged, so a failing file still shows its fields.
 */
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

// One line of the answer. isText says which of text and number counts; the other is a filler, so
// both output forms must test it before reading.
struct Field {
  const char* key;
  std::string text;  // for a text field
  std::int32_t number;
  bool isText;
};

// The sizes come from sizeof on the record's arrays, so these members must stay arrays: for a
// pointer it would give the pointer's size. The texts are copied out, so the list does not depend
// on the record afterwards. The plain form prints in this order.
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

int Timecode(const CommandLine& line) {
  std::string message;
  // A position, in any of its forms, to be told in all of them.
  const std::string given = line.Given("position");
  // Points into `given`, which the lambda captures by reference; both outlive the file loop
  // because RunOnEachDescribedFile returns before they go. Null means that no position was asked
  // for.
  const char* positionOption = given.empty() ? nullptr : given.c_str();
  // Also kFrame when no position is given, which does no harm as the form is read only after
  // positionOption is checked.
  const PositionForm form = given == "--time"       ? PositionForm::kSeconds
                            : given == "--timecode" ? PositionForm::kTimecode
                                                    : PositionForm::kFrame;
  return RunOnEachDescribedFile("timecode", line, [&](refhost::HostSession& session, DescribedFile& file,
                                                     const FileTurn& turn) {
    // Zeroed, as a host hands it: the texts copied from the movie carry no
    // terminator of their own.
    refhost::Guarded<host::TimecodeRecord> guarded("the timecode record");
    host::TimecodeRecord& record = *guarded;
    record.object = file.Object();
    // The result is kept rather than acted on here: the fields are shown whatever it is, and
    // ClockOf takes it into account as well.
    const std::int32_t result = session.Call(sel::SelGetTimecode, nullptr, &record);
    const std::vector<Field> fields = Fields(record);
    // The frame asked about, on the file's clock.
    std::int64_t frame = -1;
    const FrameClock clock = ClockOf(file.Info(), record, result);
    if (positionOption != nullptr) {
      // Checked before parsing, because a position has no meaning without a picture and a positive
      // rate. The refusal ends this file's turn only; the loop goes on to the next file and the
      // exit code remembers it.
      if (!file.Info().hasPicture || clock.rateScale <= 0) {
        return Fail("timecode", turn.name + " has no frames to find " + positionOption + " among", kExitUsage);
      }
      if (!ParseFramePosition(positionOption, *line.Value(positionOption), form, clock, false, frame, message)) {
        return Fail("timecode", message, kExitUsage);
      }
      // Frames count from 0, so in a file of 100 frames 99 is the last one and 100 is refused.
      if (frame >= clock.frames) {
        return Fail("timecode", PastTheEnd(positionOption, *line.Value(positionOption), clock, turn.name), kExitUsage);
      }
    }
    if (line.Has("--json")) {
      Json answer;
      if (turn.named) answer["file"] = turn.name;
      answer["result"] = result;
      for (const Field& field : fields) answer[field.key] = field.isText ? HostText(field.text) : Json(field.number);
      // Still -1 when no position was asked for, which leaves the three frame entries out of the
      // answer.
      if (frame >= 0) {
        answer["frame"] = frame;
        // Read back from the text the plain form prints, so both forms give the same rounded time,
        // here as a JSON number.
        answer["time"] = std::stod(SecondsText(frame, clock));
        // Labels count on from the first frame's: with a startLabel of 100, frame 5 has label 105,
        // which TimecodeText then words by the clock's counting.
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
    // A movie without a timecode track counts as a success, so scripts see exit code 0 for it.
    // Other codes fail, after the answer is already printed.
    if (result == 0 || result == kNoTimecodeTrack) return 0;
    return Fail("timecode", turn.name + ": the timecode could not be read " + DescribeCode(result));
  });
}

// Constructing this object registers the command, and the table's run pointer is how Timecode is
// reached. The group name "position" on three options must match the one Timecode passes to Given.
// The details text spells out the value of kNoTimecodeTrack, so the two change together.
const CommandRegistrar kRegistrar(
    {.name = "timecode",
     .arguments = "FILE...",
     .most = kMany,
     .missing = "needs a file",
     .summary = "print the start timecode, reel name and comment the plug-in reports for a file; with a position, "
                "that frame's number, time and timecode",
     .options = {{"--frame", "N", "the frame numbered N, counting the first as 0", "position"},
                 {"--time", "SECONDS", "the frame shown SECONDS from the start (3.48 or 3.48s)", "position"},
                 {"--timecode", "TC", "the frame labelled TC, HH:MM:SS:FF on the file's clock (HH:MM:SS;FF for "
                                      "drop-frame)", "position"},
                 {"--json", "", "one JSON object a line instead of the plain form"}},
     .hostOptions = true,
     .details = "The fields are the timecode record the host receives: startText, startTimeScale and "
                "startFrameDuration (the start and its rate, time scale units a second and a frame's units), the "
                "same of the timecode track (trackStartText, trackTimeScale, trackFrameDuration), reelName and "
                "trackReelName, and comment. The result is 12 for a movie without a timecode track; the movie's "
                "own timecode texts are still shown.\n\nWith a position it also says which frame that is: frame "
                "(its number from 0), time (the time it starts, in seconds) and frame_timecode (its label). A "
                "position past the last frame is refused.",
     .examples = {{"timecode df.mov", "the start timecode 01;00;00;00 at 30000/1001 and the reel name"},
                  {"timecode clip.mov --time 2.5", "which frame 2.5 s falls in, and its timecode"},
                  {"timecode df.mov --timecode 01:00:00;20 --json", "the frame labelled 01:00:00;20, as JSON"}},
     .run = &Timecode});

}  // namespace
}  // namespace reelwick::tool
