#include "plugin/hostsdk/ReturnCodes.h"
#include "plugin/video/TimecodeReading.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string_view>

#include "plugin/analysis/BoundedText.h"
#include "plugin/analysis/TimecodeText.h"
#include "plugin/entry/Reelwick.h"
#include "plugin/hostsdk/TimecodeRecord.h"
#include "plugin/quicktime/Environment.h"
#include "plugin/quicktime/Handles.h"
#include "plugin/quicktime/Media.h"
#include "plugin/quicktime/Movies.h"
#include "plugin/quicktime/TimeCode.h"
#include "plugin/quicktime/Tracks.h"
#include "plugin/quicktime/UserData.h"

namespace reelwick {

namespace {

constexpr qt::OSType kStartTextItem = 0xA954494D;      // '©TIM'
constexpr qt::OSType kStartScaleItem = 0xA9545343;     // '©TSC'
constexpr qt::OSType kStartDurationItem = 0xA954535A;  // '©TSZ'
constexpr qt::OSType kReelItem = 0xA952454C;           // '©REL'
constexpr qt::OSType kCommentItem = 0xA9434F4D;        // '©COM'
constexpr qt::OSType kSourceNameItem = qt::FourCC("name");

std::string HandleText(qt::Handle handle) {
  if (handle == nullptr || *handle == nullptr) return {};
  return std::string(*handle, static_cast<std::size_t>(qt::GetHandleSize(handle)));
}

// A text into a fixed field of the host's record: at most the field's size
// less one byte, never ending in half a character, then a terminator (the
// host zeroed the record, so the terminator only matters to a host that
// reuses one).
template <std::size_t N>
void PutField(char (&field)[N], std::string_view text) {
  BoundedText out(field, N);
  out.Append(text);
  out.DropIncompleteCharacter();
}

template <std::size_t N>
bool FieldEmpty(const char (&field)[N]) {
  return field[0] == '\0';
}

// The text item of `type` (index 1, region 0) into `scratch`; false when
// the list has none.
bool ReadText(qt::UserData list, qt::OSType type, qt::Handle scratch, std::string& out) {
  if (qt::GetUserDataText(list, scratch, type, 1, 0) != qt::noErr) return false;
  out = HandleText(scratch);
  return true;
}

// The hours of a timecode record whose 8-bit hours field may have lost the
// hundreds: a start of 1864 hours arrives as 72. The frame number says how
// many whole 256-hour turns were lost; rounding to the nearest turn keeps the
// field's own count (drop-frame labels) where nothing was lost. Hours that
// wrap at 24 lose nothing.
std::int64_t RecordHours(std::uint8_t field, std::int64_t frameNumber, const qt::TimeCodeDef& definition) {
  if ((definition.flags & qt::tc24HourMax) != 0) return field;
  const std::int64_t approximate = frameNumber / (std::int64_t{definition.numFrames} * 3600);
  const std::int64_t turns = (approximate - field + 128) / 256;
  return field + 256 * std::max<std::int64_t>(0, turns);
}

}  // namespace

bool FormatTrackStart(const TrackTimecode& start, char* text, std::size_t capacity) {
  const std::int64_t fps = start.definition.numFrames;
  if (text == nullptr || capacity == 0 || fps == 0) return false;
  std::int64_t count = start.value.frameCount;
  const bool negative = count < 0;
  if (negative) count = -count;
  // Drop-frame numbering exists for multiples of 30 frames per second only
  // (29.97, 59.94): two labels a minute per 30 frames, but not in each tenth
  // minute.
  const bool drop = (start.definition.flags & qt::tcDropFrame) != 0 && fps % 30 == 0;
  if (drop) {
    const std::int64_t dropped = fps / 30 * 2;
    const std::int64_t perMinute = fps * 60 - dropped;
    const std::int64_t perTenMinutes = fps * 600 - dropped * 9;
    const std::int64_t rest = count % perTenMinutes;
    count += dropped * 9 * (count / perTenMinutes);
    if (rest >= dropped) count += dropped * ((rest - dropped) / perMinute);
  }
  std::int64_t hours = count / (fps * 3600);
  if ((start.definition.flags & qt::tc24HourMax) != 0) hours %= 24;
  const char separator = drop ? ';' : ':';
  // The frames take as many digits as the largest label needs.
  const int frameDigits = fps > 100 ? 3 : 2;
  char formatted[32];
  std::snprintf(formatted, sizeof formatted, "%s%02" PRId64 "%c%02" PRId64 "%c%02" PRId64 "%c%0*" PRId64,
                negative ? "-" : "", hours, separator, count / (fps * 60) % 60, separator, count / fps % 60, separator,
                frameDigits, count % fps);
  const std::size_t length = std::strlen(formatted);
  if (length >= capacity) return false;
  std::memcpy(text, formatted, length + 1);
  return true;
}

void RateOfDefinition(const qt::TimeCodeDef& definition, TimecodeValue& value) {
  const std::int64_t duration = definition.frameDuration;
  const std::int64_t rate = (std::int64_t{definition.fTimeScale} + duration / 2) / duration;
  value.dropFrame = 0;
  if (rate == 25) {
    value.rateCode = kTimecodeRate25;
  } else if (rate == 24) {
    value.rateCode = kTimecodeRate24;
  } else {
    value.rateCode = kTimecodeRate30;
    value.dropFrame = (definition.flags & qt::tcDropFrame) != 0 ? 1 : 0;
  }
}

bool ReadTrackTimecode(qt::Track track, bool withReelName, TrackTimecode& out) {
  out = TrackTimecode{};
  qt::Media media = track != nullptr ? qt::GetTrackMedia(track) : nullptr;
  if (media == nullptr) return false;
  qt::UserDataHolder source;
  std::int32_t frameNumber = 0;
  qt::TimeCodeRecord time{};
  const qt::TimeValue start = qt::TrackTimeToMediaTime(0, track);
  if (qt::TCGetTimeCodeAtTime(qt::GetMediaHandler(media), start, &frameNumber, &out.definition, &time,
                              withReelName ? &source.list : nullptr) != qt::noErr) {
    return false;
  }
  const std::int64_t fps = out.definition.numFrames;
  std::int64_t count = frameNumber;
  // Up to 25 frames per second the hours, minutes, seconds and frames say
  // the start exactly; above, the frame number does (drop-frame labels do
  // not count whole seconds). A counter timecode has no clock fields, and a
  // negative time carries its sign in the minutes, so both keep the number.
  if (fps <= 25 && (out.definition.flags & qt::tcCounter) == 0 && (time.t.minutes & qt::tctNegFlag) == 0) {
    count = ((RecordHours(time.t.hours, frameNumber, out.definition) * 60 + time.t.minutes) * 60 + time.t.seconds) * fps +
            time.t.frames;
  }
  out.value.frameCount = static_cast<std::int32_t>(count);
  if (out.definition.frameDuration != 0) RateOfDefinition(out.definition, out.value);

  if (withReelName && source.list != nullptr) {
    qt::HandleHolder text(qt::NewHandle(0));
    if (text.handle != nullptr) ReadText(source.list, kSourceNameItem, text.handle, out.reelName);
  }
  return true;
}

std::int32_t ParseDecimal(const std::string& text) {
  std::istringstream in(text);
  std::int32_t value = 0;
  if (!(in >> value)) return 0;
  return value;
}

std::int32_t SelGetTimecode(Reelwick* object, void* /*param1*/, void* param2) {
  Tessel::CriticalSectionLock lock(GlobalCriticalSection());
  auto* record = static_cast<host::TimecodeRecord*>(param2);
  if (object == nullptr || object->movie == nullptr || record == nullptr) return 0;
  qt::Movie movie = object->movie;
  std::int32_t result = 0;

  qt::Track track = qt::GetMovieIndTrackType(movie, 1, qt::TimeCodeMediaType, qt::movieTrackMediaType);
  if (track == nullptr) {
    result = rc::timecode::kNoTimecode;
  } else {
    TrackTimecode start;
    if (ReadTrackTimecode(track, true, start)) {
      if (start.definition.frameDuration == 0 || start.value.frameCount < 0) return rc::timecode::kNoTimecode;
      char text[sizeof record->trackStartText];
      if (FormatTrackStart(start, text, sizeof text)) PutField(record->trackStartText, text);
      record->trackTimeScale = start.definition.fTimeScale;
      record->trackFrameDuration = start.definition.frameDuration;
      if (!start.reelName.empty()) PutField(record->trackReelName, start.reelName);
    }
  }

  if (qt::UserData items = qt::GetMovieUserData(movie); items != nullptr) {
    qt::HandleHolder scratch(qt::NewHandle(0));
    std::string text;
    if (scratch.handle != nullptr) {
      if (ReadText(items, kCommentItem, scratch.handle, text)) PutField(record->comment, text);
      if (ReadText(items, kReelItem, scratch.handle, text)) PutField(record->reelName, text);
      if (ReadText(items, kStartTextItem, scratch.handle, text)) PutField(record->startText, text);
      if (ReadText(items, kStartScaleItem, scratch.handle, text)) record->startTimeScale = ParseDecimal(text);
      if (ReadText(items, kStartDurationItem, scratch.handle, text)) record->startFrameDuration = ParseDecimal(text);
    }
  }

  if (FieldEmpty(record->startText) && !FieldEmpty(record->trackStartText)) {
    std::memcpy(record->startText, record->trackStartText, sizeof record->startText);
    record->startTimeScale = record->trackTimeScale;
    record->startFrameDuration = record->trackFrameDuration;
  }
  if (FieldEmpty(record->reelName) && !FieldEmpty(record->trackReelName)) {
    std::memcpy(record->reelName, record->trackReelName, sizeof record->trackReelName);
  }
  return result;
}

}  // namespace reelwick
