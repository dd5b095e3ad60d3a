// The frame commands: what formats the plug-in offers for a file, which
// compressors it lists, and the frames themselves as a host receives them.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <numeric>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "host/FrameBuffers.h"
#include "host/TicksPerFrame.h"
#include "host/tool/FileFacts.h"
#include "host/tool/FrameOutput.h"
#include "host/tool/JsonOutput.h"
#include "host/tool/TimeAddress.h"
#include "host/tool/ToolSupport.h"
#include "platform/quillon/Utf.h"
#include "plugin/hostsdk/FourCC.h"
#include "plugin/hostsdk/FrameRecords.h"
#include "plugin/hostsdk/Records.h"
#include "plugin/hostsdk/Selectors.h"
#include "platform/quillon/PathText.h"

namespace reelwick::tool {
namespace {

namespace sel = reelwick::sel;

constexpr std::int32_t kEndOfList = 301;

// Takes the lowest byte first, so 0x61726762 reads "bgra". ResolveFormat goes the other way, from
// the four characters to the number.
std::string FormatName(std::uint32_t format) {
  std::string text(4, ' ');
  for (int i = 0; i < 4; ++i) text[static_cast<std::size_t>(i)] = static_cast<char>((format >> (8 * i)) & 0xFF);
  return text;
}

// Accepts decimal digits with an optional leading minus and nothing else: no plus sign, blank or
// fraction. The limit of 18 characters keeps the value inside 64 bits, so stoll cannot throw for
// range, and `out` is left as it was on failure.
bool ParseCount(const std::string& text, std::int64_t& out) {
  if (text.empty() || text.size() > 18) return false;
  std::size_t start = text[0] == '-' ? 1 : 0;
  // A lone "-" has no digits, and stoll would throw on it.
  if (start == text.size()) return false;
  for (std::size_t i = start; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  out = std::stoll(text);
  return true;
}

// The formats the plug-in offers for the described file, in order.
std::vector<std::uint32_t> OfferedFormats(refhost::HostSession& session, void* object) {
  std::vector<std::uint32_t> formats;
  // The list ends at the first answer that is not zero, whatever its code. The bound of 16 keeps a
  // plug-in that never ends its list from holding the tool here.
  for (std::intptr_t index = 0; index < 16; ++index) {
    host::PixelFormatRecord record{};
    record.object = object;
    if (session.Call(sel::SelGetIndPixelFormat, reinterpret_cast<void*>(index), &record) != 0) break;
    formats.push_back(record.pixelFormat);
  }
  return formats;
}

// Opens and describes the file; answers 0, or the exit code after printing
// why the host could not.
int Describe(const char* command, refhost::HostSession& session, const CommandLine& args,
             std::unique_ptr<DescribedFile>& described) {
  ApplyHostOptions(args.host);
  if (!StartPlugin(session, command)) return kExitFailed;
  described = std::make_unique<DescribedFile>(session, AbsolutePath(args.file));
  if (described->Object() == nullptr) return FailOpen(command, args.file, described->OpenResult());
  // Answers 18 and 19 pass like 0 and the file's info record is used as it stands. PixelFormats
  // lets the same two through, so a change to one check belongs in the other.
  if (described->DescribeResult() != 0 && described->DescribeResult() != 18 && described->DescribeResult() != 19) {
    return Fail(command, "cannot describe " + args.file + " " + DescribeCode(described->DescribeResult()));
  }
  // The frame commands stop here for a file with sound alone, so the code after a successful
  // Describe may count on a picture.
  if (!described->Info().hasPicture) return Fail(command, args.file + " has no picture");
  return 0;
}

// The format asked for: a host format's four characters, or "auto" for the
// first one the plug-in offers. 0 with a message when neither.
std::uint32_t ResolveFormat(const char* command, refhost::HostSession& session, const DescribedFile& described,
                            const std::string& name) {
  // The test for "auto" has to come first: the word has four characters itself and would otherwise
  // be turned into a format code below.
  if (name.empty() || name == "auto") {
    const std::vector<std::uint32_t> offered = OfferedFormats(session, described.Object());
    if (offered.empty()) Fail(command, "the plug-in offers no pixel format for this file");
    return offered.empty() ? 0 : offered.front();
  }
  if (name.size() != 4) {
    Fail(command, "a pixel format has four characters (bgra, Bgra, uyvy, dvn2, ...), not \"" + name + "\"",
         kExitUsage);
    return 0;
  }
  // The array has the shape of a literal such as "bgra", four characters and a terminator. Whether
  // the plug-in offers the format is not asked here; that shows when a frame is requested.
  char text[5] = {name[0], name[1], name[2], name[3], 0};
  return HostFourCC(text);
}

// One frame request as a host makes it. Answers the plug-in's code; on 0
// `frame` holds the new host frame, which the caller releases.
std::int32_t RequestFrame(refhost::HostSession& session, void* object, std::int64_t ticks, std::uint32_t format,
                          host::VPixHandle& frame) {
  // The request names a single format, so the plug-in is given no second choice. The record holds
  // the addresses of `entry` and `frame`, and both outlive the call.
  host::FrameFormatEntry entry{};
  entry.pixelFormat = format;
  host::FrameRequestRecord request{};
  request.object = object;
  request.time = ticks;
  request.formats = &entry;
  request.formatCount = 1;
  // Cleared before the call, so that a handle left from an earlier request cannot be taken for a
  // new frame when the plug-in stores none.
  frame = nullptr;
  request.frame = &frame;
  return session.Call(sel::SelGetFrame, nullptr, &request);
}

// Whether a file name asks for a PNG picture.
bool IsPngName(const std::string& name) {
  // A name that is just ".png" counts as well. Only the ASCII letters are lowered, so the answer
  // does not depend on the locale.
  if (name.size() < 4) return false;
  std::string end = name.substr(name.size() - 4);
  for (char& c : end) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return end == ".png";
}

// Codes 3 and 4 get a wording of their own for a frame request; the others go to DescribeCode.
std::string FrameFailure(std::int32_t code) {
  if (code == 3) return "(code 3: the stored frame could not be handed over)";
  if (code == 4) return "(code 4: the picture could not be drawn)";
  return DescribeCode(code);
}

// Frames of the described file and the host time of each.
struct Timing {
  std::int64_t frames = 0;
  // Stays 0 for a file without a frame rate, which puts its one frame at time 0.
  std::int64_t ticksPerFrame = 0;
};

// Works out the frame count and the host ticks a frame lasts. A file without a frame rate counts
// as one still picture; a rate that has no host frame time is reported here, and the caller only
// has to give up.
bool FrameTiming(const char* command, const DescribedFile& described, Timing& timing) {
  const host::FileInfoRecord& info = described.Info();
  if (info.noFrameRate) {
    timing.frames = 1;
    timing.ticksPerFrame = 0;
    return true;
  }
  // At 30000/1001 a frame lasts 254016000000 * 1001 / 30000 = 8475667200 ticks, a whole number.
  // Whole ticks matter because the commands multiply this by the frame index.
  if (refhost::TicksPerFrame(info.rateScale, info.frameDuration, &timing.ticksPerFrame) != 0) {
    Fail(command, "the file's frame rate (" + std::to_string(info.rateScale) + "/" +
                      std::to_string(info.frameDuration) + ") has no host frame time");
    return false;
  }
  // The division drops a part frame at the end: with a frame duration of 1001, a duration of 30030
  // gives 30 frames, and so does 30500.
  timing.frames = info.duration / info.frameDuration;
  return true;
}

// A described file ready for frame requests: the session, the format asked
// for and the file's frame timing.
struct FrameSource {
  // Declared before `described` so that it is destroyed after it: the described file was made with
  // this session.
  refhost::HostSession session;
  std::unique_ptr<DescribedFile> described;
  std::uint32_t format = 0;
  Timing timing;

  // Answers 0, or the exit code after printing why.
  int Open(const char* command, const CommandLine& args) {
    // Each step needs the one before it: the formats are asked of the object that Describe opened,
    // and the timing is read from that object's info record.
    if (const int failed = Describe(command, session, args, described); failed != 0) return failed;
    const std::string* asked = args.Value("--format");
    const std::string name = asked != nullptr ? *asked : "auto";
    format = ResolveFormat(command, session, *described, name);
    // ResolveFormat has printed the message already, and 0 does not say which kind of failure it
    // was, so the name is looked at again. A wrong length such as "bgr" is a usage error; a
    // plug-in that offers nothing for "auto" is a failure.
    if (format == 0) return name.size() == 4 || name == "auto" ? kExitFailed : kExitUsage;
    return FrameTiming(command, *described, timing) ? 0 : kExitFailed;
  }

  // The file's frames on its clock, with the timecode the host is told.
  FrameClock Clock() {
    // The description was had when the file was opened and is only copied in; AskHost then calls
    // the plug-in for the timecode. ClockOf also gets the code of that query, since it counts
    // labels from zero for a file that has no timecode.
    HostAnswers answers;
    answers.info = described->Info();
    answers.describeResult = described->DescribeResult();
    AskHost(session, described->Object(), described->Path(), answers);
    return ClockOf(answers.info, answers.timecode, answers.timecodeResult);
  }

  // The frame at `ticks` as the host keeps it after releasing its own
  // reference; null with `result` set when the plug-in stored none.
  std::shared_ptr<refhost::FrameBuffer> Take(std::int64_t ticks, std::int32_t& result) {
    host::VPixHandle frame = nullptr;
    result = RequestFrame(session, described->Object(), ticks, format, frame);
    if (result != 0) return nullptr;
    refhost::FrameBuffers& buffers = refhost::FrameBuffers::Instance();
    // The shared pointer is fetched before the release because it is what keeps the picture alive
    // afterwards. In the other order the handle could already be gone when it is looked up.
    std::shared_ptr<refhost::FrameBuffer> picture = buffers.Find(frame);
    buffers.Release(frame);
    return picture;
  }
};

// Lists the offered formats for each file named. The body does not ask whether the file has a
// picture, as Describe does for the frame commands; an empty list is a valid answer and still ends
// with 0.
int PixelFormats(const CommandLine& line) {
  constexpr const char* kCommand = "pixelformats";
  return RunOnEachDescribedFile(kCommand, line, [&](refhost::HostSession& session, DescribedFile& file,
                                                   const FileTurn& turn) {
    const std::int32_t described = file.DescribeResult();
    if (described != 0 && described != 18 && described != 19) {
      return Fail(kCommand, "cannot describe " + turn.name + " " + DescribeCode(described));
    }
    const std::vector<std::uint32_t> offered = OfferedFormats(session, file.Object());
    if (line.Has("--json")) {
      Json answer;
      if (turn.named) answer["file"] = turn.name;
      answer["formats"] = Json::array();
      for (const std::uint32_t format : offered) answer["formats"].push_back(HostText(FormatName(format)));
      PrintJson(answer);
    } else {
      // The format numbered 0 is the one "auto" stands for in the frame commands, as ResolveFormat
      // takes the front of the same list.
      for (std::size_t i = 0; i < offered.size(); ++i) std::cout << i << ": " << FormatName(offered[i]) << "\n";
    }
    return 0;
  });
}

// Needs no file: the list is asked of a session with nothing opened in it. The plug-in allocates
// the table, and this function gives it back once the entries are printed.
int Codecs(const CommandLine& line) {
  constexpr const char* kCommand = "codecs";
  const bool json = line.Has("--json");
  ApplyHostOptions(line.host);
  refhost::HostSession session;
  if (!StartPlugin(session, kCommand)) return kExitFailed;
  host::CodecListRecord record{nullptr};
  const std::int32_t result = session.Call(sel::SelGetCodecList, nullptr, &record);
  // An answer of 0 with no table is a failure too, since there would be nothing to measure or to
  // give back.
  if (result != 0 || record.entries == nullptr) {
    return Fail(kCommand, "the plug-in listed no codecs " + DescribeCode(result));
  }
  // The table is one plain block; its size tells how many entries it holds.
  const std::int32_t bytes = session.Host().PointerSize(record.entries);
  // The sign is tested before the cast, as a negative size would turn into a huge count. Bytes at
  // the end that do not fill an entry are dropped by the division.
  const std::size_t count = bytes > 0 ? static_cast<std::size_t>(bytes) / sizeof(host::CodecListEntry) : 0;
  Json codecs = Json::array();
  for (std::size_t i = 0; i < count; ++i) {
    const host::CodecListEntry& entry = record.entries[i];
    // The names are UTF-16. The scan ends at the terminator, or at 256 units when none comes.
    std::size_t length = 0;
    while (length < 256 && entry.name[length] != 0) ++length;
    const std::string name = quillon::utility::UTF16to8(std::u16string_view(entry.name, length));
    if (json) {
      codecs.push_back({{"codec", HostText(CodeText(entry.codec))}, {"name", name}});
    } else {
      std::cout << "'" << CodeText(entry.codec) << "'  " << name << "\n";
    }
  }
  if (json) PrintJson(Json{{"codecs", codecs}});
  // The entries are read in place, so the table can be given back only after the loop.
  refhost::ReferenceHost::DisposePtr(record.entries);
  return 0;
}

// What can be judged from the command line alone is judged first, then the file is opened, and
// only then is a frame number, time or timecode worked out, since that needs the file's clock. The
// frame is taken once, turned into PNG or plain bytes, and written in one go.
int Frame(const CommandLine& line) {
  constexpr const char* kCommand = "frame";
  // Used without a test for null: the registration below sets the last field for -o and for the
  // position options, and this code relies on the command line being turned down when they are not
  // given.
  const std::string& output = *line.Value("-o");
  const bool raw = line.Has("--raw");
  const std::string position = line.Given("position");
  const std::string& positionText = *line.Value(position);
  std::int64_t ticksAsked = 0;
  // Parsed before the file is opened, so a mistyped number is reported without starting the
  // plug-in. A negative number passes and is sent on as it is.
  if (position == "--ticks" && !ParseCount(positionText, ticksAsked)) {
    return Fail(kCommand, "--ticks takes a whole number of host ticks, not \"" + positionText + "\"", kExitUsage);
  }

  FrameSource source;
  if (const int failed = source.Open(kCommand, line); failed != 0) return failed;
  // --ticks asks as a host does, at any time (past the end the plug-in shows
  // the last frame); the other forms name a frame, which must be there.
  std::int64_t ticks = ticksAsked;
  std::int64_t asked = -1;  // the frame named, when one is
  if (position != "--ticks") {
    const FrameClock clock = source.Clock();
    const PositionForm form = position == "--time"       ? PositionForm::kSeconds
                              : position == "--timecode" ? PositionForm::kTimecode
                                                         : PositionForm::kFrame;
    std::int64_t index = 0;
    std::string message;
    if (!ParseFramePosition(position, positionText, form, clock, false, index, message)) {
      return Fail(kCommand, message, kExitUsage);
    }
    // With 30 frames the indices 0 to 29 pass and 30 is past the end. The lower bound of 1 keeps
    // index 0 open when the clock counts no frames.
    if (index >= std::max<std::int64_t>(clock.frames, 1)) {
      return Fail(kCommand, PastTheEnd(position, positionText, clock, line.file), kExitUsage);
    }
    // Frame 12 at 8475667200 ticks a frame is asked for at 101708006400 ticks. A file without a
    // frame rate has 0 ticks a frame, so its picture is asked for at time 0.
    ticks = index * source.timing.ticksPerFrame;
    asked = index;
  }
  std::int32_t result = 0;
  const std::shared_ptr<refhost::FrameBuffer> picture = source.Take(ticks, result);
  if (result != 0) {
    // Named as it was asked for: a frame number, or a time in ticks.
    const std::string which = asked < 0 ? "at " + std::to_string(ticks) + " ticks"
                                        : std::to_string(asked) + " (" + std::to_string(ticks) + " ticks)";
    return Fail(kCommand, "no frame " + which + " " + FrameFailure(result));
  }
  // An answer of 0 does not prove that a frame was stored, and the code below reads the picture
  // without asking again.
  if (!picture) return Fail(kCommand, "the plug-in stored no frame");

  // A picture to look at unless the bytes are asked for: a PNG name or
  // standard output gets PNG whatever the frame holds (a stored DV or
  // 4:2:2 frame is decoded for it); --raw or another name gets the bytes
  // the host received.
  const bool png = !raw && (output == "-" || IsPngName(output));
  std::string message;
  std::vector<std::uint8_t> bytes;
  if (png) {
    // Either step can fail, and each leaves its reason in `message`. The hint to use --raw holds
    // for both, because that way neither draws nor encodes.
    const PicturePtr drawn = FramePicture(*picture, message);
    if (!drawn || !EncodePng(*drawn, bytes, message)) {
      return Fail(kCommand, line.file + ": " + message + " (--raw writes the frame's bytes)");
    }
  } else {
    bytes = PictureBytes(*picture);
  }
  if (!WriteOutput(output, bytes, message)) return Fail(kCommand, message, kExitFile);
  // What was written goes beside the picture, never into it.
  std::ostream& said = output == "-" ? std::cerr : std::cout;
  said << (output == "-" ? "standard output" : output) << ": " << FormatName(picture->PixelFormat()) << " "
       << picture->Width() << "x" << picture->Height() << (png ? " as PNG" : " as the host received it") << " at "
       << ticks << " ticks\n";
  return 0;
}

// Opens the file once and takes its frames one at a time in the chosen order, hashing or writing
// each before the next is asked for, so memory does not grow with the length of the movie. The
// first failure ends the run; lines or bytes already out stay out.
int Frames(const CommandLine& line) {
  constexpr const char* kCommand = "frames";
  const std::string order = line.Value("--order") != nullptr ? *line.Value("--order") : "sequential";
  const std::string seedText = line.Value("--seed") != nullptr ? *line.Value("--seed") : "1";
  const std::string raw = line.Value("--raw") != nullptr ? *line.Value("--raw") : "";
  const bool quiet = line.Has("-q");
  if (order != "sequential" && order != "random" && order != "reverse") {
    return Fail(kCommand, "--order is sequential, random or reverse, not \"" + order + "\"", kExitUsage);
  }
  std::int64_t seed = 0;
  // The seed is checked whatever the order is, so a bad one is reported even when it would not be
  // used.
  if (!ParseCount(seedText, seed)) return Fail(kCommand, "--seed takes a whole number, not \"" + seedText + "\"", kExitUsage);

  FrameSource source;
  if (const int failed = source.Open(kCommand, line); failed != 0) return failed;
  const Timing& timing = source.timing;

  // A negative frame count becomes an empty list; cast as it is, it would ask for an enormous
  // vector.
  std::vector<std::int64_t> indices(static_cast<std::size_t>(std::max<std::int64_t>(timing.frames, 0)));
  std::iota(indices.begin(), indices.end(), std::int64_t{0});
  if (order == "reverse") std::reverse(indices.begin(), indices.end());
  if (order == "random") {
    // The same seed gives the same order again with the same standard library, but std::shuffle
    // leaves the details to the library, so another one may order the frames differently. A
    // negative seed wraps: -1 becomes the largest 64-bit value.
    std::mt19937_64 random(static_cast<std::uint64_t>(seed));
    std::shuffle(indices.begin(), indices.end(), random);
  }

  // Frames go straight from the host's buffers to the file, a row a piece,
  // without being gathered into one block first.
  struct RawFile {
    int fd = -1;
    // Closes the file on the early returns below. The normal end takes the descriptor out first
    // and checks the close itself.
    ~RawFile() {
      if (fd >= 0) close(fd);
    }
  } rawFile;
  if (!raw.empty()) {
    // Opened only after the movie, so a movie that cannot be read leaves an earlier OUT as it was.
    // From here on its old content is gone, even if the first frame fails.
    rawFile.fd = open(raw.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (rawFile.fd < 0) return Fail(kCommand, "cannot write " + raw + ": " + std::strerror(errno), kExitFile);
  }
  // The header of ffmpeg's framemd5, with the host's clock as time base. It
  // names the format the frames came in, which is not always the one asked
  // for: a plug-in answers a request for 16-bit BGRA with 8-bit frames
  // when the picture has no more than 8 bits.
  bool headerDone = !raw.empty();
  // Waits for the first frame, because only that tells the format, and does nothing on later
  // calls. With --raw it counts as done from the start, so no header is printed.
  const auto header = [&](std::uint32_t format) {
    if (headerDone) return;
    headerDone = true;
    std::cout << "#format: frame checksums\n#version: 2\n#hash: MD5\n#tb 0: 1/" << refhost::kTicksPerSecond
              << "\n#media_type 0: video\n#dimensions 0: " << source.described->Info().width << "x"
              << source.described->Info().height << "\n#pixel_format 0: " << FormatName(format)
              << "\n#stream#, frame, ticks, duration, size, hash\n";
  };
  // The hash lines on a terminal are progress enough.
  ProgressLine progress("frames", static_cast<std::int64_t>(indices.size()), quiet, raw.empty());
  KeepFrameMemory();
  // Kept outside the loop so that the list reuses its memory from frame to frame. Its rows point
  // into the current picture and must not be read once that picture is gone.
  PictureRows rows;
  std::int64_t done = 0;
  for (const std::int64_t index : indices) {
    // Multiplied out for each frame, not summed up, as the indices may come in any order.
    const std::int64_t ticks = index * timing.ticksPerFrame;
    std::int32_t result = 0;
    const std::shared_ptr<refhost::FrameBuffer> picture = source.Take(ticks, result);
    if (result != 0) return Fail(kCommand, "frame " + std::to_string(index) + " " + FrameFailure(result));
    if (!picture) return Fail(kCommand, "the plug-in stored no frame for frame " + std::to_string(index));
    header(picture->PixelFormat());
    RowsOf(*picture, rows);
    if (!raw.empty()) {
      if (!WriteRows(rawFile.fd, rows)) return Fail(kCommand, "writing " + raw + " failed", kExitFile);
    } else {
      std::size_t size = 0;
      for (const auto& row : rows) size += row.size();
      // The leading 0 is the stream number. The index is the frame's place in the movie, not in
      // the order of asking, so the lines of a random run can be sorted and compared with those of
      // a sequential one.
      std::cout << "0, " << std::setw(10) << index << ", " << std::setw(14) << ticks << ", " << std::setw(12)
                << timing.ticksPerFrame << ", " << std::setw(8) << size << ", " << Md5Hex(rows) << "\n";
    }
    ++done;
    progress.Update(done);
  }
  progress.Clear();
  // With no frame to tell the format, the header names the one asked for. After a first frame this
  // call does nothing.
  header(source.format);  // a file without frames
  if (!raw.empty()) {
    // The descriptor is taken out of `rawFile` first, so that its destructor does not close it a
    // second time. The answer of close counts, since some file systems report a failed write only
    // there.
    const int fd = std::exchange(rawFile.fd, -1);
    if (close(fd) != 0) return Fail(kCommand, "writing " + raw + " failed", kExitFile);
  }
  return 0;
}

const CommandRegistrar kPixelFormats(
    {.name = "pixelformats",
     .arguments = "FILE...",
     .most = kMany,
     .missing = "needs a file",
     .summary = "the pixel formats the plug-in offers for the file, in order",
     .options = {{"--json", "", "one JSON object a line instead of the plain form"}},
     .hostOptions = true,
     .details = "Host pixel formats are named by their four characters in memory order: bgra (8-bit BGRA), Bgra "
                "(16-bit), uyvy and uyv7 (8-bit 4:2:2), v210 and v211 (10-bit 4:2:2), and the DV family (dvn2, "
                "dvp2, dvn5, dvp5, dvn1, dvp1, dvn7, dvp7), whose frames the host takes as stored.",
     .examples = {{"pixelformats dv.mov", "dvn2: the host takes the stored DV frames"}},
     .run = &PixelFormats});
// Takes no arguments, as the list does not depend on a file.
const CommandRegistrar kCodecs({.name = "codecs",
                                .fewest = 0,
                                .most = 0,
                                .summary = "the compressors the plug-in lists, with their names",
                                .options = {{"--json", "", "one JSON object instead of the plain form"}},
                                .hostOptions = true,
                                .examples = {{"codecs", "each compressor's codec type and name"}},
                                .run = &Codecs});
// The four ways to name a frame share the group "position", which Frame asks for by that word to
// learn which one was given; the word has to be the same in both places.
const CommandRegistrar kFrame(
    {.name = "frame",
     .arguments = "FILE",
     .missing = "needs a file",
     .summary = "one frame as the host receives it: a PNG picture to OUT.png or standard output (-), decoded when "
                "stored; the bytes the host received with --raw or another name",
     .options = {{"--frame", "N", "the frame numbered N, counting the first as 0", "position", true},
                 {"--time", "SECONDS", "the frame shown SECONDS from the start (3.48 or 3.48s)", "position", true},
                 {"--timecode", "TC", "the frame labelled TC, HH:MM:SS:FF on the file's clock (HH:MM:SS;FF for "
                                      "drop-frame)", "position", true},
                 {"--ticks", "T", "the frame at T host ticks (254016000000 a second), asked as a host asks: past the "
                                  "end the plug-in shows the last frame", "position", true},
                 {"--format", "auto|bgra|Bgra|uyvy|...", "the host pixel format to ask for: its four characters, or auto for the first the plug-in offers (the default)"},
                 {"--raw", "", "the bytes the host received, whatever the name of OUT"},
                 {"-o", "OUT", "where the frame goes: a .png name or - (standard output) gets a PNG picture, another "
                               "name the frame's bytes", "", true}},
     .hostOptions = true,
     .details = "A position by --frame, --time or --timecode must lie within the movie. A stored DV, '2vuy' or "
                "'v210' frame is decoded for its picture with the matrix the engine draws such pictures with "
                "(BT.601 up to 576 lines, BT.709 above); a BGRA frame is written as it is, 8 or 16 bits a "
                "component with its alpha. The bytes of a frame are its rows top first without padding (BGRA), as "
                "stored (4:2:2), or the stored DV frame.",
     .examples = {{"frame clip.mov --timecode 01:00:01:12 -o frame.png", "the frame labelled 01:00:01:12, as a "
                                                                         "PNG picture"},
                  {"frame clip.mov --time 2.5 -o frame.png", "the frame shown 2.5 seconds in"},
                  {"frame dv.mov --frame 3 -o frame.dv", "the stored DV frame the host receives, byte for byte"}},
     .run = &Frame});
// Here --raw takes a file name, while for the single frame command it is a plain switch; Frames
// therefore reads its value, and Frame only asks whether it is there.
const CommandRegistrar kFrames(
    {.name = "frames",
     .arguments = "FILE",
     .missing = "needs a file",
     .summary = "every frame's size and MD5 in the layout of ffmpeg's framemd5 (or the frames' bytes to OUT)",
     .options = {{"--format", "auto|bgra|Bgra|uyvy|...", "the host pixel format to ask for: its four characters, or auto for the first the plug-in offers (the default)"},
                 {"--order", "sequential|random|reverse", "the order the frames are asked for (sequential by "
                                                          "default)"},
                 {"--seed", "S", "the seed of the random order (1 by default)"},
                 {"--raw", "OUT", "the frames' bytes to OUT, one after the other, instead of their hashes"},
                 {"-q", "", "no progress line"}},
     .hostOptions = true,
     .details = "The times are in host ticks (254016000000 a second), the sizes in bytes; the hashes are of the "
                "bytes --raw writes, so they can be compared with ffmpeg -f framemd5 of the same frames.",
     .examples = {{"frames dv.mov", "the MD5 of every stored DV frame, as ffmpeg -c copy -f framemd5 prints them"}},
     .run = &Frames});

}  // namespace
}  // namespace reelwick::tool
