/*
 * Host entry points for sound: they check their pointers, keep the sequential read position and
 * leave the reading to ReadAudioRange.
 */
#include "platform/tessel/CriticalSection.h"
#include "plugin/audio/AudioImport.h"
#include "plugin/entry/Reelwick.h"
#include "plugin/hostsdk/ReturnCodes.h"
#include "plugin/quicktime/Environment.h"

namespace reelwick {

std::int32_t SelGetAudio(Reelwick* object, host::AudioRequestRecord* record) {
  if (object == nullptr || record == nullptr) return rc::audio::kNoMovie;
  return ReadAudioRange(*object, *record);
}

std::int32_t SelResetAudio(Reelwick* object, host::AudioRequestRecord* /*record*/) {
  // The host rewinds between reads; no movie work, so no lock.
  if (object != nullptr) object->sequentialAudioPosition = 0;
  return 0;
}

std::int32_t SelGetNextAudio(Reelwick* object, host::AudioRequestRecord* record) {
  if (object == nullptr || record == nullptr) return rc::audio::kNoMovie;
  // Held across both position updates. ReadAudioRange takes the same lock again on this thread, so
  // it has to be re-entrant.
  Tessel::CriticalSectionLock lock(GlobalCriticalSection());
  // Replaces whatever position the host put in the record.
  record->position = object->sequentialAudioPosition;
  const std::int32_t result = ReadAudioRange(*object, *record);
  object->sequentialAudioPosition = object->nextAudioPosition;
  return result;
}

}  // namespace reelwick
