/*
 * Prints the analysis report that the plug-in writes for each file named on the command line. The
 * time format option is parsed into one flags word, once before the plug-in starts to catch bad
 * text early and again for each file, because the default rate comes from that file. The flags and
 * a guarded text buffer go to the plug-in in one record, and the text that comes back is printed
 * plainly or as JSON. The registrar at the end ties the command's name and options to the function
 * that runs it.
 */
#include <cstdint>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "host/GuardBytes.h"
#include "host/tool/JsonOutput.h"
#include "host/tool/ToolSupport.h"
#include "plugin/hostsdk/AnalysisRecord.h"
#include "plugin/hostsdk/Selectors.h"
#include "plugin/hostsdk/TimeFormat.h"

namespace reelwick::tool {
namespace {

struct Word {
  const char* name;
  std::uint32_t bits;
};

// No entry may have zero bits, because ParseTimeFormat takes zero flags after this table to mean
// an unknown kind.
constexpr Word kKinds[] = {{"frames", TimeFormatFrames},
                           {"clock", TimeFormatClock},
                           {"dropframe", TimeFormatDropFrame},
                           {"rateplus", TimeFormatRatePlus}};
// These are ORed together, so their order does not matter and a repeated modifier changes nothing.
constexpr Word kModifiers[] = {
    {"hours", ShowHoursUnits}, {"hourtens", ShowHoursTens}, {"nohours", NoHoursMinutes}, {"trim", TrimLeading}};

// A time format as the host's display flags: a kind, optionally "@RATE"
// (frames per second; the file's rate by default), then "+"-separated
// modifiers, e.g. "clock@25+trim"; or the flags word itself as a number.
bool ParseTimeFormat(const std::string& text, std::uint32_t fileRate, std::uint32_t& flags, std::string& message) {
  // Filled in before any check so that every false return already carries it; after a true return
  // the text means nothing.
  message = "--time-format takes frames, clock, dropframe or rateplus, with @RATE and +hours, +hourtens, "
            "+nohours, +trim, or a flags number, not \"" + text + "\"";
  if (!text.empty() && text[0] >= '0' && text[0] <= '9') {
    try {
      std::size_t used = 0;
      // Base 0 lets the prefix choose: 0x10 is 16, 010 is 8 and 10 is ten. The upper bound is
      // tested because unsigned long may be wider than the 32-bit flags word.
      const unsigned long value = std::stoul(text, &used, 0);
      if (used != text.size() || value > 0xFFFFFFFFul) return false;
      flags = static_cast<std::uint32_t>(value);
      return true;
    } catch (...) {
      return false;
    }
  }
  std::vector<std::string> parts;
  std::stringstream split(text);
  // A trailing plus adds no part, so "clock+" reads as "clock", but "clock++trim" yields an empty
  // part that the modifier loop refuses.
  for (std::string part; std::getline(split, part, '+');) parts.push_back(part);
  if (parts.empty()) return false;
  std::string kind = parts[0];
  std::uint32_t rate = fileRate;
  if (const std::size_t at = kind.find('@'); at != std::string::npos) {
    const std::string rateText = kind.substr(at + 1);
    kind.resize(at);
    try {
      std::size_t used = 0;
      // An empty rate, as in "clock@", makes stoul throw and is refused below. A rate too large
      // for the mask is refused too, not cut down to fit.
      const unsigned long value = std::stoul(rateText, &used);
      if (used != rateText.size() || value == 0 || value > TimeFormatRateMask) return false;
      rate = static_cast<std::uint32_t>(value);
    } catch (...) {
      return false;
    }
  }
  flags = 0;
  for (const Word& word : kKinds) {
    if (kind == word.name) flags = word.bits;
  }
  if (flags == 0) return false;
  // A typed rate already fits the mask; the file's own rate was not checked, and masking keeps it
  // out of the other flag bits.
  flags |= rate & TimeFormatRateMask;
  for (std::size_t i = 1; i < parts.size(); ++i) {
    bool known = false;
    for (const Word& word : kModifiers) {
      if (parts[i] == word.name) {
        flags |= word.bits;
        known = true;
      }
    }
    if (!known) return false;
  }
  return true;
}

// The file's frame rate in whole frames per second, as a host would show
// its clock (29.97 as 30); 30 when the file states none.
std::uint32_t FileRate(const host::FileInfoRecord& info) {
  if (info.frameDuration <= 0 || info.rateScale <= 0) return 30;
  // Adding half the divisor rounds to nearest: 30000/1001 gives (30000 + 500) / 1001 = 30. The sum
  // is taken in 64 bits so it cannot overflow.
  return static_cast<std::uint32_t>((std::int64_t{info.rateScale} + info.frameDuration / 2) / info.frameDuration);
}

// The report's CR LF pairs as the terminal's line ends.
std::string TerminalText(const std::string& report) {
  std::string out;
  out.reserve(report.size());
  for (std::size_t i = 0; i < report.size(); ++i) {
    // Only a CR directly before an LF is dropped; a lone CR stays.
    if (report[i] == '\r' && i + 1 < report.size() && report[i + 1] == '\n') continue;
    out += report[i];
  }
  return out;
}

int Analysis(const CommandLine& line) {
  std::string message;
  // Checked before the plug-in starts, with the rate filled in later.
  std::uint32_t flags = 0;
  const std::string* format = line.Value("--time-format");
  if (format != nullptr && !ParseTimeFormat(*format, 30, flags, message)) return Fail("analysis", message, kExitUsage);
  return RunOnEachDescribedFile("analysis", line, [&](refhost::HostSession& session, DescribedFile& file,
                                                     const FileTurn& turn) {
    // The flags are rebuilt from nothing on each turn, so one file's rate never carries over to
    // the next.
    if (!ParseTimeFormat(format != nullptr ? *format : "clock", FileRate(file.Info()), flags, message)) {
      return Fail("analysis", message, kExitUsage);
    }
    refhost::Guarded<char> text("the analysis text buffer", host::kAnalysisTextCapacity);
    refhost::Guarded<host::AnalysisRecord> record("the analysis record");
    record->object = file.Object();
    // The record only borrows the buffer, so both are locals that outlive the call.
    record->text = text.Get();
    record->timeFormat = flags;
    const std::int32_t result = session.Call(sel::SelGetAnalysis, nullptr, record.Get());
    const std::string report = result == 0 ? TerminalText(BoundedText(text.Get(), text.Count())) : std::string();
    if (line.Has("--json")) {
      // A failed file still gets its JSON object, with the code and an empty text, before the
      // error is reported.
      Json answer;
      if (turn.named) answer["file"] = turn.name;
      answer["result"] = result;
      answer["text"] = HostText(report);
      PrintJson(answer);
    } else if (result == 0) {
      std::cout << report << "\n";
    }
    if (result != 0) return Fail("analysis", turn.name + ": the analysis could not be made " + DescribeCode(result));
    return 0;
  });
}

// The option names here must match the strings Analysis looks up.
const CommandRegistrar kRegistrar(
    {.name = "analysis",
     .arguments = "FILE...",
     .most = kMany,
     .missing = "needs a file",
     .summary = "print the analysis report the plug-in gives the host for a file",
     .options = {{"--time-format", "KIND[@RATE][+MODIFIER...]|N",
                  "how the report writes times: frames, clock, dropframe or rateplus; @RATE in frames a second (the "
                  "file's rate by default); +hours, +hourtens, +nohours, +trim; or the host's flags word as a number "
                  "(clock by default)"},
                 {"--json", "", "one JSON object a line instead of the plain form"}},
     .hostOptions = true,
     .details = "The report's lines end in CR LF, as the host shows them.",
     .examples = {{"analysis clip.mov", "the tracks, formats, frame durations and dropped frames of the file"},
                  {"analysis df.mov --time-format dropframe", "the same with its times as 29.97 drop-frame "
                                                              "timecode"}},
     .run = &Analysis});

}  // namespace
}  // namespace reelwick::tool
