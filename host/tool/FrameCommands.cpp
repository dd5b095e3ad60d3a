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
#include "host/tool/FrameOutput.h"
#include "host/tool/JsonOutput.h"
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

std::string FormatName(std::uint32_t format) {
  std::string text(4, ' ');
  for (int i = 0; i < 4; ++i) text[static_cast<std::size_t>(i)] = static_cast<char>((format >> (8 * i)) & 0xFF);
  return text;
}

bool ParseCount(const std::string& text, std::int64_t& out) {
  if (text.empty() || text.size() > 18) return false;
  std::size_t start = text[0] == '-' ? 1 : 0;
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
  for (std::intptr_t index = 0; index < 16; ++index) {
    host::PixelFormatRecord record{};
    record.object = object;
    if (session.Call(sel::SelGetIndPixelFormat, reinterpret_cast<void*>(index), &record) != 0) break;
    formats.push_back(record.pixelFormat);
  }
  return formats;
}

// Options every command that describes a file shares, plus the file.
struct FileArguments {
  HostOptions host;
  std::string file;
  std::string format;  // empty: "auto"
};

// Opens and describes the file; answers 0, or the exit code after printing
// why the host could not.
int Describe(const char* command, refhost::HostSession& session, const FileArguments& args,
             std::unique_ptr<DescribedFile>& described) {
  ApplyHostOptions(args.host);
  if (!StartPlugin(session, command)) return kExitFailed;
  described = std::make_unique<DescribedFile>(session, AbsolutePath(args.file));
  if (described->Object() == nullptr) return FailOpen(command, args.file, described->OpenResult());
  if (described->DescribeResult() != 0 && described->DescribeResult() != 18 && described->DescribeResult() != 19) {
    return Fail(command, "cannot describe " + args.file + " " + DescribeCode(described->DescribeResult()));
  }
  if (!described->Info().hasPicture) return Fail(command, args.file + " has no picture");
  return 0;
}

// The format asked for: a host format's four characters, or "auto" for the
// first one the plug-in offers. 0 with a message when neither.
std::uint32_t ResolveFormat(const char* command, refhost::HostSession& session, const DescribedFile& described,
                            const std::string& name) {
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
  char text[5] = {name[0], name[1], name[2], name[3], 0};
  return HostFourCC(text);
}

// One frame request as a host makes it. Answers the plug-in's code; on 0
// `frame` holds the new host frame, which the caller releases.
std::int32_t RequestFrame(refhost::HostSession& session, void* object, std::int64_t ticks, std::uint32_t format,
                          host::VPixHandle& frame) {
  host::FrameFormatEntry entry{};
  entry.pixelFormat = format;
  host::FrameRequestRecord request{};
  request.object = object;
  request.time = ticks;
  request.formats = &entry;
  request.formatCount = 1;
  frame = nullptr;
  request.frame = &frame;
  return session.Call(sel::SelGetFrame, nullptr, &request);
}

// Whether a file name asks for a PNG picture.
bool IsPngName(const std::string& name) {
  if (name.size() < 4) return false;
  std::string end = name.substr(name.size() - 4);
  for (char& c : end) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return end == ".png";
}

std::string FrameFailure(std::int32_t code) {
  if (code == 3) return "(code 3: the stored frame could not be handed over)";
  if (code == 4) return "(code 4: the picture could not be drawn)";
  return DescribeCode(code);
}

// Frames of the described file and the host time of each.
struct Timing {
  std::int64_t frames = 0;
  std::int64_t ticksPerFrame = 0;
};

bool FrameTiming(const char* command, const DescribedFile& described, Timing& timing) {
  const host::FileInfoRecord& info = described.Info();
  if (info.noFrameRate) {
    timing.frames = 1;
    timing.ticksPerFrame = 0;
    return true;
  }
  if (refhost::TicksPerFrame(info.rateScale, info.frameDuration, &timing.ticksPerFrame) != 0) {
    Fail(command, "the file's frame rate (" + std::to_string(info.rateScale) + "/" +
                      std::to_string(info.frameDuration) + ") has no host frame time");
    return false;
  }
  timing.frames = info.duration / info.frameDuration;
  return true;
}

// A described file ready for frame requests: the session, the format asked
// for and the file's frame timing.
struct FrameSource {
  refhost::HostSession session;
  std::unique_ptr<DescribedFile> described;
  std::uint32_t format = 0;
  Timing timing;

  // Answers 0, or the exit code after printing why.
  int Open(const char* command, const FileArguments& args) {
    if (const int failed = Describe(command, session, args, described); failed != 0) return failed;
    format = ResolveFormat(command, session, *described, args.format);
    if (format == 0) return args.format.size() == 4 || args.format.empty() || args.format == "auto" ? kExitFailed : kExitUsage;
    return FrameTiming(command, *described, timing) ? 0 : kExitFailed;
  }

  // The frame at `ticks` as the host keeps it after releasing its own
  // reference; null with `result` set when the plug-in stored none.
  std::shared_ptr<refhost::FrameBuffer> Take(std::int64_t ticks, std::int32_t& result) {
    host::VPixHandle frame = nullptr;
    result = RequestFrame(session, described->Object(), ticks, format, frame);
    if (result != 0) return nullptr;
    refhost::FrameBuffers& buffers = refhost::FrameBuffers::Instance();
    std::shared_ptr<refhost::FrameBuffer> picture = buffers.Find(frame);
    buffers.Release(frame);
    return picture;
  }
};

// Parses FILE and the shared options; `extra` takes the command's own
// options (and their values), answering false for one it does not know.
template <typename Extra>
bool ParseFileArguments(const char* command, const Arguments& args, FileArguments& out, Extra extra) {
  std::size_t files = 0;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--format") {
      if (i + 1 >= args.size()) {
        Fail(command, "--format needs a value", kExitUsage);
        return false;
      }
      out.format = args[++i];
    } else if (arg == "--app-type" || arg == "--multiple-sequences") {
      std::string message;
      if (!ParseHostOption(args, i, out.host, message)) {
        Fail(command, message, kExitUsage);
        return false;
      }
    } else if (arg.rfind("-", 0) == 0 && arg.size() > 1) {
      std::string message;
      if (!extra(args, i, message)) {
        Fail(command, message.empty() ? "unknown option " + arg : message, kExitUsage);
        return false;
      }
    } else if (files++ == 0) {
      out.file = arg;
    }
  }
  if (files != 1) {
    Fail(command, "needs one file", kExitUsage);
    return false;
  }
  return true;
}

bool TakeValue(const Arguments& args, std::size_t& i, std::string& value, std::string& message) {
  if (i + 1 >= args.size()) {
    message = args[i] + " needs a value";
    return false;
  }
  value = args[++i];
  return true;
}

int PixelFormats(const Arguments& args) {
  constexpr const char* kCommand = "pixelformats";
  FileCommandLine line;
  std::string message;
  if (!ParseFileCommandLine(args, {}, {"--json"}, line, message, true)) return Fail(kCommand, message, kExitUsage);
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
      for (std::size_t i = 0; i < offered.size(); ++i) std::cout << i << ": " << FormatName(offered[i]) << "\n";
    }
    return 0;
  });
}

int Codecs(const Arguments& args) {
  constexpr const char* kCommand = "codecs";
  HostOptions options;
  bool json = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string message;
    if (args[i] == "--json") {
      json = true;
    } else if (!ParseHostOption(args, i, options, message)) {
      return Fail(kCommand, message, kExitUsage);
    }
  }
  ApplyHostOptions(options);
  refhost::HostSession session;
  if (!StartPlugin(session, kCommand)) return kExitFailed;
  host::CodecListRecord record{nullptr};
  const std::int32_t result = session.Call(sel::SelGetCodecList, nullptr, &record);
  if (result != 0 || record.entries == nullptr) {
    return Fail(kCommand, "the plug-in listed no codecs " + DescribeCode(result));
  }
  // The table is one plain block; its size tells how many entries it holds.
  const std::int32_t bytes = session.Host().PointerSize(record.entries);
  const std::size_t count = bytes > 0 ? static_cast<std::size_t>(bytes) / sizeof(host::CodecListEntry) : 0;
  Json codecs = Json::array();
  for (std::size_t i = 0; i < count; ++i) {
    const host::CodecListEntry& entry = record.entries[i];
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
  refhost::ReferenceHost::DisposePtr(record.entries);
  return 0;
}

int Frame(const Arguments& args) {
  constexpr const char* kCommand = "frame";
  FileArguments parsed;
  std::string output, frameText, ticksText;
  bool raw = false;
  if (!ParseFileArguments(kCommand, args, parsed, [&](const Arguments& a, std::size_t& i, std::string& message) {
        if (a[i] == "-o") return TakeValue(a, i, output, message);
        if (a[i] == "--raw") return raw = true;
        if (a[i] == "--frame") return TakeValue(a, i, frameText, message);
        if (a[i] == "--ticks") return TakeValue(a, i, ticksText, message);
        return false;
      })) {
    return kExitUsage;
  }
  if (output.empty()) return Fail(kCommand, "needs -o OUT", kExitUsage);
  if (frameText.empty() == ticksText.empty()) return Fail(kCommand, "needs one of --frame N or --ticks T", kExitUsage);
  std::int64_t number = 0;
  if (!ParseCount(frameText.empty() ? ticksText : frameText, number)) {
    return Fail(kCommand, "not a whole number: " + (frameText.empty() ? ticksText : frameText), kExitUsage);
  }

  FrameSource source;
  if (const int failed = source.Open(kCommand, parsed); failed != 0) return failed;
  const std::int64_t ticks = frameText.empty() ? number : number * source.timing.ticksPerFrame;
  std::int32_t result = 0;
  const std::shared_ptr<refhost::FrameBuffer> picture = source.Take(ticks, result);
  if (result != 0) {
    // Named as it was asked for: a frame number, or a time in ticks.
    const std::string which = frameText.empty() ? "at " + std::to_string(ticks) + " ticks"
                                                : std::to_string(number) + " (" + std::to_string(ticks) + " ticks)";
    return Fail(kCommand, "no frame " + which + " " + FrameFailure(result));
  }
  if (!picture) return Fail(kCommand, "the plug-in stored no frame");

  // A picture to look at unless the bytes are asked for: a PNG name or
  // standard output gets PNG whatever the frame holds (a stored DV or
  // 4:2:2 frame is decoded for it); --raw or another name gets the bytes
  // the host received.
  const bool png = !raw && (output == "-" || IsPngName(output));
  std::string message;
  std::vector<std::uint8_t> bytes;
  if (png) {
    const PicturePtr drawn = FramePicture(*picture, message);
    if (!drawn || !EncodePng(*drawn, bytes, message)) {
      return Fail(kCommand, parsed.file + ": " + message + " (--raw writes the frame's bytes)");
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

int Frames(const Arguments& args) {
  constexpr const char* kCommand = "frames";
  FileArguments parsed;
  std::string order = "sequential", seedText = "1", raw;
  bool quiet = false;
  if (!ParseFileArguments(kCommand, args, parsed, [&](const Arguments& a, std::size_t& i, std::string& message) {
        if (a[i] == "-q") return quiet = true;
        if (a[i] == "--order") return TakeValue(a, i, order, message);
        if (a[i] == "--seed") return TakeValue(a, i, seedText, message);
        if (a[i] == "--raw") return TakeValue(a, i, raw, message);
        return false;
      })) {
    return kExitUsage;
  }
  if (order != "sequential" && order != "random" && order != "reverse") {
    return Fail(kCommand, "--order is sequential, random or reverse, not \"" + order + "\"", kExitUsage);
  }
  std::int64_t seed = 0;
  if (!ParseCount(seedText, seed)) return Fail(kCommand, "not a whole number: " + seedText, kExitUsage);

  FrameSource source;
  if (const int failed = source.Open(kCommand, parsed); failed != 0) return failed;
  const Timing& timing = source.timing;

  std::vector<std::int64_t> indices(static_cast<std::size_t>(std::max<std::int64_t>(timing.frames, 0)));
  std::iota(indices.begin(), indices.end(), std::int64_t{0});
  if (order == "reverse") std::reverse(indices.begin(), indices.end());
  if (order == "random") {
    std::mt19937_64 random(static_cast<std::uint64_t>(seed));
    std::shuffle(indices.begin(), indices.end(), random);
  }

  // Frames go straight from the host's buffers to the file, a row a piece,
  // without being gathered into one block first.
  struct RawFile {
    int fd = -1;
    ~RawFile() {
      if (fd >= 0) close(fd);
    }
  } rawFile;
  if (!raw.empty()) {
    rawFile.fd = open(raw.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (rawFile.fd < 0) return Fail(kCommand, "cannot write " + raw + ": " + std::strerror(errno), kExitFile);
  }
  // The header of ffmpeg's framemd5, with the host's clock as time base. It
  // names the format the frames came in, which is not always the one asked
  // for: a plug-in answers a request for 16-bit BGRA with 8-bit frames
  // when the picture has no more than 8 bits.
  bool headerDone = !raw.empty();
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
  PictureRows rows;
  std::int64_t done = 0;
  for (const std::int64_t index : indices) {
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
      std::cout << "0, " << std::setw(10) << index << ", " << std::setw(14) << ticks << ", " << std::setw(12)
                << timing.ticksPerFrame << ", " << std::setw(8) << size << ", " << Md5Hex(rows) << "\n";
    }
    ++done;
    progress.Update(done);
  }
  progress.Clear();
  header(source.format);  // a file without frames
  if (!raw.empty()) {
    const int fd = std::exchange(rawFile.fd, -1);
    if (close(fd) != 0) return Fail(kCommand, "writing " + raw + " failed", kExitFile);
  }
  return 0;
}

const CommandRegistrar kPixelFormats({"pixelformats", "FILE... [--json] [--app-type N]",
                                      "the pixel formats the plug-in offers for the file, in order", &PixelFormats});
const CommandRegistrar kCodecs({"codecs", "[--json] [--app-type N]", "the compressors the plug-in lists, with their names",
                                &Codecs});
const CommandRegistrar kFrame({"frame", "FILE (--frame N | --ticks T) [--format auto|bgra|Bgra|uyvy|...] [--raw] -o OUT",
                               "one frame as the host receives it: a PNG picture to OUT.png or standard output (-), "
                               "decoded when stored; the bytes the host received with --raw or another name",
                               &Frame});
const CommandRegistrar kFrames({"frames",
                                "FILE [--format auto|bgra|...] [--order sequential|random|reverse] [--seed S] "
                                "[--raw OUT] [-q]",
                                "every frame's size and MD5 in the layout of ffmpeg's framemd5 (or the frames' "
                                "bytes to OUT)",
                                &Frames});

}  // namespace
}  // namespace reelwick::tool
