#include "plugin/video/DVPulldown.h"

#include <cstdint>
#include <cstring>

#include "plugin/dv/CDVFrame.h"
#include "plugin/dv/DVCodec.h"
#include "plugin/entry/Reelwick.h"
#include "plugin/hostsdk/UserDataRecord.h"
#include "plugin/movie/UserDataReader.h"
#include "plugin/movie/UserDataWriter.h"
#include "plugin/quicktime/Handles.h"
#include "plugin/quicktime/Media.h"
#include "plugin/quicktime/Movies.h"
#include "plugin/quicktime/Tracks.h"

namespace reelwick {

using qt::HandleHolder;

void StoreDVPulldown(Reelwick& object) {
  // Found and advanced as 0 or 1, then the phase, in this machine's order:
  // the reader takes them back as they were stored.
  std::uint32_t values[3] = {object.dvPulldownFound ? 1u : 0u, object.dvPulldownAdvanced ? 1u : 0u,
                             static_cast<std::uint32_t>(object.dvPulldownPhase)};
  host::UserDataRecord record{};
  record.object = &object;
  record.itemType = qt::FourCC("vd42");
  record.itemSize = sizeof values;
  record.itemBuffer = values;
  // A failed write leaves the file as it was; the next description parses
  // the first frame again, which is all the item saves.
  SelSetUserData(&object, nullptr, &record);
}

void ReadDVPulldown(Reelwick& object, bool write) {
  if (!IsDVCodec(object.depthKey.codec)) return;

  std::uint32_t values[3] = {0, 0, 0};
  host::UserDataRecord record{};
  record.object = &object;
  record.itemType = qt::FourCC("vd42");
  record.itemSize = sizeof values;
  record.itemBuffer = values;
  // A longer item answers 5, a shorter one its own size: only exactly 12
  // bytes are taken.
  if (SelGetUserData(&object, nullptr, &record) == 0 && record.itemSize == sizeof values) {
    object.dvPulldownFound = values[0] != 0;
    object.dvPulldownAdvanced = values[1] != 0;
    object.dvPulldownPhase = static_cast<std::int32_t>(values[2]);
    return;
  }

  qt::Track track = qt::GetMovieIndTrack(object.movie, object.videoTrackIndex);
  qt::Media media = track ? qt::GetTrackMedia(track) : nullptr;
  if (media == nullptr) return;
  HandleHolder sample;
  sample.handle = qt::NewHandle(0);
  if (sample.handle == nullptr) return;
  std::int32_t size = 0;
  if (qt::GetMediaSample(media, sample.handle, 0, &size, 0, nullptr, nullptr, nullptr, nullptr, 0, nullptr,
                         nullptr) != qt::noErr) {
    return;
  }
  if (size > qt::GetHandleSize(sample.handle)) size = qt::GetHandleSize(sample.handle);
  CDVFrame frame(reinterpret_cast<const std::uint8_t*>(*sample.handle), size);
  bool advanced = false;
  object.dvPulldownFound = frame.FindPulldownPack(&advanced);
  object.dvPulldownAdvanced = advanced;
  object.dvPulldownPhase = static_cast<std::int32_t>(frame.GetPulldownPhase());
  if (write) StoreDVPulldown(object);
}

std::int32_t PulldownCode(bool advanced, std::int32_t phase) {
  static constexpr std::int32_t kStandard[] = {5, 1, 2, 3, 4};
  static constexpr std::int32_t kAdvanced[] = {7, 8, 9, 10, 6};
  if (phase < 0 || phase > 4) return 0;
  return advanced ? kAdvanced[phase] : kStandard[phase];
}

}  // namespace reelwick
