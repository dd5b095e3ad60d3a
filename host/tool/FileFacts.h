#pragma once
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "host/HostSession.h"
#include "host/tool/JsonOutput.h"
#include "host/tool/TimeAddress.h"
#include "plugin/hostsdk/Records.h"
#include "plugin/hostsdk/TimecodeRecord.h"

// A file in a person's terms: what the plug-in told the host (the
// description record, the timecode record) beside what the movie engine
// reads from the file itself (the codec's name, the display matrix, the
// colour and field boxes, the decoded picture's format, the sound's coding
// and channel layout). Units are seconds, frames, hertz and degrees; the
// names of the JSON keys are ffprobe's wherever it has one.
namespace reelwick::tool {

struct VideoFacts {
  std::uint32_t codecTag = 0;    // the sample description's format
  std::string codecName;         // libavcodec's name, as ffprobe gives it
  std::string codecLongName;     // the name the codec list shows
  std::int32_t width = 0, height = 0;            // the stored picture
  std::int32_t frameWidth = 0, frameHeight = 0;  // the frames the host receives
  std::uint32_t aspectNum = 1, aspectDen = 1;    // pixel aspect the plug-in reports
  int rotation = 0;              // degrees counter-clockwise, as ffprobe's display matrix
  std::string pixelFormat;       // the decoded picture's, as libavcodec names it
  int bitDepth = 0;              // bits a component of the decoded picture
  bool alpha = false;
  std::string colorSpace, colorRange, colorTransfer, colorPrimaries;  // ffprobe's names; empty: unknown
  double gamma = 0;              // the 'gama' box, 0 without one
  std::string fieldOrder;        // progressive, tt, bb, tb, bt, or empty when unknown
  bool frameRateKnown = false;
};

struct SoundFacts {
  std::uint32_t codecTag = 0;
  std::string codecName;
  std::string codecLongName;
  int bitsPerSample = 0;         // bits a sample as stored, where the coding fixes them; else 0
  std::int32_t channels = 0;     // every channel the host gets, over all sequences
  std::int32_t tracks = 0;       // sound tracks the plug-in merges into them
  std::string channelLayout;     // ffmpeg's name of the channel set, when it has one
  std::vector<std::string> channelLabels;  // in the order the channels come, when named
  std::int64_t sampleRate = 0;
  std::int64_t samples = 0;      // sample frames
};

struct FileFacts {
  std::string formatName;        // mov, mp4, m4a, 3gp, 3g2 or dv
  std::string formatLongName;
  std::uint32_t majorBrand = 0;
  bool hasPicture = false, hasSound = false;
  FrameClock clock;              // the picture's frames and their timecode labels
  double duration = 0;           // seconds
  std::string timecode, reelName;  // the start timecode and reel name
  VideoFacts video;
  SoundFacts sound;
  // Set when the engine could not read the file on its own; the plug-in's
  // answers are still given.
  std::int32_t engineResult = 0;
};

// What a description and a timecode query told the host, for one file.
struct HostAnswers {
  host::FileInfoRecord info{};
  std::int32_t describeResult = 0;
  host::TimecodeRecord timecode{};
  std::int32_t timecodeResult = 0;
  std::int32_t sequences = 1;  // sound sequences the host is offered
};

// The frame clock of a described file: its frame rate and frames from the
// record, its timecode labels from the timecode record (or counted from
// 00:00:00:00 at the nearest whole rate when the file has none).
FrameClock ClockOf(const host::FileInfoRecord& info, const host::TimecodeRecord& timecode,
                   std::int32_t timecodeResult);

// Reads the engine's side of the file at `path` (UTF-8) and puts both
// sides together.
FileFacts GatherFacts(const std::string& path, const HostAnswers& answers);

// Asks the plug-in for the timecode record of a described importer object
// and, when its sound goes one channel to a sequence, counts the sequences.
void AskHost(refhost::HostSession& session, void* object, const std::u16string& path, HostAnswers& answers);

// The facts as JSON keys (merged into `out`) and as the plain listing.
void FactsJson(const FileFacts& facts, Json& out);
void PrintFacts(const FileFacts& facts, std::ostream& out);

// "30000/1001" for a rate given as scale/duration, reduced.
std::string RateFraction(std::int64_t scale, std::int64_t duration);

// One line: "320x240 MPEG-4 Video, 29.97 fps, 00:00:01;00 (30 frames),
// 48000 Hz stereo", for a contact sheet's header.
std::string SummaryLine(const FileFacts& facts);

}  // namespace reelwick::tool
