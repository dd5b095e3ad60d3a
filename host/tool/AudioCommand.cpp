// reelwick audio: the file's sound as a host pulls it, written as a 32-bit
// float WAV file.
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "host/GuardBytes.h"
#include "host/tool/FileFacts.h"
#include "host/tool/HostSound.h"
#include "host/tool/TimeAddress.h"
#include "host/tool/ToolSupport.h"
#include "media/movie/FileFailure.h"
#include "platform/tessel/FlushBehind.h"
#include "platform/tessel/TemporaryFile.h"
#include "platform/quillon/Utf.h"
#include "plugin/hostsdk/Records.h"
#include "plugin/hostsdk/Selectors.h"
#include "platform/quillon/PathText.h"
#include "platform/vlt/Application.h"

namespace reelwick::tool {
namespace {

constexpr const char* kCommand = "audio";
constexpr std::uint32_t kPiece = 16384;  // frames asked for per request

// WAV's speaker bits for what the host received: mono, stereo, or a 5.1
// mix, written in WAV's own order (front left, front right, centre, LFE,
// back left, back right). Any other sound is channels in stored order that
// nothing names, and says so with no speaker bits.
std::uint32_t ChannelMask(std::uint32_t channels, bool fiveOne) {
  if (fiveOne) return 0x3F;
  switch (channels) {
    case 1: return 0x4;
    case 2: return 0x3;
    default: return 0;
  }
}

void PutLe(std::vector<std::uint8_t>& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

std::vector<std::uint8_t> WavHeader(std::uint32_t channels, bool fiveOne, std::uint32_t rate,
                                    std::uint64_t dataBytes) {
  std::vector<std::uint8_t> h;
  h.reserve(68);
  auto tag = [&](const char* t) {
    for (int i = 0; i < 4; ++i) h.push_back(static_cast<std::uint8_t>(t[i]));
  };
  tag("RIFF");
  PutLe(h, 4 + (8 + 40) + 8 + dataBytes, 4);
  tag("WAVE");
  tag("fmt ");
  PutLe(h, 40, 4);
  PutLe(h, 0xFFFE, 2);  // extensible
  PutLe(h, channels, 2);
  PutLe(h, rate, 4);
  PutLe(h, static_cast<std::uint64_t>(rate) * channels * 4, 4);
  PutLe(h, channels * 4, 2);
  PutLe(h, 32, 2);
  PutLe(h, 22, 2);
  PutLe(h, 32, 2);  // valid bits
  PutLe(h, ChannelMask(channels, fiveOne), 4);
  // The IEEE float subformat GUID.
  static constexpr std::uint8_t kFloat[16] = {0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                              0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
  for (std::uint8_t b : kFloat) h.push_back(b);
  tag("data");
  PutLe(h, dataBytes, 4);
  return h;
}

// The WAV file being written: a replacement of its name (Tessel's
// temporary file), discarded unless finished.
class WavFile {
 public:
  Tessel::FileError Create(const std::string& path) {
    const Tessel::FileError created = file_.Create(path, 0666);
    if (created == Tessel::FileError::kNone) flusher_ = std::make_unique<Tessel::FlushBehind>(file_.File(), kStretch);
    return created;
  }
  Tessel::FileError Write(const void* bytes, std::size_t count) {
    const auto* at = static_cast<const std::uint8_t*>(bytes);
    while (count > 0) {
      const ssize_t put = ::write(file_.File(), at, count);
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) return Tessel::FileErrorFromSystem(put < 0 ? errno : ENOSPC);
      at += put;
      count -= static_cast<std::size_t>(put);
      written_ += static_cast<std::uint64_t>(put);
    }
    flusher_->Written(written_);
    return Tessel::FileError::kNone;
  }
  Tessel::FileError Finish() {
    // Most of the file is on disk already; the last flush covers the rest
    // and the file's own record, and nothing takes the name before it.
    if (const Tessel::FileError behind = flusher_->Stop(); behind != Tessel::FileError::kNone) return behind;
    if (::fsync(file_.File()) != 0) return Tessel::FileErrorFromSystem(errno);
    return file_.Commit();
  }

 private:
  // Flushed a stretch at a time while the sound is decoded.
  static constexpr std::uint64_t kStretch = 8u << 20;
  Tessel::TemporaryFile file_;
  // Declared after the file, so it ends first, while the file is open.
  std::unique_ptr<Tessel::FlushBehind> flusher_;
  std::uint64_t written_ = 0;
};

// Where a --from, --to or --duration falls in the sound: a frame or a
// timecode of the picture at its nearest sample, seconds at the sample they
// fall in; without a picture, seconds or a count of samples.
bool SoundPosition(const std::string& option, const std::string& text, const FrameClock& clock, std::int64_t rate,
                   bool length, std::int64_t& sample, std::string& message) {
  const bool seconds = !text.empty() && text.back() == 's';
  if (clock.rateScale <= 0 || seconds) {
    if (clock.rateScale <= 0 && text.find_first_of(":;") != std::string::npos) {
      message = option + " \"" + text + "\": a file without a picture has no timecode; give seconds (1.5s) or samples";
      return false;
    }
    return ParseSamplePosition(option, text, rate, sample, message);
  }
  std::int64_t frame = 0;
  if (!ParseFramePosition(option, text, PositionForm::kAny, clock, length, frame, message)) return false;
  sample = SampleAtFrame(frame, clock, rate);
  return true;
}

int Audio(const CommandLine& line) {
  HostOptions options = line.host;
  const std::string& input = line.file;
  const std::string& output = *line.Value("-o");
  std::int64_t start = 0, frames = -1, sequence = 0;
  const bool startGiven = line.Value("--start") != nullptr;
  const bool quiet = line.Has("-q");
  std::string message;
  if (!CountOption(line, "--start", 0, std::int64_t{1} << 50, "a frame number (a sample frame, from 0)", start,
                   message) ||
      !CountOption(line, "--frames", 0, std::int64_t{1} << 50, "a count of sample frames", frames, message) ||
      !CountOption(line, "--sequence", 0, 0x7FFFFFFF, "a sequence number from 0", sequence, message)) {
    return Fail(kCommand, message, kExitUsage);
  }
  const bool byPosition = line.Value("--from") != nullptr || !line.Given("end").empty();
  if (byPosition && (startGiven || line.Value("--frames") != nullptr)) {
    return Fail(kCommand, "takes --from, --to and --duration, or --start and --frames in samples, not both",
                kExitUsage);
  }
  if (SameFileName(input, output)) {
    return Fail(kCommand, "-o " + output + " is the input file; the sound goes to a new file", kExitUsage);
  }
  // A host that asks for a sequence by number offers sequences.
  if (line.Value("--sequence") != nullptr && !line.hostGiven) options.multipleSequences = true;
  ApplyHostOptions(options);

  std::error_code ignored;
  const std::filesystem::path absolute = std::filesystem::absolute(quillon::utility::PathFromUtf8(input), ignored);
  const std::u16string path = quillon::utility::UTF8to16(quillon::utility::Utf8OfPath(absolute));

  refhost::HostSession session;
  if (!StartPlugin(session, kCommand)) return kExitFailed;
  host::OpenRecord open{};
  open.path = path.c_str();
  const std::int32_t opened = session.Call(sel::SelOpenFile, nullptr, &open);
  if (opened != 0 || open.object == nullptr) {
    session.Shutdown();
    return FailOpen(kCommand, input, opened);
  }
  void* const object = open.object;
  auto finish = [&](int code) {
    session.Call(sel::SelCloseFile, nullptr, object);
    host::DisposeRecord dispose{0};
    session.Call(sel::SelDisposeFile, &dispose, object);
    session.Shutdown();
    return code;
  };

  host::PathRecord pathRecord{};
  pathRecord.path = path.c_str();
  host::FileInfoRecord info{};
  info.object = object;
  info.sequence = static_cast<std::int32_t>(sequence);
  const std::int32_t described = session.Call(sel::SelGetInfo, &pathRecord, &info);
  if (described != 0 && described != 18 && described != 19) {
    Fail(kCommand, "could not describe " + input + " " + DescribeCode(described));
    return finish(kExitFailed);
  }
  if (!info.hasSound) {
    Fail(kCommand, input + " has no sound the plug-in offers");
    return finish(kExitFailed);
  }
  const std::int32_t channelField = info.channels;
  const float rateField = info.sampleRate;
  const std::int64_t length = info.audioFrames;
  if (channelField < 1 || channelField > 64 || !(rateField >= 1.0f)) {
    Fail(kCommand, "the plug-in described " + std::to_string(channelField) + " channels at " +
                       std::to_string(rateField) + " Hz");
    return finish(kExitFailed);
  }
  const auto channels = static_cast<std::uint32_t>(channelField);
  const auto rate = static_cast<std::uint32_t>(rateField);
  if (byPosition) {
    // The positions on the picture's clock, with the timecode the host is
    // told, turned into samples.
    refhost::Guarded<host::TimecodeRecord> timecode("the timecode record");
    timecode->object = object;
    const std::int32_t timecodeResult = session.Call(sel::SelGetTimecode, nullptr, timecode.Get());
    const FrameClock clock = ClockOf(info, *timecode, timecodeResult);
    const std::int64_t frameSamples = clock.rateScale > 0 ? SampleAtFrame(1, clock, rate) : 0;
    std::int64_t to = length;
    const std::string end = line.Given("end");
    if (const std::string* from = line.Value("--from");
        from != nullptr && !SoundPosition("--from", *from, clock, rate, false, start, message)) {
      Fail(kCommand, message);
      return finish(kExitUsage);
    }
    if (!end.empty()) {
      std::int64_t at = 0;
      if (!SoundPosition(end, *line.Value(end), clock, rate, end == "--duration", at, message)) {
        Fail(kCommand, message);
        return finish(kExitUsage);
      }
      to = end == "--duration" ? start + at : at;
      // The sound ends with the picture's last frame, to the sample: a
      // --to at the picture's end is the sound's.
      if (to > length && to - length < std::max<std::int64_t>(frameSamples, 1)) to = length;
      if (to > length) {
        Fail(kCommand, end + " " + *line.Value(end) + " runs past the end of the sound, which lasts " +
                           std::to_string(length) + " samples (" + std::to_string(static_cast<double>(length) / rate) +
                           " s)");
        return finish(kExitUsage);
      }
    }
    if (start >= length) {
      Fail(kCommand, "--from " + *line.Value("--from") + " lies at or past the end of the sound, which lasts " +
                         std::to_string(length) + " samples");
      return finish(kExitUsage);
    }
    if (to <= start) {
      Fail(kCommand, end + " " + *line.Value(end) + " keeps nothing: it is not after --from");
      return finish(kExitUsage);
    }
    frames = to - start;
  }
  const bool ranged = startGiven || byPosition;
  if (start > length) {
    Fail(kCommand, "--start " + std::to_string(start) + " lies past the sound's " + std::to_string(length) +
                       " frames");
    return finish(kExitUsage);
  }
  if (frames < 0) frames = length - start;
  if (frames > length - start) {
    // The plug-in would hand over silence past the end, as much as asked.
    Fail(kCommand, "--frames " + std::to_string(frames) + " runs past the end: the sound has " +
                       std::to_string(length - start) + " frames from --start " + std::to_string(start));
    return finish(kExitUsage);
  }
  const std::uint64_t dataBytes = static_cast<std::uint64_t>(frames) * channels * 4;
  if (dataBytes > 0xFFFFFFFFull - 64) {
    Fail(kCommand, "that much sound does not fit a WAV file; ask for fewer --frames");
    return finish(kExitUsage);
  }

  // Written beside its name and given it only when whole, so a failure
  // leaves neither a file whose header promises more than it holds nor a
  // half-written replacement of one that was there.
  WavFile file;
  if (const Tessel::FileError error = file.Create(output); error != Tessel::FileError::kNone) {
    Fail(kCommand, output + ": creating the WAV file failed " + DescribeCode(media::ResultOf(error)));
    return finish(kExitFile);
  }
  const bool fiveOne = ReachesHostAsFiveOne(session, path, channels, options.multipleSequences);
  const std::vector<std::uint8_t> header = WavHeader(channels, fiveOne, rate, dataBytes);
  if (const Tessel::FileError error = file.Write(header.data(), header.size()); error != Tessel::FileError::kNone) {
    Fail(kCommand, output + ": writing failed " + DescribeCode(media::ResultOf(error)));
    return finish(kExitFile);
  }

  ProgressLine progress("samples", frames, quiet);
  // One guarded buffer of kPiece samples a channel, as the host hands them.
  std::vector<std::unique_ptr<refhost::Guarded<float>>> buffers;
  std::vector<float*> pointers(channels);
  for (std::uint32_t c = 0; c < channels; ++c) {
    buffers.push_back(std::make_unique<refhost::Guarded<float>>("channel " + std::to_string(c) + "'s audio buffer",
                                                                static_cast<std::size_t>(kPiece)));
    pointers[c] = buffers.back()->Get();
  }
  std::vector<float> interleaved(static_cast<std::size_t>(kPiece) * channels);
  host::AudioRequestRecord request{};
  request.buffers = pointers.data();
  request.object = object;
  if (!ranged) session.Call(sel::SelResetAudio, nullptr, &request);

  std::int64_t done = 0;
  bool first = true;
  while (done < frames) {
    const auto size = static_cast<std::uint32_t>(std::min<std::int64_t>(kPiece, frames - done));
    request.size = size;
    std::int32_t result = 0;
    if (ranged) {
      // A range from the given frame: the first request names it, the
      // others continue where the last one stopped.
      request.position = first ? start : -1;
      result = session.Call(sel::SelGetAudio, nullptr, &request);
    } else {
      result = session.Call(sel::SelGetNextAudio, nullptr, &request);
    }
    first = false;
    if (result != 0) {
      Fail(kCommand, "reading the sound failed at frame " + std::to_string(start + done) + " " +
                         DescribeCode(result));
      return finish(kExitFailed);
    }
    // A channel at a time, so the inner loop is a plain strided copy with
    // no lookup of the host's channel order per sample.
    for (std::uint32_t c = 0; c < channels; ++c) {
      const float* from = buffers[HostChannelFor(fiveOne, c)]->Get();
      float* to = interleaved.data() + c;
      for (std::uint32_t i = 0; i < size; ++i) to[static_cast<std::size_t>(i) * channels] = from[i];
    }
    // WAV is little-endian, as is every machine this runs on.
    if (const Tessel::FileError error =
            file.Write(interleaved.data(), static_cast<std::size_t>(size) * channels * sizeof(float));
        error != Tessel::FileError::kNone) {
      Fail(kCommand, output + ": writing failed at frame " + std::to_string(start + done) + " " +
                         DescribeCode(media::ResultOf(error)));
      return finish(kExitFile);
    }
    done += size;
    progress.Update(done);
  }
  progress.Clear();
  if (const Tessel::FileError error = file.Finish(); error != Tessel::FileError::kNone) {
    Fail(kCommand, output + ": finishing the file failed " + DescribeCode(media::ResultOf(error)));
    return finish(kExitFile);
  }
  std::cout << output << ": " << frames << " frames, " << channels << " channel" << (channels == 1 ? "" : "s")
            << ", " << rate << " Hz\n";
  return finish(0);
}

const CommandRegistrar kRegistrar(
    {.name = "audio",
     .arguments = "FILE",
     .missing = "needs a file",
     .summary = "write the file's sound, as the host receives it, to a 32-bit float WAV file",
     .options = {{"-o", "OUT.wav", "the WAV file to write (a new file, named only when whole)", "", true},
                 {"--from", "POS", "where to start: a frame, seconds (1.5s) or a timecode; on a file without a "
                                   "picture, seconds or a sample count (the start by default)"},
                 {"--to", "POS", "the first position not written, in the same forms (the end by default)", "end"},
                 {"--duration", "LEN", "how much to write from --from: frames, seconds or a timecode's length",
                  "end"},
                 {"--start", "N", "the first sample frame to write, as the host asks for it"},
                 {"--frames", "N", "how many sample frames to write from --start"},
                 {"--sequence", "N", "the sound sequence to write, from 0, for a host that takes several (implies "
                                     "--multiple-sequences on)"},
                 {"-q", "", "no progress line"}},
     .hostOptions = true,
     .details = "A frame or timecode position starts at the sample nearest the frame's start; seconds at the sample "
                "they fall in. A range past the end of the sound is refused. Mono and stereo are written as such, a "
                "5.1 mix (which reaches the host as L R Ls Rs C LFE) in WAV's order with its speaker mask, and any "
                "other sound of more than two channels in the order the host got it, with no speaker mask.",
     .examples = {{"audio clip.mov -o sound.wav", "all of the sound"},
                  {"audio clip.mov --from 01:00:01:00 --duration 2s -o sound.wav", "two seconds from the frame "
                                                                                   "labelled 01:00:01:00"}},
     .run = &Audio});

}  // namespace
}  // namespace reelwick::tool
