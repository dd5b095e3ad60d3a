#include <cstring>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "host/tool/FileFacts.h"
#include "host/tool/JsonOutput.h"
#include "host/tool/ToolSupport.h"
#include "platform/quillon/Utf.h"
#include "plugin/hostsdk/Records.h"
#include "plugin/hostsdk/Selectors.h"
#include "platform/quillon/PathText.h"

namespace reelwick::tool {
namespace {

namespace sel = reelwick::sel;

// The record is filled with this byte before the call, so a field whose
// bytes all still hold it was not written.
constexpr std::uint8_t kMarker = 0xA5;

// The description's answers that describe the file: 18 and 19 hand over
// one sound channel a sequence.
bool DescribedWell(std::int32_t result) { return result == 0 || result == 18 || result == 19; }

// What the host's file manager suite was told, for the report.
struct FileManagerCall {
  bool called = false;
  std::int32_t fileRef = 0, reserved = 0, flags = 0;
};
FileManagerCall fileManagerCall;

std::int32_t RecordFileManagerCall(std::int32_t fileRef, std::int32_t reserved, std::int32_t flags) {
  fileManagerCall = FileManagerCall{true, fileRef, reserved, flags};
  return 0;
}

// The suite as the host hands it out: a table of function slots; only the
// first is known to the plug-in.
struct FileManagerSuite {
  std::int32_t (*notify)(std::int32_t, std::int32_t, std::int32_t);
  void* reserved[3];
};
const FileManagerSuite kFileManagerSuite{&RecordFileManagerCall, {}};

constexpr std::int32_t kHostFileRef = 7;

// One field of the record: where it is, how wide, and how it prints.
enum class Kind { Bool, Int, Code, Float, Int64 };
struct Field {
  const char* key;
  std::size_t offset;
  std::size_t width;
  Kind kind;
  const char* meaning;  // with its unit
};

const Field kFields[] = {
    {"hasPicture", offsetof(host::FileInfoRecord, hasPicture), 1, Kind::Bool, "the file has a picture"},
    {"hasSound", offsetof(host::FileInfoRecord, hasSound), 1, Kind::Bool, "the file has sound the host can take"},
    {"width", offsetof(host::FileInfoRecord, width), 4, Kind::Int,
     "the width of the frames the host receives, in pixels (the picture as the movie shows it)"},
    {"height", offsetof(host::FileInfoRecord, height), 4, Kind::Int, "their height, in pixels"},
    {"depth", offsetof(host::FileInfoRecord, depth), 2, Kind::Int,
     "the picture description's depth, in bits a pixel (24; 32 with alpha)"},
    {"codec", offsetof(host::FileInfoRecord, codec), 4, Kind::Code, "the picture's codec, a four-character code"},
    {"fieldOrder", offsetof(host::FileInfoRecord, fieldOrder), 1, Kind::Int,
     "the field order code, 2 for a DV movie without a 'FIEL' item"},
    {"alpha", offsetof(host::FileInfoRecord, alpha), 1, Kind::Int,
     "1 for a picture with an alpha channel (depth 32), 5 for one without"},
    {"noFrameRate", offsetof(host::FileInfoRecord, noFrameRate), 1, Kind::Bool,
     "the picture has no frame rate: a still picture, every request shows it"},
    {"pixelAspectNum", offsetof(host::FileInfoRecord, pixelAspectNum), 4, Kind::Int,
     "a pixel's width against pixelAspectDen, its height"},
    {"pixelAspectDen", offsetof(host::FileInfoRecord, pixelAspectDen), 4, Kind::Int, "a pixel's height"},
    {"frameTable", offsetof(host::FileInfoRecord, frameTable), 4, Kind::Int,
     "1 when the asynchronous importer can read the stored frames straight from the file"},
    {"posterFrame", offsetof(host::FileInfoRecord, posterFrame), 4, Kind::Int, "the poster frame's number, from 0"},
    {"pulldownValid", offsetof(host::FileInfoRecord, pulldownValid), 4, Kind::Int,
     "1 when the DV frames mark 2:3 pulldown"},
    {"pulldown", offsetof(host::FileInfoRecord, pulldown), 4, Kind::Int,
     "the pulldown code: its phase, 1 to 5 (6 to 10 for advanced pulldown)"},
    {"rateScale", offsetof(host::FileInfoRecord, rateScale), 4, Kind::Int,
     "the time scale of the frame rate: units a second"},
    {"frameDuration", offsetof(host::FileInfoRecord, frameDuration), 4, Kind::Int,
     "a frame's duration in rateScale units: the frame rate is rateScale / frameDuration frames a second"},
    {"duration", offsetof(host::FileInfoRecord, duration), 4, Kind::Int,
     "the picture's length in rateScale units, whole frames: duration / rateScale seconds, duration / "
     "frameDuration frames"},
    {"channels", offsetof(host::FileInfoRecord, channels), 4, Kind::Int,
     "the sound's channels (1 when the host takes them one a sequence)"},
    {"sampleRate", offsetof(host::FileInfoRecord, sampleRate), 4, Kind::Float, "sample frames a second, in Hz"},
    {"sampleType", offsetof(host::FileInfoRecord, sampleType), 4, Kind::Int,
     "the sample type code: 2, 3, 4 and 5 for 8, 16, 24 and 32-bit integers (3 for compressed sound too), 6 and 7 "
     "for 32 and 64-bit floats, 15 for others"},
    {"audioFrames", offsetof(host::FileInfoRecord, audioFrames), 8, Kind::Int64,
     "the sound's length in sample frames (one sample of every channel)"},
    {"compressed", offsetof(host::FileInfoRecord, compressed), 4, Kind::Int,
     "1 when the sound is compressed (not linear PCM)"},
    {"frameRateKnown", offsetof(host::FileInfoRecord, frameRateKnown), 1, Kind::Bool,
     "1 for a video track whose frame rate is known"},
};

bool Written(const std::uint8_t* record, const Field& field) {
  for (std::size_t i = 0; i < field.width; ++i) {
    if (record[field.offset + i] != kMarker) return true;
  }
  return false;
}

// An integer field's value; the pixel aspect ratio is unsigned in the
// record, the others signed.
std::int64_t IntegerOf(const std::uint8_t* at, const Field& field) {
  if (field.width == 1) return at[0];
  if (field.width == 2) {
    std::int16_t v;
    std::memcpy(&v, at, 2);
    return v;
  }
  if (field.width == 8) {
    std::int64_t v;
    std::memcpy(&v, at, 8);
    return v;
  }
  std::int32_t v;
  std::memcpy(&v, at, 4);
  if (field.offset == offsetof(host::FileInfoRecord, pixelAspectNum) ||
      field.offset == offsetof(host::FileInfoRecord, pixelAspectDen)) {
    return static_cast<std::uint32_t>(v);
  }
  return v;
}

float FloatOf(const std::uint8_t* at) {
  float v;
  std::memcpy(&v, at, 4);
  return v;
}

std::uint32_t CodeOf(const std::uint8_t* at) {
  std::uint32_t v;
  std::memcpy(&v, at, 4);
  return v;
}

// The field's value as the plain listing prints it.
std::string Value(const std::uint8_t* record, const Field& field) {
  const std::uint8_t* at = record + field.offset;
  switch (field.kind) {
    case Kind::Bool:
      return at[0] ? "true" : "false";
    case Kind::Int:
    case Kind::Int64:
      return std::to_string(IntegerOf(at, field));
    case Kind::Code:
      return CodeText(CodeOf(at));
    case Kind::Float: {
      std::ostringstream out;
      out << std::setprecision(9) << FloatOf(at);
      return out.str();
    }
  }
  return "";
}

// The field's value as JSON: a boolean, a number, or the code's text.
Json JsonValue(const std::uint8_t* record, const Field& field) {
  const std::uint8_t* at = record + field.offset;
  switch (field.kind) {
    case Kind::Bool:
      return at[0] != 0;
    case Kind::Int:
    case Kind::Int64:
      return IntegerOf(at, field);
    case Kind::Code:
      return HostText(CodeText(CodeOf(at)));
    case Kind::Float:
      return FloatOf(at);
  }
  return nullptr;
}

// What one file's description gave: the open's and the description's codes,
// the record the plug-in wrote, and what else a host asks before it shows
// the file (the timecode, the sound's sequences).
struct Described {
  std::int32_t openResult = 0;
  bool opened = false;
  HostAnswers answers;
  FileManagerCall fileManager;
};

// Opens and describes one file in the running plug-in, as a host importing
// a folder does file after file, and releases it again.
Described DescribeOne(refhost::HostSession& session, const std::string& file, std::int32_t sequence,
                      bool record) {
  Described out;
  host::FileInfoRecord& info = out.answers.info;
  std::memset(&info, kMarker, sizeof info);
  fileManagerCall = FileManagerCall{};
  // The host hands over full paths.
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(quillon::utility::PathFromUtf8(file), error);
  const std::u16string path = quillon::utility::UTF8to16(error ? file : quillon::utility::Utf8OfPath(absolute));

  host::OpenRecord open{};
  open.path = path.c_str();
  open.fileRef = kHostFileRef;
  std::int32_t opened = 0;
  out.openResult = session.Call(sel::SelOpenFile, &opened, &open);
  void* object = open.object;
  if (out.openResult != 0 || object == nullptr) return out;
  out.opened = true;

  host::PathRecord pathRecord{};
  pathRecord.path = path.c_str();
  info.object = object;
  info.sequence = sequence;
  out.answers.describeResult = session.Call(sel::SelGetInfo, &pathRecord, &info);
  out.fileManager = fileManagerCall;
  if (!record && DescribedWell(out.answers.describeResult)) AskHost(session, object, path, out.answers);

  host::DisposeRecord disposed{};
  session.Call(sel::SelCloseFile, nullptr, object);
  session.Call(sel::SelDisposeFile, &disposed, object);
  return out;
}

// The record's fields the plug-in wrote, as JSON.
Json RecordJson(const host::FileInfoRecord& info) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&info);
  Json record = Json::object();
  for (const Field& field : kFields) {
    if (Written(bytes, field)) record[field.key] = JsonValue(bytes, field);
  }
  return record;
}

// Why the file has no answer, in the words of the message on standard
// error (without the command's name).
std::string Problem(const std::string& file, const Described& described) {
  if (!described.opened) return "cannot open " + file + " " + DescribeCode(described.openResult);
  return "cannot describe " + file + " " + DescribeCode(described.answers.describeResult);
}

// Prints one file's answer: a JSON object on one line, or the plain
// listing (headed by the file's name when there are several). With
// `record` only the record the host receives, as the plug-in wrote it.
void Print(const std::string& file, const Described& described, bool json, bool named, bool record) {
  const host::FileInfoRecord& info = described.answers.info;
  const std::int32_t result = described.answers.describeResult;
  const bool failed = !described.opened || !DescribedWell(result);
  if (json) {
    Json answer;
    if (named) answer["file"] = file;
    if (!described.opened) {
      answer["openResult"] = described.openResult;
    } else {
      answer["result"] = result;
    }
    if (failed) answer["error"] = Problem(file, described);
    if (!described.opened) {
      PrintJson(answer);
      return;
    }
    if (record) {
      const Json fields = RecordJson(info);
      for (auto it = fields.begin(); it != fields.end(); ++it) answer[it.key()] = *it;
    } else {
      if (!failed) FactsJson(GatherFacts(file, described.answers), answer);
      answer["record"] = RecordJson(info);
    }
    PrintJson(answer);
    return;
  }
  if (named) std::cout << "file: " << file << "\n";
  if (!described.opened) {
    std::cout << "open result: " << described.openResult << "\n";
    return;
  }
  if (!record) {
    if (failed) {
      std::cout << "error: " << Problem(file, described) << "\n";
    } else {
      PrintFacts(GatherFacts(file, described.answers), std::cout);
    }
    return;
  }
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&info);
  std::cout << "result: " << result << "\n";
  for (const Field& field : kFields) {
    if (Written(bytes, field)) std::cout << field.key << ": " << Value(bytes, field) << "\n";
  }
  const FileManagerCall& told = described.fileManager;
  if (told.called) {
    std::cout << "file manager told: fileRef " << told.fileRef << ", " << told.reserved << ", " << told.flags
              << "\n";
  }
}

int Info(const CommandLine& line) {
  const std::vector<std::string>& files = line.files;
  const bool json = line.Has("--json"), record = line.Has("--record");
  std::int64_t sequence = 0;
  std::string message;
  if (!CountOption(line, "--sequence", 0, 0x7FFFFFFF, "a sequence number from 0", sequence, message)) {
    return Fail("info", message, kExitUsage);
  }
  ApplyHostOptions(line.host);

  // The plug-in starts once (the codec libraries and rule sets with it), so
  // each further file costs only its own open and description.
  refhost::HostSession session;
  if (!StartPlugin(session, "info")) return kExitFailed;
  session.Host().RegisterSuite("Importer File Manager Suite", 1, &kFileManagerSuite);

  const bool named = files.size() > 1;
  int code = 0;
  for (const std::string& file : files) {
    const Described described = DescribeOne(session, file, static_cast<std::int32_t>(sequence), record);
    // Every file gets its answer, so the answers stay one per file, in
    // order, and a script reading the JSON sees why one failed; alone, a
    // file that did not open has only its message in the plain form.
    if (json || described.opened || named) Print(file, described, json, named, record);
    std::cout.flush();
    if (!described.opened) {
      code = FailOpen("info", file, described.openResult);
      continue;
    }
    if (!DescribedWell(described.answers.describeResult)) code = Fail("info", Problem(file, described));
  }
  session.Shutdown();
  return code;
}

// The record's fields, each in a paragraph of its own, for the help.
std::string RecordFields() {
  std::string text =
      "The record the host receives (--record, and under \"record\" in JSON) holds the fields the plug-in wrote, "
      "by these names, at these offsets:";
  for (const Field& field : kFields) {
    text += "\n\n" + std::string(field.key) + " (+" + std::to_string(field.offset) + "): " + field.meaning + ".";
  }
  return text;
}

const CommandRegistrar kRegistrar(
    {.name = "info",
     .arguments = "FILE...",
     .most = kMany,
     .missing = "needs a file",
     .summary = "describe files in seconds, frames and names: container, duration, timecode, picture, colour and "
                "sound (--record: the description record the host receives)",
     .options = {{"--sequence", "N", "the sound sequence to describe, from 0, for a host that takes several"},
                 {"--record", "", "the description record the plug-in writes for the host, field by field, alone"},
                 {"--json", "", "one JSON object a line instead of the plain form"}},
     .hostOptions = true,
     .details = "What the plug-in tells the host, beside what the movie engine reads from the file itself, under "
                "ffprobe's names: duration in seconds (of the picture, else of the sound), duration_timecode the "
                "same as a timecode, nb_frames the frames; timecode and reel_name the start the host is told. "
                "Under video: codec_name (libavcodec's), codec_long_name, codec_tag_string; width and height of "
                "the stored picture and frame_width and frame_height of the frames the host receives, in pixels; "
                "r_frame_rate as a fraction and frame_rate as a decimal, frames a second; sample_aspect_ratio (a "
                "pixel's width to its height) and display_aspect_ratio; rotation in degrees counter-clockwise, as "
                "ffprobe reads the display matrix (-90: shown turned a quarter clockwise, as a phone held upright "
                "records); pix_fmt and bits_per_raw_sample (bits a component) of the decoded picture, and alpha; "
                "color_space and color_range the engine converts with, color_transfer and color_primaries where "
                "the file states them, gamma from its 'gama' box; field_order (progressive, tt, bb, tb or bt). "
                "Under audio: codec_name, codec_long_name, codec_tag_string, bits_per_sample, channels (all the "
                "host gets), channel_layout and channel_labels (in the order the channels come), sample_rate in "
                "Hz, sample_frames and duration in seconds.\n\nA file that cannot be opened or described gets "
                "an answer too, with its error." +
                std::string("\n\n") + RecordFields(),
     .examples = {{"info clip.mov", "the file in seconds, frames and names"},
                  {"info clip.mov dv.mov --json", "one JSON line for each file, with ffprobe's key names"},
                  {"info dv.mov --record", "the description record exactly as the plug-in writes it"}},
     .run = &Info});

}  // namespace
}  // namespace reelwick::tool
