/*
 * Handles the tool's commands that write movie files: a start timecode, a trimmed copy, a copy or
 * move, and a single user data item. Mistakes that show in the command line alone are refused
 * first; those that depend on the movie's rate or length wait until a DescribedFile has been
 * opened. The object held by that DescribedFile then goes into a host record, the record goes to
 * the plug-in through one changing selector call, and the printed result becomes the exit code.
 * Strings and buffers the records point to belong to the handler and have to outlive the call.
 * Registrar objects at namespace scope tie the command names to the handlers, while
 * SetUserDataItem has external linkage and is not registered here.
 */
#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "host/tool/FileFacts.h"
#include "host/tool/TimeAddress.h"
#include "host/tool/ToolSupport.h"
#include "media/movie/UserData.h"
#include "media/movie/UserDataBoxes.h"
#include "media/write/BoxBuilder.h"
#include "platform/quillon/Utf.h"
#include "plugin/hostsdk/FileOperationRecord.h"
#include "plugin/hostsdk/Records.h"
#include "plugin/hostsdk/Selectors.h"
#include "plugin/hostsdk/TimecodeRecord.h"
#include "plugin/hostsdk/TrimRecord.h"
#include "plugin/hostsdk/UserDataRecord.h"
#include "platform/quillon/PathText.h"

// The commands that change files: each describes the file first as a host
// does (open, describe), makes its one call, then closes and disposes of
// the importer object.
namespace reelwick::tool {

int SetUserDataItem(const CommandLine& line);
bool ParseItemType(const std::string& text, std::uint32_t& type);

namespace {

namespace sel = reelwick::sel;

// Reads a whole 32-bit number and leaves `out` untouched on failure. The text has to be used up to
// its end: "12x" stops after two of three characters and is refused. As std::stoll does the
// reading, leading blanks and a sign are accepted, so negative values get through and callers have
// to check the range they need.
bool ParseNumber(const std::string& text, std::int32_t& out) {
  try {
    std::size_t used = 0;
    // Throws when there are no digits or the value does not fit a long long; the catch below turns
    // both into false. Values that fit there but not in 32 bits are caught by the range test
    // before the cast.
    long long value = std::stoll(text, &used);
    if (used != text.size() || value < INT32_MIN || value > INT32_MAX) return false;
    out = static_cast<std::int32_t>(value);
    return true;
  } catch (...) {
    return false;
  }
}

// Copies text into a fixed-size record field whose size is deduced from the array. Zeroing first
// leaves no stale bytes behind a shorter text. A text of exactly N bytes is accepted and leaves no
// terminating zero, so callers that need one have to refuse that length themselves. On false the
// field is unchanged.
template <std::size_t N>
bool PutText(char (&field)[N], const std::string& text) {
  if (text.size() > N) return false;
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), text.size());
  return true;
}

int OpenFailed(const char* command, const std::string& file, const DescribedFile& described) {
  return FailOpen(command, file, described.OpenResult());
}

// Why `text` is not a start timecode at `rate` frames a second, or "" when
// it is one. The plug-in's parser reads any text as some timecode, so a
// typing mistake would be written as another time without a word: the
// tool takes only HH:MM:SS:FF with hours below 24, minutes and seconds
// below 60 and frames below the rate; a ';' in place of a ':' asks for
// drop-frame counting, which exists only at 30 (29.97) frames a second and
// skips frames 0 and 1 at the start of every minute but each tenth.
std::string TimecodeProblem(const std::string& text, std::int32_t rate) {
  // A field is -1 until its first digit arrives, which tells an empty field from one that reads 0.
  // `digits` counts the digits of each field so that a third one can be refused.
  std::vector<int> fields(1, -1);
  std::vector<int> digits(1, 0);
  bool drop = false;
  for (char c : text) {
    if (c == ':' || c == ';') {
      // One ';' at any of the separators marks the whole timecode as drop-frame.
      drop = drop || c == ';';
      fields.push_back(-1);
      digits.push_back(0);
    } else if (c >= '0' && c <= '9' && digits.back() < 2) {
      // Builds the value digit by digit: "10" takes the field from -1 to 1 and then to 10. A third
      // digit fails the condition above and ends in the format message.
      fields.back() = (fields.back() < 0 ? 0 : fields.back() * 10) + (c - '0');
      ++digits.back();
    } else {
      return "is not written HH:MM:SS:FF";
    }
  }
  // Catches a wrong number of fields as well as empty ones: "10::00:00" has four fields, but the
  // second is still -1. This has to come before the fields are read by index below.
  if (fields.size() != 4 || std::find(fields.begin(), fields.end(), -1) != fields.end()) {
    return "is not written HH:MM:SS:FF";
  }
  const int hours = fields[0], minutes = fields[1], seconds = fields[2], frames = fields[3];
  if (hours > 23) return "has hours past 23";
  if (minutes > 59) return "has minutes past 59";
  if (seconds > 59) return "has seconds past 59";
  if (frames >= rate) return "has frame " + std::to_string(frames) + ", but --rate " + std::to_string(rate) +
                             " counts frames 0 to " + std::to_string(rate - 1);
  if (drop && rate != 30) return "counts drop-frame (';'), which only --rate 30 has";
  // At 00:01:00 the labels ;00 and ;01 do not exist, so 00:01:00;00 is refused while 00:01:00;02
  // passes. 00:10:00;00 passes too, because minute 10 is divisible by ten.
  if (drop && seconds == 0 && frames < 2 && minutes % 10 != 0) {
    return "names a frame drop-frame counting skips (frames 0 and 1 of a minute not divisible by ten)";
  }
  return {};
}

// Host units to movie units as the trim selector converts them.
std::int64_t ToMovieUnits(std::int32_t position, std::int32_t scale, std::int32_t timeBase) {
  // The product is formed in double, where a 32-bit one could overflow. Adding 0.5 before the
  // truncating cast rounds to the nearest unit: position 2 at time base 3 and scale 25 gives
  // 16.67, then 17.17, then 17. The time base has to be positive, which Trim checks before it
  // calls this.
  return static_cast<std::int64_t>(static_cast<double>(position) * scale / timeBase + 0.5);
}

// The rates --rate accepts, each with the timecode rate it writes: a
// timecode counts whole frames, 24, 25 or 30 of them a second; 23.976 and
// 29.97 material counts at 24 and 30 (the 30 timecode runs at 29.97, and
// only it may count drop-frame, written with ';').
struct RateForm {
  // Compared with the --rate text character by character, so "29.970" or "25.0" does not match.
  const char* text;
  // The true speed, used to compare the form with the movie.
  double framesPerSecond;
  // The whole count written into the record; it also bounds the frames field of --start.
  std::int32_t timecodeRate;
};
constexpr RateForm kRateForms[] = {
    {"23.976", 24000.0 / 1001, 24}, {"24", 24, 24}, {"25", 25, 25}, {"29.97", 30000.0 / 1001, 30}, {"30", 30, 30},
};

// Whether a timecode at `form` fits a movie of `fps` frames a second: its
// own rate, or the whole rate a 1000/1001 rate counts at.
bool RateFits(const RateForm& form, double fps) {
  // Relative difference under 0.2 percent. That is wider than the 0.1 percent between a whole rate
  // and its 1000/1001 variant, so 24 is near 23.976 (difference 0.001), yet 25 is not near 24
  // (0.042). The tests for positive values come first and keep the division away from zero.
  auto near = [&](double a) { return a > 0 && fps > 0 && (a > fps ? a - fps : fps - a) / fps < 0.002; };
  // The two rates of a form are equal just for 24, 25 and 30, so the second comparison, with
  // 1000/1001 of the rate, is made for the whole rates alone.
  return near(form.framesPerSecond) || (form.framesPerSecond == form.timecodeRate &&
                                        near(form.framesPerSecond * 1000 / 1001));
}

// Fills the record from the options first, so that a typing mistake is reported before the movie
// is touched. What depends on the movie, its frame rate and its old reel name, is settled in the
// callback, just ahead of the writing call.
int SetTimecode(const CommandLine& line) {
  const std::string* start = line.Value("--start");
  const std::string* rateText = line.Value("--rate");
  if (start == nullptr || rateText == nullptr) return Fail("settimecode", "needs --start TC and --rate", kExitUsage);
  const RateForm* form = nullptr;
  for (const RateForm& each : kRateForms) {
    if (*rateText == each.text) form = &each;
  }
  if (form == nullptr) {
    return Fail("settimecode", "--rate is 23.976, 24, 25, 29.97 or 30, not \"" + *rateText + "\"", kExitUsage);
  }
  // From here on the whole rate counts: --rate 29.97 allows frames 0 to 29 and permits ';'.
  const std::int32_t rate = form->timecodeRate;
  host::TimecodeRecord record{};
  if (const std::string problem = TimecodeProblem(*start, rate); !problem.empty()) {
    return Fail("settimecode", "--start \"" + *start + "\" " + problem, kExitUsage);
  }
  // PutText accepts a text that fills the field to the last byte; the second test refuses that
  // case so that a terminating zero remains.
  if (!PutText(record.trackStartText, *start) || start->size() == sizeof record.trackStartText) {
    return Fail("settimecode", "--start is at most 17 characters", kExitUsage);
  }
  record.trackTimeScale = rate;
  const std::string* reel = line.Value("--reel");
  // A null pointer means --reel was not given, which is different from an empty name. The empty
  // name goes through PutText and leaves both fields zeroed, and the callback then does not fetch
  // the old name.
  if (reel != nullptr) {
    if (reel->size() >= sizeof record.trackReelName) return Fail("settimecode", "--reel is at most 39 characters", kExitUsage);
    PutText(record.trackReelName, *reel);
    PutText(record.reelName, *reel);
  }
  if (const std::string* comment = line.Value("--comment")) {
    if (comment->size() >= sizeof record.comment) return Fail("settimecode", "--comment is at most 255 characters", kExitUsage);
    PutText(record.comment, *comment);
  }
  // The callback captures the record, the options and the rate form by reference, so it has to run
  // before this function returns. Its return value is the command's exit code.
  return RunOnDescribedFile("settimecode", line, [&](refhost::HostSession& session, DescribedFile& file) {
    // A timecode at another rate than the movie's would count its frames
    // wrongly from the first second on.
    const host::FileInfoRecord& info = file.Info();
    // The comparison is made only when the movie has a picture with a known rate. A frame duration
    // of zero has to be excluded here, since the next line divides by it.
    if (info.hasPicture != 0 && info.frameRateKnown != 0 && info.frameDuration > 0 && !line.Has("--force")) {
      // Units a second divided by units a frame: 30000 / 1001 gives 29.97.
      const double fps = static_cast<double>(info.rateScale) / info.frameDuration;
      if (!RateFits(*form, fps)) {
        std::ostringstream shown;
        // Five significant digits show 24000/1001 as 23.976, the spelling --rate takes.
        shown.precision(5);
        shown << fps;
        return Fail("settimecode", "--rate " + *rateText + " is not the rate of " + line.file + ", which runs at " +
                                       shown.str() + " frames a second (--force writes it all the same)",
                    kExitUsage);
      }
    }
    record.object = file.Object();
    // The timecode track is made anew; its reel name, unless --reel gives
    // another (or "" to clear it), is the one the old track had.
    if (reel == nullptr) {
      // The record starts zeroed and the call's result is not consulted: if the plug-in fills
      // nothing in, the name copied below is empty.
      host::TimecodeRecord before{};
      before.object = file.Object();
      session.Call(sel::SelGetTimecode, nullptr, &before);
      std::memcpy(record.trackReelName, before.trackReelName, sizeof record.trackReelName);
    }
    ForgetFileFailure();
    const std::int32_t result = session.Call(sel::SelSetTimecode, nullptr, &record);
    std::cout << "describe result: " << file.DescribeResult() << "\nsettimecode result: " << result << "\n";
    if (result != 0) return FailStep("settimecode", line.file, "the timecode was not written", result);
    return 0;
  });
}

// The range the new form names (--from, --to, --duration) in the units the
// trim record takes: frames in the frame rate's time scale, so the cut is
// exact; without a picture, samples. False with a message.
bool TrimRange(const CommandLine& line, refhost::HostSession& session, const DescribedFile& file, std::int32_t& start,
               std::int32_t& end, std::int32_t& timeBase, std::string& message) {
  const host::FileInfoRecord& info = file.Info();
  // --to and --duration are registered in one group, "end". This yields the name of the one that
  // was given, or an empty string, and the name later decides how the text is read and which
  // option a message blames.
  const std::string endOption = line.Given("end");
  const std::string* fromText = line.Value("--from");
  const std::string* endText = endOption.empty() ? nullptr : line.Value(endOption);
  const std::string fromShown = fromText != nullptr ? *fromText : "0";
  const std::string endShown = endText != nullptr ? *endText : "(the end)";
  // Positions are kept in 64 bits, counted in frames or samples. `unit` is what one of them
  // measures in the record's time scale, and `scale` is that time scale.
  std::int64_t from = 0, to = 0, unit = 1, scale = 0;
  if (info.hasPicture != 0 && info.frameRateKnown != 0 && info.frameDuration > 0) {
    refhost::Guarded<host::TimecodeRecord> timecode("the timecode record");
    timecode->object = file.Object();
    const std::int32_t timecodeResult = session.Call(sel::SelGetTimecode, nullptr, timecode.Get());
    const FrameClock clock = ClockOf(info, *timecode, timecodeResult);
    // Without an end option the range runs to the last frame. `to` is exclusive, so it starts at
    // the frame count itself.
    to = clock.frames;
    if (fromText != nullptr &&
        !ParseFramePosition("--from", *fromText, PositionForm::kAny, clock, false, from, message)) {
      return false;
    }
    if (endText != nullptr) {
      std::int64_t at = 0;
      // The flag tells the parser whether the text is a length or a position. A length is added to
      // `from`, so --from has to be parsed first: --from 10 --duration 20 gives `to` = 30 and
      // keeps frames 10 to 29.
      if (!ParseFramePosition(endOption, *endText, PositionForm::kAny, clock, endOption == "--duration", at, message)) {
        return false;
      }
      to = endOption == "--duration" ? from + at : at;
    }
    // The last frame has the number frames - 1, so a start equal to the count is already past the
    // end. A movie of no frames is refused here as well, even without --from.
    if (from >= clock.frames) {
      message = PastTheEnd("--from", fromShown, clock, line.file);
      return false;
    }
    if (to > clock.frames) {
      message = PastTheEnd(endOption, endShown, clock, line.file) + "; --to is the first frame not kept, at most " +
                std::to_string(clock.frames);
      return false;
    }
    // A frame number times the frame duration is an exact position: in a 30000/1001 movie, frame
    // 30 lies at 30030 in a time scale of 30000, with no rounding.
    unit = info.frameDuration;
    scale = info.rateScale;
  } else {
    // The cut by sound counts in samples, so `unit` stays 1 and the sample rate becomes the time
    // scale.
    const std::int64_t rate = static_cast<std::int64_t>(info.sampleRate);
    if (info.hasSound == 0 || rate <= 0) {
      message = line.file + " has neither frames nor sound to cut";
      return false;
    }
    to = info.audioFrames;
    if (fromText != nullptr && !ParseSamplePosition("--from", *fromText, rate, from, message)) return false;
    if (endText != nullptr) {
      std::int64_t at = 0;
      if (!ParseSamplePosition(endOption, *endText, rate, at, message)) return false;
      to = endOption == "--duration" ? from + at : at;
    }
    if (from >= info.audioFrames) {
      message = "--from " + fromShown + " lies at or past the end of the sound, which lasts " +
                std::to_string(info.audioFrames) + " samples";
      return false;
    }
    if (to > info.audioFrames) {
      message = endOption + " " + endShown + " runs past the end of the sound, which lasts " +
                std::to_string(info.audioFrames) + " samples";
      return false;
    }
    scale = rate;
  }
  // Reached only with an end option: without one, `to` is the full length and `from` has just been
  // checked to lie below it. The message can therefore name the option.
  if (to <= from) {
    message = endOption + " " + endShown + " keeps nothing: it is not after --from";
    return false;
  }
  // The product is tested in 64 bits before the casts below narrow it. With 1001 units a frame the
  // largest end that passes is frame 2145338, whose position is 2147483338.
  if (to * unit > 0x7FFFFFFF || scale > 0x7FFFFFFF) {
    message = "that range lies beyond what the host's trim record can say (32-bit positions)";
    return false;
  }
  start = static_cast<std::int32_t>(from * unit);
  // The record takes a length here, not an end position: frames 30 to 60 at 30000/1001 become
  // start 30030, end 30030, time base 30000.
  end = static_cast<std::int32_t>((to - from) * unit);
  timeBase = static_cast<std::int32_t>(scale);
  return true;
}

// Accepts two ways to name the range and brings both to the same three numbers. The old form's
// numbers are parsed here and passed on unchanged once they are checked against the movie; the new
// form needs the movie's own rate and is worked out by TrimRange after the file is described.
int Trim(const CommandLine& line) {
  const bool oldForm = line.Value("--start") != nullptr || line.Value("--end") != nullptr ||
                       line.Value("--timebase") != nullptr;
  const bool newForm = line.Value("--from") != nullptr || !line.Given("end").empty();
  if (oldForm && newForm) {
    return Fail("trim", "takes --from, --to and --duration, or --start, --end and --timebase, not both", kExitUsage);
  }
  const std::string& source = line.files[0];
  const std::string& target = line.files[1];
  std::int32_t start = 0, end = 0, timeBase = 0;
  const std::string* startText = line.Value("--start");
  const std::string* endText = line.Value("--end");
  const std::string* baseText = line.Value("--timebase");
  if (oldForm) {
    // The old form needs its three options together, as none has a default. The null tests come
    // first so that no missing option is dereferenced.
    if (!startText || !endText || !baseText || !ParseNumber(*startText, start) || !ParseNumber(*endText, end) ||
        !ParseNumber(*baseText, timeBase)) {
      return Fail("trim", "needs --start N --end N --timebase N as whole numbers", kExitUsage);
    }
    if (timeBase <= 0) return Fail("trim", "--timebase must be positive", kExitUsage);
    if (start < 0) return Fail("trim", "--start " + *startText + " lies before the movie's start", kExitUsage);
    // --end is a length counted from --start, so it is compared with zero and not with the start.
    if (end <= 0) return Fail("trim", "--end " + *endText + " keeps nothing of the movie", kExitUsage);
  }
  if (SameFileName(source, target)) {
    return Fail("trim", "the destination " + target +
                            " is the source file; a trim writes a new file and leaves its source as it is",
                kExitUsage);
  }
  ApplyHostOptions(line.host);
  refhost::HostSession session;
  if (!StartPlugin(session, "trim")) return kExitFailed;
  // Carries the outcome out of the block below, so failures inside it still reach Shutdown. The
  // block ends the DescribedFile's life while the session it was built on is still running; keep
  // the file inside it.
  int code = 0;
  {
    DescribedFile file(session, AbsolutePath(source));
    // The range is checked in the movie's own units, as the selector
    // converts it: a range that keeps nothing would be written as an
    // empty movie and answered as done.
    const host::FileInfoRecord& info = file.Info();
    // Chooses the movie's own unit: the picture's rate scale and duration, or else samples and the
    // sample rate.
    const bool byFrames = info.hasPicture != 0 && info.frameRateKnown != 0;
    const std::int32_t scale = byFrames ? info.rateScale : static_cast<std::int32_t>(info.sampleRate);
    const std::int64_t length = byFrames ? info.duration : info.audioFrames;
    std::string message;
    // The order of this chain matters: a file that did not open has to be caught before TrimRange
    // passes its object to the plug-in. The first problem found sets the exit code and the writing
    // call is not made.
    if (file.Object() == nullptr) {
      code = OpenFailed("trim", source, file);
    } else if (!oldForm && !TrimRange(line, session, file, start, end, timeBase, message)) {
      code = Fail("trim", message, kExitUsage);
    } else if (oldForm && scale > 0 && ToMovieUnits(start, scale, timeBase) >= length) {
      code = Fail("trim", "--start " + *startText + " lies at or past the end of " + source + ", which lasts " +
                              std::to_string(length * timeBase / scale) + " units of --timebase " + *baseText,
                  kExitUsage);
    } else if (oldForm && scale > 0 && ToMovieUnits(end, scale, timeBase) <= 0) {
      code = Fail("trim", "--end " + *endText + " keeps less than one unit of the movie's " +
                              std::to_string(scale) + " a second",
                  kExitUsage);
    } else {
      // The record keeps just a pointer to these characters, so the string has to stay alive until
      // the call returns.
      const std::u16string destination = AbsolutePath(target);
      host::PathRecord sourceRecord{};
      sourceRecord.path = file.Path().c_str();
      host::TrimRecord trim{};
      trim.object = file.Object();
      trim.trimStart = start;
      trim.trimEnd = end;
      trim.destinationPath = destination.c_str();
      trim.timeBase = timeBase;
      ForgetFileFailure();
      const std::int32_t result = session.Call(sel::SelTrimFile, &sourceRecord, &trim);
      std::cout << "describe result: " << file.DescribeResult() << "\ntrim result: " << result << "\n";
      if (result != 0) code = FailStep("trim", target, "the trimmed copy was not written", result);
    }
  }
  session.Shutdown();
  return code;
}

// Serves both commands: `move` chooses the name and wording of the messages and sets one flag in
// the record. The selector call and the order of opening, calling and shutting down are the same
// for both.
int FileOperation(const CommandLine& line, bool move) {
  const char* name = move ? "move" : "copy";
  const std::vector<std::string>& positional = line.files;
  ApplyHostOptions(line.host);
  refhost::HostSession session;
  if (!StartPlugin(session, name)) return kExitFailed;
  int code = 0;
  {
    DescribedFile file(session, AbsolutePath(positional[0]));
    if (file.Object() == nullptr) {
      code = OpenFailed(name, positional[0], file);
    } else {
      const std::u16string target = AbsolutePath(positional[1]);
      host::FileOperationRecord record{};
      record.object = file.Object();
      record.sourcePath = file.Path().c_str();
      record.targetPath = target.c_str();
      record.moveFile = move ? 1 : 0;
      ForgetFileFailure();
      // This selector takes its record as the first argument and null as the second, the reverse
      // of the timecode and user data calls.
      const std::int32_t result = session.Call(sel::SelFileOperation, &record, nullptr);
      std::cout << "describe result: " << file.DescribeResult() << "\n" << name << " result: " << result << "\n";
      if (result != 0) {
        code = FailStep(name, positional[1], std::string("the file was not ") + (move ? "moved" : "copied"),
                        result);
      }
    }
  }
  session.Shutdown();
  return code;
}

// The registrars need a handler that takes the command line alone, so these two fix the `move`
// argument.
int Copy(const CommandLine& line) { return FileOperation(line, false); }
int Move(const CommandLine& line) { return FileOperation(line, true); }

// The options flagged true are the two SetTimecode refuses to run without. The rates and length
// limits quoted in these texts repeat kRateForms and the size checks in SetTimecode, so a change
// to one has to be made in the other.
const CommandRegistrar kSetTimecode(
    {.name = "settimecode",
     .arguments = "FILE",
     .missing = "needs a file",
     .summary = "write a start timecode track, reel name and comment into a movie file",
     .options = {{"--start", "TC", "the first frame's label, HH:MM:SS:FF (HH:MM:SS;FF for drop-frame at 29.97)", "",
                  true},
                 {"--rate", "23.976|24|25|29.97|30", "the timecode's rate, frames a second: the movie's own", "",
                  true},
                 {"--reel", "NAME", "the reel name, at most 39 characters (the old track's by default; \"\" "
                                    "clears it)"},
                 {"--comment", "TEXT", "a comment, at most 255 characters"},
                 {"--force", "", "write a --rate that is not the movie's all the same"}},
     .hostOptions = true,
     .details = "The file is changed in place, crash-safe: an interrupted save leaves the old movie or the new one. "
                "23.976 and 29.97 material counts at 24 and 30; only 30 (29.97) counts drop-frame.",
     .examples = {{"settimecode clip.mov --start 10:00:00:00 --rate 25 --reel A001", "the movie starts at "
                                                                                     "10:00:00:00, reel A001"}},
     .run = &SetTimecode});
// Trim reads files[0] and files[1] without checking the count and relies on the two-argument
// limits set here. The "end" mark on --to and --duration is the group name that Trim and TrimRange
// ask for; renaming it here alone would make both options go unnoticed.
const CommandRegistrar kTrim(
    {.name = "trim",
     .arguments = "IN OUT",
     .fewest = 2,
     .most = 2,
     .missing = "needs a source and a destination",
     .summary = "write a shortened self-contained copy of a movie file, from --from to --to (or --duration)",
     .options = {{"--from", "POS", "the first frame kept: a frame, seconds (1.5s) or a timecode (the start by "
                                   "default)"},
                 {"--to", "POS", "the first frame not kept, in the same forms (the end by default)", "end"},
                 {"--duration", "LEN", "how much to keep from --from: frames, seconds or a timecode's length", "end"},
                 {"--start", "N", "the old form: the first unit kept, in units of 1/--timebase s"},
                 {"--end", "N", "the old form: how many units to keep from --start"},
                 {"--timebase", "N", "the old form: units a second of --start and --end"}},
     .hostOptions = true,
     .details = "By frames the cut is exact: the copy holds the frames from --from up to, not including, --to. A "
                "file without a picture is cut by its sound, positions in seconds or samples. A range that keeps "
                "nothing or lies past the end is refused; the copy is a new file, never the source.\n\nThe old "
                "form hands the host's own numbers over: the plug-in cuts --start units of 1/--timebase s from the "
                "head, then keeps --end units of what is left.",
     .examples = {{"trim clip.mov short.mov --from 01:00:01:00 --to 01:00:02:00", "one second, the frames "
                                                                                  "labelled 01:00:01:00 to "
                                                                                  "01:00:01:24"},
                  {"trim clip.mov short.mov --from 1.5s --duration 20", "twenty frames from the one shown at "
                                                                        "1.5 s"},
                  {"trim clip.mov short.mov --start 2 --end 8 --timebase 25", "the same cut in the host's units: "
                                                                              "eight frames from frame 2"}},
     .run = &Trim});
// FileOperation also indexes two positional arguments unchecked, so the limits of two here and for
// "move" have to stay.
const CommandRegistrar kCopy({.name = "copy",
                              .arguments = "SRC DST",
                              .fewest = 2,
                              .most = 2,
                              .missing = "needs a source and a target",
                              .summary = "copy a movie file as a host does, following it",
                              .hostOptions = true,
                              .examples = {{"copy clip.mov copy.mov", "a copy of the movie, the importer following "
                                                                      "it"}},
                              .run = &Copy});
const CommandRegistrar kMove({.name = "move",
                              .arguments = "SRC DST",
                              .fewest = 2,
                              .most = 2,
                              .missing = "needs a source and a target",
                              .summary = "move a movie file as a host does, following it",
                              .hostOptions = true,
                              .examples = {{"move clip.mov moved.mov", "the movie under its new name"}},
                              .run = &Move});

}  // namespace

// `userdata FILE TYPE --set-text TEXT [--lang CODE] | --set-file PATH`:
// writes one item.
int SetUserDataItem(const CommandLine& line) {
  // The count is checked here because both positional arguments are read by index below.
  if (line.files.size() != 2) return Fail("userdata", "needs a file and an item type", kExitUsage);
  const std::string& typeText = line.files[1];
  std::uint32_t type = 0;
  // The first character of the type sits in the top byte, so a type that parses but has zero there
  // is refused too.
  if (!ParseItemType(typeText, type) || (type >> 24) == 0) {
    return Fail("userdata",
                "an item type is four characters ('\xC2\xA9' counts as one; after \"--\" for a type such as "
                "'----'), not \"" + typeText + "\"",
                kExitUsage);
  }
  const std::string* text = line.Value("--set-text");
  const std::string* from = line.Value("--set-file");
  const std::string* language = line.Value("--lang");
  // Both sides are equal when neither or both options are given, so this single test enforces
  // exactly one source.
  if ((text == nullptr) == (from == nullptr)) return Fail("userdata", "needs one of --set-text and --set-file", kExitUsage);
  // Items whose type starts with '\xC2\xA9' are text items: entries of (text
  // size, language, text). Stored bare, other programs would read the
  // first bytes as an entry's head, or not at all.
  const bool textItem = (type >> 24) == 0xA9;
  std::int16_t packedLanguage = 0;
  if (language != nullptr) {
    // A language has a place only in the entry built from --set-text. Bytes from --set-file are
    // stored as they are, even for a text item, so a language given with them would be lost.
    if (!textItem || text == nullptr) {
      return Fail("userdata", "--lang is the language of --set-text for a '\xC2\xA9' type, which is stored as a text item",
                  kExitUsage);
    }
    if (!media::PackLanguage(*language, packedLanguage)) {
      return Fail("userdata", "--lang is an ISO 639-2 code of three lower-case letters (eng, fra, und), not \"" +
                                  *language + "\"",
                  kExitUsage);
    }
  } else {
    media::PackLanguage("und", packedLanguage);  // undetermined: no language was said
  }
  if (line.host.appType == 1) {
    // The selector answers success there and writes nothing; saying so
    // beats a "result 0" for an item that is not in the file.
    return Fail("userdata",
                "the editing application (--app-type 1, the default) does not let the plug-in write user data; "
                "nothing was written (use --app-type 2)",
                kExitUsage);
  }
  // The item's content, made in one of three ways: an entry with size and language for a text
  // item, the bare text for another type, or a file's bytes unchanged.
  std::vector<std::uint8_t> bytes;
  if (text != nullptr && textItem) {
    // 65535 is the largest size 16 bits can hold. The limit is for the entry form; bare text is
    // not held to it.
    if (text->size() > 0xFFFF) return Fail("userdata", "--set-text for a text item is at most 65535 bytes", kExitUsage);
    media::BoxBuilder entry;
    media::WriteTextEntry(entry, packedLanguage,
                          std::span(reinterpret_cast<const std::uint8_t*>(text->data()), text->size()));
    // The builder is local and not used again, so its buffer can be moved out instead of copied.
    bytes = std::move(entry.Data());
  } else if (text != nullptr) {
    // Copies just the text's own bytes: no size, language or terminating zero is added.
    bytes.assign(text->begin(), text->end());
  } else {
    std::error_code error;
    // With an error_code the test returns false instead of throwing, so a missing path and a
    // directory get the same message. It comes before opening because some platforms let a
    // directory be opened as a stream that then yields no bytes, which would pass for an empty
    // file.
    if (!std::filesystem::is_regular_file(quillon::utility::PathFromUtf8(*from), error)) {
      return Fail("userdata", "--set-file " + *from + " is not a regular file one can read", kExitUsage);
    }
    // Binary mode keeps the bytes as they are; in text mode Windows would translate line ends.
    std::ifstream in(quillon::utility::PathFromUtf8(*from), std::ios::binary);
    if (!in) return Fail("userdata", "cannot read " + *from, kExitFile);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
    // The record's item size is a signed 32-bit number, so a larger file has to be refused before
    // the cast further down.
    if (bytes.size() > 0x7FFFFFFF) return Fail("userdata", *from + " is too large for an item");
  }
  ApplyHostOptions(line.host);
  refhost::HostSession session;
  if (!StartPlugin(session, "userdata")) return kExitFailed;
  int code = 0;
  {
    DescribedFile file(session, AbsolutePath(line.files[0]));
    if (file.Object() == nullptr) {
      code = OpenFailed("userdata", line.files[0], file);
    } else {
      host::UserDataRecord record{};
      record.object = file.Object();
      record.itemType = type;
      record.itemSize = static_cast<std::int32_t>(bytes.size());
      // The record borrows the buffer, so `bytes` must not change or go away before the call
      // returns. With an empty text or file the size is 0 and this pointer may be null.
      record.itemBuffer = bytes.data();
      ForgetFileFailure();
      const std::int32_t result = session.Call(sel::SelSetUserData, nullptr, &record);
      std::cout << "describe result: " << file.DescribeResult() << "\nset item '" << typeText << "': result " << result
                << ", " << bytes.size() << " bytes\n";
      if (result != 0) code = FailStep("userdata", line.files[0], "the item was not written", result);
    }
  }
  session.Shutdown();
  return code;
}

}  // namespace reelwick::tool
