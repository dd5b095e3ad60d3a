/*
 * Fills the host's DV information record from the first frame of a movie's video track.
 * SelGetDVInfo works down from movie to track to media, checks the codec in the sample
 * description, fetches the sample and passes its bytes to ReadDVInfo. That function parses them
 * with CDVFrame and copies a finished record out.
 */
#include "plugin/dv/DVInfo.h"

#include <cstring>

#include "plugin/dv/CDVFrame.h"
#include "plugin/dv/DVCodec.h"
#include "plugin/dv/ScopedHandle.h"
#include "plugin/entry/Reelwick.h"
#include "plugin/hostsdk/DVInfoRecord.h"
#include "plugin/hostsdk/ReturnCodes.h"
#include "plugin/quicktime/Handles.h"
#include "plugin/quicktime/Media.h"
#include "plugin/quicktime/Movies.h"
#include "plugin/quicktime/Tracks.h"

namespace reelwick {

std::int32_t ReadDVInfo(const std::uint8_t* frame, std::int32_t frameSize, void* record) {
  if (record == nullptr) return rc::dvinfo::kUnparsableFrame;
  CDVFrame dv(frame, frameSize);
  std::int32_t hours = 0, minutes = 0, seconds = 0;
  // Time and date are both required, and a failure of either returns before the record is touched.
  if ((dv.GetRecordingTime(&hours, &minutes, &seconds) & 0xFFFF) == 0xFFFF) return rc::dvinfo::kUnparsableFrame;
  std::int32_t day = 0, month = 0, year = 0;
  if ((dv.GetRecordingDate(&day, &month, &year) & 0xFFFF) == 0xFFFF) return rc::dvinfo::kUnparsableFrame;

  // Built locally so that the host's block is written by a single copy, after both queries have
  // succeeded.
  host::DVInfoRecord info{};
  info.day = day;
  info.month = month;
  info.year = year;
  info.hour = hours;
  info.minute = minutes;
  info.second = static_cast<double>(seconds);
  // The host's block carries no alignment promise.
  std::memcpy(record, &info, sizeof info);
  return rc::kSuccess;
}

std::int32_t SelGetDVInfo(Reelwick* importer, void* record) {
  // Track indexes start at 1, so 0 stands for no video track.
  if (importer == nullptr || importer->movie == nullptr || importer->videoTrackIndex == 0) {
    return rc::dvinfo::kNoDVVideo;
  }
  const qt::Track track = qt::GetMovieIndTrack(importer->movie, importer->videoTrackIndex);
  if (track == nullptr) return rc::dvinfo::kNoDVVideo;
  const qt::Media media = qt::GetTrackMedia(track);
  if (media == nullptr) return rc::dvinfo::kNoDVVideo;

  {
    // The inner scope releases the description before the sample is loaded.
    dv::ScopedHandle description(qt::NewHandle(0));
    if (!description) return rc::dvinfo::kNoDVVideo;
    qt::GetMediaSampleDescription(media, 1, description.get());
    // The data format follows the description's size.
    if (qt::GetHandleSize(description.get()) < 8) return rc::dvinfo::kNoDVVideo;
    qt::OSType format = 0;
    // Copied rather than read through a cast pointer, so the handle's bytes need no particular
    // alignment.
    std::memcpy(&format, description.bytes() + 4, sizeof format);
    if (!IsDVCodec(format)) return rc::dvinfo::kNoDVVideo;
  }

  dv::ScopedHandle sample(qt::NewHandle(0));
  if (!sample) return rc::dvinfo::kNoDVVideo;
  std::int32_t size = 0;
  // Media time 0 selects the first sample. The reported size is checked against the handle because
  // CDVFrame trusts it as the limit for its reads.
  if (qt::GetMediaSample(media, sample.get(), 0, &size, 0, nullptr, nullptr, nullptr, nullptr, 0, nullptr,
                         nullptr) != qt::noErr ||
      size < 0 || size > qt::GetHandleSize(sample.get())) {
    return rc::dvinfo::kNoDVVideo;
  }
  // The parser reads the bytes in place, so the handle has to stay alive until this call returns.
  return ReadDVInfo(sample.bytes(), size, record);
}

}  // namespace reelwick
