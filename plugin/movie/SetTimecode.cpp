/*
 * Writes start timecode, reel names and a comment into a movie by editing a copy, saving it and
 * making the object adopt the result. SelSetTimecode works in a fixed order: the new timecode
 * track, the reel name on that track, the user-data texts, then the save and the adoption. A
 * failure in either track step returns before anything is saved or adopted. A user-data text that
 * fails does not stop the save and shows only in the answer.
 */
#include "plugin/hostsdk/ReturnCodes.h"
#include "plugin/movie/SetTimecode.h"

#include <cstring>
#include <string>
#include <string_view>

#include "platform/tessel/CriticalSection.h"
#include "plugin/analysis/TimecodeText.h"
#include "plugin/analysis/TimecodeValue.h"
#include "plugin/entry/Reelwick.h"
#include "plugin/hostsdk/TimecodeRecord.h"
#include "plugin/movie/UserDataWriter.h"
#include "plugin/quicktime/Descriptions.h"
#include "plugin/quicktime/Environment.h"
#include "plugin/quicktime/Handles.h"
#include "plugin/quicktime/Media.h"
#include "plugin/quicktime/MovieEditing.h"
#include "plugin/quicktime/Movies.h"
#include "plugin/quicktime/TimeCode.h"
#include "plugin/quicktime/TimeCodeEditing.h"
#include "plugin/quicktime/Tracks.h"
#include "plugin/quicktime/UserData.h"
#include "plugin/video/DVPulldown.h"

namespace reelwick {

namespace {

using qt::FourCC;
constexpr qt::OSType kStartTextItem = 0xA954494D;       // '©TIM'
constexpr qt::OSType kStartScaleItem = 0xA9545343;      // '©TSC'
constexpr qt::OSType kStartDurationItem = 0xA954535A;   // '©TSZ'
constexpr qt::OSType kReelItem = 0xA952454C;            // '©REL'
constexpr qt::OSType kCommentItem = 0xA9434F4D;         // '©COM'

using qt::HandleHolder;

// Owns a user-data list. Toolbox calls fill the pointer through its address, so whoever refills it
// must first dispose of the old list and null the pointer.
struct UserDataHolder {
  qt::UserData list = nullptr;
  UserDataHolder() = default;
  UserDataHolder(const UserDataHolder&) = delete;
  UserDataHolder& operator=(const UserDataHolder&) = delete;
  ~UserDataHolder() { qt::DisposeUserData(list); }
};

// A text field of the record: up to its first NUL or its end, since the
// host's zeroing is the only terminator some fields have.
template <std::size_t N>
std::string_view Field(const char (&text)[N]) {
  return std::string_view(text, strnlen(text, N));
}

// Gives the text a handle without a terminator, as the handle's size carries the length. Empty
// text gives a handle of size 0; null means that the allocation failed. The caller owns the
// handle.
qt::Handle TextHandle(std::string_view text) {
  qt::Handle handle = qt::NewHandle(static_cast<qt::Size>(text.size()));
  if (handle != nullptr && !text.empty()) qt::BlockMove(text.data(), *handle, static_cast<qt::Size>(text.size()));
  return handle;
}

// The three numbers of a timecode definition by rate code.
void DefinitionFor(std::uint8_t rateCode, std::int32_t& scale, std::int32_t& frameDuration, std::uint8_t& fps) {
  // A code other than the three below leaves all the numbers at 0.
  scale = 0;
  frameDuration = 0;
  fps = 0;
  if (rateCode == kTimecodeRate25) {
    scale = 25, frameDuration = 1, fps = 25;
  } else if (rateCode == kTimecodeRate30) {
    // Timecode counts 30 frames to its second while the real rate is 2997 / 100 = 29.97;
    // drop-frame counting exists to make up that gap.
    scale = 2997, frameDuration = 100, fps = 30;
  } else if (rateCode == kTimecodeRate24) {
    scale = 24, frameDuration = 1, fps = 24;
  }
}

// Replaces the copy's timecode track with one that starts at the record's
// track start; false when the new track could not be made whole, in which
// case the copy must not be saved (it would lose the old timecode).
bool WriteTimecodeTrack(qt::Movie copy, const host::TimecodeRecord& record, std::int32_t& videoIndex,
                        std::int32_t& audioIndex) {
  qt::Track old = qt::GetMovieIndTrackType(copy, 1, qt::TimeCodeMediaType, qt::movieTrackMediaType);
  if (old != nullptr) qt::DisposeMovieTrack(old);
  // Counted between removing the old track and adding the new one, so that 1 to count covers the
  // other tracks alone. The loops below rely on the new track coming after them.
  const std::int32_t count = qt::GetMovieTrackCount(copy);

  qt::Track track = qt::NewMovieTrack(copy, 0, 0, 0);
  if (track == nullptr) return false;
  // The media takes the movie's time scale, so the movie's duration can serve unconverted as the
  // length of the sample and of the track.
  qt::Media media = qt::NewTrackMedia(track, qt::TimeCodeMediaType, qt::GetMovieTimeScale(copy), nullptr, 0);
  if (media == nullptr) return false;
  qt::SetTrackEnabled(track, true);
  // A value of 0 under this mask switches the visible timecode display off and leaves the other
  // flags alone.
  qt::TCSetTimeCodeFlags(qt::GetMediaHandler(media), 0, qt::tcdfShowTimeCode);

  // Only 24 and 25 are taken over as they are; a scale such as 2997 falls back to 30.
  const std::int32_t defaultRate =
      record.trackTimeScale == 24 || record.trackTimeScale == 25 ? record.trackTimeScale : 30;
  TimecodeValue start;
  // One byte longer than the field and zeroed, so a start text that fills its whole field still
  // ends in a NUL.
  char text[sizeof record.trackStartText + 1] = {};
  std::memcpy(text, record.trackStartText, sizeof record.trackStartText);
  if (!ParseTimecode(text, defaultRate, &start, sizeof text)) return false;

  HandleHolder description(qt::NewHandleClear(static_cast<qt::Size>(sizeof(qt::TimeCodeDescription))));
  HandleHolder sample(qt::NewHandleClear(4));
  if (description.handle == nullptr || sample.handle == nullptr) return false;
  auto* tcd = reinterpret_cast<qt::TimeCodeDescription*>(*description.handle);
  tcd->descSize = static_cast<std::int32_t>(sizeof(qt::TimeCodeDescription));
  tcd->dataFormat = qt::TimeCodeMediaType;
  tcd->dataRefIndex = 1;
  tcd->timeCodeDef.flags = start.dropFrame != 0 ? qt::tcDropFrame : 0;
  DefinitionFor(start.rateCode, tcd->timeCodeDef.fTimeScale, tcd->timeCodeDef.frameDuration,
                tcd->timeCodeDef.numFrames);
  // The sample is a single 32-bit frame number, high byte first whatever the machine's own order:
  // frame 86400 (0x00015180) is stored as 00 01 51 80.
  const auto frame = static_cast<std::uint32_t>(start.frameCount);
  auto* bytes = reinterpret_cast<std::uint8_t*>(*sample.handle);
  bytes[0] = static_cast<std::uint8_t>(frame >> 24);
  bytes[1] = static_cast<std::uint8_t>(frame >> 16);
  bytes[2] = static_cast<std::uint8_t>(frame >> 8);
  bytes[3] = static_cast<std::uint8_t>(frame);

  const qt::TimeValue duration = qt::GetMovieDuration(copy);
  if (qt::BeginMediaEdits(media) != qt::noErr) return false;
  qt::TimeValue sampleTime = 0;
  // One sample spans the whole movie: the timecode handler counts on from its start frame. The
  // result is tested only after EndMediaEdits, so the edit session is closed on failure too.
  qt::OSErr added = qt::AddMediaSample(media, sample.handle, 0, 4, duration, description.handle, 1, 0, &sampleTime);
  qt::EndMediaEdits(media);
  if (added != qt::noErr) return false;
  if (qt::InsertMediaIntoTrack(track, 0, sampleTime, duration, qt::fixed1) != qt::noErr) return false;
  // The reference ties each remaining track to the new timecode track; without it the timecode
  // would belong to none of them.
  for (std::int32_t i = 1; i <= count; ++i) {
    qt::AddTrackReference(qt::GetMovieIndTrack(copy, i), track, qt::TimeCodeMediaType, nullptr);
  }

  // The tracks that were there before, chosen again by their media type.
  videoIndex = 0;
  audioIndex = 0;
  // Removing the old timecode track can shift the rest: if it was track 1 of 3, the video at 2 is
  // now at 1. The first match of each kind wins.
  for (std::int32_t i = 1; i <= count; ++i) {
    qt::Track each = qt::GetMovieIndTrack(copy, i);
    qt::OSType type = 0;
    qt::GetMediaHandlerDescription(qt::GetTrackMedia(each), &type, nullptr, nullptr);
    if (type == qt::VideoMediaType) {
      if (videoIndex == 0) videoIndex = i;
    } else if (type == qt::MPEGMediaType) {
      // An MPEG track can carry picture and sound together, so one index may serve as both; a
      // volume of 0 is taken to mean no sound.
      if (videoIndex == 0) videoIndex = i;
      if (qt::GetTrackVolume(each) != 0 && audioIndex == 0) audioIndex = i;
    } else if (type == qt::SoundMediaType) {
      if (audioIndex == 0) audioIndex = i;
    }
  }
  return true;
}

// The reel name as the timecode track's source reference.
bool WriteTrackReel(qt::Movie copy, std::string_view reel) {
  qt::Track track = qt::GetMovieIndTrackType(copy, 1, qt::TimeCodeMediaType, qt::movieTrackMediaType);
  qt::Media media = track ? qt::GetTrackMedia(track) : nullptr;
  if (media == nullptr) return true;  // no timecode track: nothing to name
  qt::MediaHandler handler = qt::GetMediaHandler(media);
  // Starts empty; the toolbox grows the handle to the size of the description.
  HandleHolder description(qt::NewHandle(0));
  if (description.handle == nullptr) return false;
  qt::GetMediaSampleDescription(media, 1, description.handle);
  // GetMediaSampleDescription returns nothing, so its error must be fetched here, before another
  // toolbox call replaces it.
  if (qt::GetMoviesError() != qt::noErr) return false;
  UserDataHolder source;
  if (qt::TCGetSourceRef(handler, description.handle, &source.list) != qt::noErr || source.list == nullptr) {
    // Without a usable source reference the name goes into a new list. The pointer is nulled
    // before the refill, or the holder could dispose of the same list again when NewUserData
    // fails.
    qt::DisposeUserData(source.list);
    source.list = nullptr;
    if (qt::NewUserData(&source.list) != qt::noErr) return false;
  }
  HandleHolder text(TextHandle(reel));
  if (text.handle == nullptr) return false;
  if (qt::AddUserDataText(source.list, text.handle, FourCC("name"), 1, 0) != qt::noErr) return false;
  if (qt::TCSetSourceRef(handler, description.handle, source.list) != qt::noErr) return false;
  // TCSetSourceRef changes only the description held here; the media gets the name when the
  // description is written back.
  return qt::SetMediaSampleDescription(media, 1, description.handle) == qt::noErr;
}

// One text item of the movie's user data; false when it could not be added.
bool WriteText(qt::UserData userData, qt::OSType type, std::string_view text) {
  HandleHolder handle(TextHandle(text));
  if (handle.handle == nullptr) return false;
  return qt::AddUserDataText(userData, handle.handle, type, 1, 0) == qt::noErr;
}

}  // namespace

std::int32_t SelSetTimecode(Reelwick* object, void* /*param1*/, void* param2) {
  Tessel::CriticalSectionLock lock(GlobalCriticalSection());
  const auto* record = static_cast<const host::TimecodeRecord*>(param2);
  if (object == nullptr || record == nullptr) return rc::timecode::kWriteFailed;
  const std::string_view startText = Field(record->startText);
  const std::string_view trackStart = Field(record->trackStartText);
  const std::string_view reel = Field(record->reelName);
  const std::string_view trackReel = Field(record->trackReelName);
  const std::string_view comment = Field(record->comment);
  // With no text to write the answer is success, and no copy is opened.
  if (startText.empty() && trackStart.empty() && reel.empty() && trackReel.empty() && comment.empty()) return 0;

  SavedMovieCopy copy;
  if (!copy.Open(object->path)) return rc::timecode::kWriteFailed;
  bool wroteTrack = false;
  std::int32_t videoIndex = 0, audioIndex = 0;
  // The track must be replaced before its reel is named: a name written earlier would vanish with
  // the old track.
  if (!trackStart.empty()) {
    if (!WriteTimecodeTrack(copy.Movie(), *record, videoIndex, audioIndex)) return rc::timecode::kWriteFailed;
    wroteTrack = true;
  }
  if (!trackReel.empty() && !WriteTrackReel(copy.Movie(), trackReel)) return rc::timecode::kWriteFailed;
  bool textsWritten = true;
  if (qt::UserData userData = qt::GetMovieUserData(copy.Movie()); userData != nullptr) {
    if (!startText.empty()) {
      // Gathered with &= rather than returning early, so one failed text does not keep the others
      // from being written.
      textsWritten &= WriteText(userData, kStartTextItem, startText);
      // Scale and frame duration are stored as decimal text, 2997 and 100 as "2997" and "100",
      // beside the start text they belong to.
      textsWritten &= WriteText(userData, kStartScaleItem, std::to_string(record->startTimeScale));
      textsWritten &= WriteText(userData, kStartDurationItem, std::to_string(record->startFrameDuration));
    }
    if (!reel.empty()) textsWritten &= WriteText(userData, kReelItem, reel);
    if (!comment.empty()) textsWritten &= WriteText(userData, kCommentItem, comment);
  }
  if (!copy.Save()) return rc::timecode::kWriteFailed;
  AdoptSavedMovie(*object, copy.Release());
  // The indices name tracks of the saved movie; the old movie keeps its own
  // until it is replaced.
  if (wroteTrack) {
    object->videoTrackIndex = videoIndex;
    object->audioTrackIndex = audioIndex;
  }
  ReadDVPulldown(*object, true);
  // By now the movie is saved and adopted, so a failure answered here means that a text is
  // lacking, not that the file is unchanged.
  return textsWritten ? 0 : rc::timecode::kWriteFailed;
}

}  // namespace reelwick
