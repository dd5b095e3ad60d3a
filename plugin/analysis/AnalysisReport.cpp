/*
 * Answers the host's request for a text description of the open movie. SelGetAnalysis takes the
 * global lock, checks the request, makes an empty host handle and has BuildAnalysisReport append
 * to it: the track counts first, then a section for each of video, audio and timecode that is
 * present. CopyReportText then fits the text into the record's fixed buffer, and the handle is
 * disposed of.
 */
#include "plugin/analysis/AnalysisReport.h"

#include <cstring>
#include <string>

#include "plugin/analysis/DescribeTracks.h"
#include "plugin/analysis/FormatReportMessage.h"
#include "plugin/analysis/FrameDurations.h"
#include "plugin/analysis/HandleLock.h"
#include "plugin/analysis/ReportMessages.h"
#include "plugin/analysis/ReportText.h"
#include "plugin/analysis/TimecodeText.h"
#include "plugin/entry/Reelwick.h"
#include "plugin/hostsdk/AnalysisRecord.h"
#include "plugin/quicktime/Environment.h"
#include "plugin/quicktime/Handles.h"
#include "plugin/quicktime/Media.h"
#include "plugin/quicktime/Movies.h"
#include "plugin/quicktime/Tracks.h"
#include "plugin/video/TimecodeReading.h"

namespace reelwick {
namespace {

// The reel names of the timecode blocks are short: up to the first CR, at
// most this many bytes.
constexpr std::size_t kReportReelNameLength = 31;

struct TrackCounts {
  std::int32_t video = 0;
  std::int32_t audio = 0;
  std::int32_t timecode = 0;
};

// The type stays 0 when the track has no media, so such a track is neither counted nor visited
// under a kind.
qt::OSType MediaTypeOf(qt::Track track) {
  qt::OSType type = 0;
  if (qt::Media media = qt::GetTrackMedia(track)) qt::GetMediaHandlerDescription(media, &type, nullptr, nullptr);
  return type;
}

TrackCounts CountTracks(qt::Movie movie) {
  TrackCounts counts;
  const std::int32_t total = qt::GetMovieTrackCount(movie);
  for (std::int32_t i = 1; i <= total; ++i) {
    const qt::OSType type = MediaTypeOf(qt::GetMovieIndTrack(movie, i));
    if (type == qt::VideoMediaType) ++counts.video;
    if (type == qt::SoundMediaType) ++counts.audio;
    if (type == qt::TimeCodeMediaType) ++counts.timecode;
  }
  return counts;
}

// Every sample description of a track's media, each handed to `describe`
// (index from 1) and followed by a blank line.
template <typename Describe>
void AppendDescriptions(qt::Media media, host::HostHandle report, const host::MemoryServices* memory,
                        Describe describe) {
  const std::int32_t count = qt::GetMediaSampleDescriptionCount(media);
  for (std::int32_t j = 1; j <= count; ++j) {
    qt::HandleHolder description(qt::NewHandle(0));
    // Without memory for a description the list just ends; the report keeps what it has so far.
    if (description.handle == nullptr) return;
    qt::GetMediaSampleDescription(media, j, description.handle);
    // A description that cannot be read loses its text but not its blank line, and the next one
    // still carries its own index.
    if (qt::GetMoviesError() == qt::noErr) AppendTextBlock(report, describe(description.handle, j), memory);
    AppendLineBreak(report, memory);
  }
}

// Each track of the media type, in track order, with its ordinal among them.
template <typename Visit>
void ForEachTrackOfType(qt::Movie movie, qt::OSType type, Visit visit) {
  const std::int32_t total = qt::GetMovieTrackCount(movie);
  std::int32_t ordinal = 0;
  for (std::int32_t i = 1; i <= total; ++i) {
    qt::Track track = qt::GetMovieIndTrack(movie, i);
    // The ordinal rises only on a match: in a movie of sound, video, sound, the sound tracks are
    // numbered 1 and 2, not 1 and 3.
    if (MediaTypeOf(track) == type) visit(qt::GetTrackMedia(track), ++ordinal);
  }
}

void AppendVideo(qt::Movie movie, host::HostHandle report, const host::MemoryServices* memory,
                 const RateRecord& rate, std::uint32_t flags) {
  AppendLocalizedLine(report, report::kVideoHeading, memory);
  std::int32_t samples = 0;
  // This has to run before the tracks are visited: it also fills in samples, and every video
  // track's description below is given that same figure.
  AppendTextBlock(report, SummarizeFrameDurations(movie, memory, rate, &samples), memory);
  AppendLineBreak(report, memory);
  ForEachTrackOfType(movie, qt::VideoMediaType, [&](qt::Media media, std::int32_t ordinal) {
    AppendTextBlock(report,
                    DescribeVideoTrack(media, movie, ordinal, qt::GetMediaSampleDescriptionCount(media), samples,
                                       flags, memory, rate),
                    memory);
    AppendDescriptions(media, report, memory, [&](qt::Handle description, std::int32_t j) {
      return DescribeVideoData(description, j, memory, rate);
    });
  });
}

void AppendAudio(qt::Movie movie, host::HostHandle report, const host::MemoryServices* memory,
                 const RateRecord& rate) {
  AppendLocalizedLine(report, report::kAudioHeading, memory);
  ForEachTrackOfType(movie, qt::SoundMediaType, [&](qt::Media media, std::int32_t ordinal) {
    AppendTextBlock(report,
                    FormatReportMessage(memory, report::kAudioHeader, rate, 0,
                                        {ordinal, qt::GetMediaSampleDescriptionCount(media)}),
                    memory);
    AppendDescriptions(media, report, memory, [&](qt::Handle description, std::int32_t j) {
      return DescribeAudioData(media, description, j, memory, rate);
    });
  });
}

std::string ReportReelName(const std::string& reel) {
  std::string name = reel.substr(0, reel.find('\r'));
  if (name.size() > kReportReelNameLength) {
    // name[cut] is the first byte to be dropped. With 30 ASCII bytes followed by a two-byte
    // character, name[31] is a continuation byte, so cut moves to 30, where the lead byte stops
    // it, and the whole character goes.
    std::size_t cut = kReportReelNameLength;
    // Never half a character: back off over continuation bytes and the lead.
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name.resize(cut);
  }
  return name;
}

void AppendTimecode(qt::Movie movie, host::HostHandle report, const host::MemoryServices* memory,
                    const RateRecord& rate) {
  AppendLocalizedLine(report, report::kTimecodeHeading, memory);
  const std::int32_t total = qt::GetMovieTrackCount(movie);
  std::int32_t described = 0;
  for (std::int32_t k = 1; k <= total; ++k) {
    // Here k counts timecode tracks only, so the total of all tracks is just an upper bound and
    // the first null ends the loop.
    qt::Track track = qt::GetMovieIndTrackType(movie, k, qt::TimeCodeMediaType, qt::movieTrackMediaType);
    if (track == nullptr) break;
    TrackTimecode start;
    // A track whose start cannot be read, or whose definition has a zero frame duration, is passed
    // over without a heading; so is one whose start cannot be put into text.
    if (!ReadTrackTimecode(track, true, start) || start.definition.frameDuration == 0) continue;
    char text[32];
    if (!FormatTrackStart(start, text, sizeof text)) continue;
    const std::string reel = ReportReelName(start.reelName);
    // The heading numbers the tracks described, while the item line carries k. If the first of two
    // timecode tracks is skipped, the second has heading number 1 and item number 2.
    AppendTextBlock(report, FormatReportMessage(memory, report::kTimecodeHeader, rate, 0, {++described, 1}),
                    memory);
    AppendTextBlock(report,
                    FormatReportMessage(memory, report::kTimecodeItem, rate, 0,
                                        {k, TemplateText(text), TemplateText(reel.c_str())}),
                    memory);
    AppendLineBreak(report, memory);
  }
}

}  // namespace

void BuildAnalysisReport(qt::Movie movie, host::HostHandle report, const host::MemoryServices* memory,
                         const RateRecord& rate, std::uint32_t flags) {
  const TrackCounts counts = CountTracks(movie);
  AppendTextBlock(report,
                  FormatReportMessage(memory, report::kMovie, rate, 0, {counts.video, counts.audio, counts.timecode}),
                  memory);
  AppendLineBreak(report, memory);
  if (counts.video > 0) AppendVideo(movie, report, memory, rate, flags);
  if (counts.audio > 0) {
    if (counts.video > 0) AppendLineBreak(report, memory);
    AppendAudio(movie, report, memory, rate);
  }
  if (counts.timecode > 0) {
    // The extra line separates timecode from video only when no audio section stands between them;
    // after audio none is added here.
    if (counts.video > 0 && counts.audio == 0) AppendLineBreak(report, memory);
    AppendTimecode(movie, report, memory, rate);
  }
}

// Copies the whole text if it fits with its terminating zero, otherwise as many whole lines as
// fit, and returns the bytes copied without the zero. A text exactly as long as the capacity is
// therefore cut too. For "abc", CR, "defghijk" and a capacity of 10, the search starts at index 9,
// finds the CR at 3 and copies "abc".
std::size_t CopyReportText(const char* report, std::size_t length, char* buffer, std::size_t capacity) {
  if (buffer == nullptr || capacity == 0) return 0;
  std::size_t n = length;
  if (n >= capacity) {
    n = capacity - 1;
    std::size_t line = n;
    while (line > 0 && report[line] != '\r') --line;
    // A CR at index 0 does not count, as cutting there would leave nothing. With no usable line
    // end the cut falls inside the line, moved back so that no UTF-8 character is split.
    if (line > 0) {
      n = line;
    } else {
      while (n > 0 && (static_cast<unsigned char>(report[n]) & 0xC0) == 0x80) --n;
    }
  }
  if (n > 0) std::memcpy(buffer, report, n);
  buffer[n] = '\0';
  return n;
}

std::int32_t SelGetAnalysis(Reelwick* object, host::HostContext* context, void* /*param1*/, void* param2) {
  Tessel::CriticalSectionLock lock(GlobalCriticalSection());
  auto* record = static_cast<host::AnalysisRecord*>(param2);
  if (object == nullptr || record == nullptr || record->text == nullptr) return 0;
  // From here on every early return leaves the host an empty string, not whatever the buffer held
  // before.
  record->text[0] = '\0';
  // A closed movie has nothing to describe; an empty text says so rather
  // than a report of no tracks.
  if (object->movie == nullptr) return 0;
  // The context passed with the call comes first; the one stored in the object serves when the
  // call brings none.
  const host::MemoryServices* memory = host::Memory(context != nullptr ? context : object->context);
  if (memory == nullptr || memory->newHandle == nullptr || memory->disposeHandle == nullptr) return 0;
  const RateRecord rate{object->duration, object->rateScale, object->frameDuration};
  host::HostHandle report = memory->newHandle(0);
  if (report == nullptr) return 0;
  BuildAnalysisReport(object->movie, report, memory, rate, record->timeFormat);
  {
    // The enclosing block ends the HandleLock before disposeHandle runs, so the pointer from
    // Data() is no longer in use when the handle goes.
    const std::int32_t length = ReportTextLength(report, memory);
    HandleLock text(memory, report);
    if (text.Data() != nullptr) {
      CopyReportText(text.Data(), static_cast<std::size_t>(length), record->text, host::kAnalysisTextCapacity);
    }
  }
  // Reached even when the lock gave no data, so the handle is released on that path too and the
  // host sees the empty text.
  memory->disposeHandle(report);
  return 0;
}

}  // namespace reelwick
