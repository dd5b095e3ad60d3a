/*
 * Answers questions about one media: its properties, its sample descriptions and data references,
 * and where its samples lie or what bytes they hold. Sample reads clear their outputs, find the
 * sample at a given time, widen it to a run of adjacent samples where asked, and then either
 * report its position or read it into a handle. The public calls that take a media record their
 * outcome as the movies error through Answer or Check, while the sample table accessors near the
 * end work on a detached copy and leave that error alone. Sample, description and reference
 * numbers start at 1, so vector lookups subtract one.
 */
#include "plugin/quicktime/Media.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <span>
#include <vector>

#include "media/movie/Descriptions.h"
#include "media/movie/Movie.h"
#include "plugin/quicktime/TimeValues.h"

namespace reelwick::qt {

namespace {

// Stores the result as the movies error and passes it through, so a call can record and return its
// outcome in one statement.
OSErr Answer(OSErr result) {
  media::SetMoviesError(result);
  return result;
}

// Sets the movies error either way: a valid media clears an older error to noErr, so a getter's 0
// can be told from a failure by looking at the error afterwards.
bool Check(Media media) {
  media::SetMoviesError(media ? noErr : invalidMedia);
  return media != nullptr;
}

// Returns its result without recording it; the callers pass it to Answer. Callers also check `out`
// for null first, because SetHandleBytes answers false for a null handle and that would come out
// here as memFullErr.
OSErr CopyDescription(const media::Media& media, std::uint32_t index, Handle out) {
  // Index 0 has to be refused before the subtraction below, which would wrap around in unsigned
  // arithmetic.
  if (index < 1 || index > media.descriptions.size()) return invalidSampleDescIndex;
  auto native = media::ToNativeDescription(media.handlerType, media.descriptions[index - 1]);
  return SetHandleBytes(out, native.data(), native.size()) ? noErr : memFullErr;
}

// The sample at `time` and what the callers asked about it.
// How many samples from `first` on one read hands over: consecutive samples
// of the same chunk, size, duration and description, so they lie back to
// back. maxNumberOfSamples 0 asks for what suits the media: the rest of the
// chunk for sound, one sample for anything else.
std::uint32_t RunLength(Media media, const media::SampleEntry& first, std::int32_t maxNumberOfSamples) {
  // Bounds the loop for sound when no maximum is given; a positive maximum from the caller is used
  // as it is. A negative maximum counts as 0.
  constexpr std::uint32_t kMostSamples = 1 << 20;
  std::uint32_t limit = maxNumberOfSamples > 0 ? static_cast<std::uint32_t>(maxNumberOfSamples)
                        : media->handlerType == FourCC("soun") ? kMostSamples
                                                               : 1;
  std::uint32_t count = 1;
  media::SampleEntry next;
  // Each candidate is compared with the first sample, as one size, duration, description and sync
  // flag is reported for the whole run. The offset test proves there is no gap: with a first
  // sample of 4 bytes at offset 1000 and count 3, the next one must start at 1012. The last test
  // keeps the run's total within a signed 32-bit size, so a run ends early rather than overflow.
  while (count < limit && media->samples.SampleAt(first.number + count, next) && next.chunk == first.chunk &&
         next.size == first.size && next.duration == first.duration &&
         next.descriptionIndex == first.descriptionIndex && next.sync == first.sync &&
         next.offset == first.offset + std::uint64_t{count} * first.size &&
         std::uint64_t{count + 1} * first.size <= 0x7FFFFFFF) {
    ++count;
  }
  return count;
}

// Shared lookup behind the sample read and both reference calls. It leaves `sample` describing the
// whole run: offset of the first sample, size of all of them, but still the duration of one. The
// callers clear the outputs beforehand and record the result with Answer.
OSErr FindSample(Media media, TimeValue time, media::SampleEntry& sample, TimeValue* sampleTime,
                 TimeValue* durationPerSample, SampleDescriptionHandle description, std::int32_t* descriptionIndex,
                 std::int32_t* numberOfSamples, std::int16_t* sampleFlags, std::int32_t maxNumberOfSamples = 1) {
  if (!media->samples.SampleAtTime(time, sample)) return invalidTime;
  std::uint32_t count = RunLength(media, sample, maxNumberOfSamples);
  // Cannot overflow: the count is either 1 or one for which RunLength kept the product within
  // 0x7FFFFFFF. Four samples of 4 bytes become one read of 16.
  sample.size *= count;  // the run's bytes, read as one
  // Copied before the plain outputs are filled, so a failed description copy leaves those at their
  // cleared values.
  if (description) {
    OSErr result = CopyDescription(*media, sample.descriptionIndex, description);
    if (result != noErr) return result;
  }
  if (sampleTime) *sampleTime = ToTimeValue(sample.decodeTime);
  if (durationPerSample) *durationPerSample = static_cast<TimeValue>(sample.duration);
  if (descriptionIndex) *descriptionIndex = static_cast<std::int32_t>(sample.descriptionIndex);
  if (numberOfSamples) *numberOfSamples = static_cast<std::int32_t>(count);
  // One flag speaks for the whole run, since RunLength stops where the sync state changes.
  if (sampleFlags) *sampleFlags = sample.sync ? 0 : mediaSampleNotSync;
  return noErr;
}

// Called before any argument is checked, so early failures leave defined values behind. The time
// gets -1 because 0 is a valid start time.
void ClearSampleOutputs(std::int32_t* size, TimeValue* sampleTime, TimeValue* durationPerSample,
                        std::int32_t* descriptionIndex, std::int32_t* numberOfSamples, std::int16_t* sampleFlags) {
  if (size) *size = 0;
  if (sampleTime) *sampleTime = -1;
  if (durationPerSample) *durationPerSample = 0;
  if (descriptionIndex) *descriptionIndex = 0;
  if (numberOfSamples) *numberOfSamples = 0;
  if (sampleFlags) *sampleFlags = 0;
}

}  // namespace

TimeScale GetMediaTimeScale(Media media) { return Check(media) ? media->timeScale : 0; }
TimeValue GetMediaDuration(Media media) { return Check(media) ? ToTimeValue(media->Duration()) : 0; }
// Stays 64-bit, unlike GetMediaDuration, which narrows its value through ToTimeValue.
TimeValue64 GetMediaDecodeDuration(Media media) { return Check(media) ? media->samples.TotalDuration() : 0; }
Track GetMediaTrack(Media media) { return Check(media) ? media->track : nullptr; }
std::int16_t GetMediaLanguage(Media media) {
  return Check(media) ? static_cast<std::int16_t>(media->language) : 0;
}

void GetMediaHandlerDescription(Media media, OSType* mediaType, unsigned char* creatorName,
                                OSType* creatorManufacturer) {
  bool ok = Check(media);
  if (mediaType) *mediaType = ok ? media->handlerType : 0;
  if (creatorManufacturer) *creatorManufacturer = ok ? media->handlerManufacturer : 0;
  if (creatorName) {
    // The length has to fit the single byte in front: a 300-byte name is stored as 255 followed by
    // its first 255 bytes. The caller's buffer may thus need 256 bytes, and no terminator is
    // written.
    std::size_t length = ok ? std::min<std::size_t>(media->handlerName.size(), 255) : 0;
    creatorName[0] = static_cast<unsigned char>(length);
    if (length > 0) std::memcpy(creatorName + 1, media->handlerName.data(), length);
  }
}

std::int32_t GetMediaSampleDescriptionCount(Media media) { return Check(media) ? media->DescriptionCount() : 0; }

void GetMediaSampleDescription(Media media, std::int32_t index, SampleDescriptionHandle description) {
  if (!Check(media)) return;
  // Tested here so that a null handle is reported as paramErr and not as the memFullErr that
  // CopyDescription would give.
  if (!description) return void(Answer(paramErr));
  Answer(index < 1 ? invalidSampleDescIndex : CopyDescription(*media, static_cast<std::uint32_t>(index), description));
}

std::int32_t GetMediaSampleCount(Media media) {
  // The count is unsigned 32-bit, so it is capped at the largest signed value instead of turning
  // negative.
  return Check(media) ? static_cast<std::int32_t>(std::min<std::uint32_t>(media->SampleCount(), 0x7FFFFFFF)) : 0;
}

bool MediaDataEndsShort(Media media) { return Check(media) && media->samples.DataCut(); }

std::int32_t GetMediaSyncSampleCount(Media media) {
  return Check(media) ? static_cast<std::int32_t>(std::min<std::uint32_t>(media->samples.SyncSampleCount(), 0x7FFFFFFF))
                      : 0;
}

OSErr GetMediaSample(Media media, Handle dataOut, std::int32_t maxSizeToGrow, std::int32_t* size, TimeValue time,
                     TimeValue* sampleTime, TimeValue* durationPerSample, SampleDescriptionHandle sampleDescriptionH,
                     std::int32_t* sampleDescriptionIndex, std::int32_t maxNumberOfSamples,
                     std::int32_t* numberOfSamples, std::int16_t* sampleFlags) {
  ClearSampleOutputs(size, sampleTime, durationPerSample, sampleDescriptionIndex, numberOfSamples, sampleFlags);
  if (!media) return Answer(invalidMedia);
  media::SampleEntry sample;
  OSErr result = FindSample(media, time, sample, sampleTime, durationPerSample, sampleDescriptionH,
                            sampleDescriptionIndex, numberOfSamples, sampleFlags, maxNumberOfSamples);
  if (result != noErr) return Answer(result);
  // RunLength limits only runs of two or more, so a single sample can still be too large for a
  // handle's signed size.
  if (sample.size > 0x7FFFFFFF) return Answer(memFullErr);
  // The limit applies to the whole run, not to each sample. On this failure `size` stays 0, though
  // the time, duration, description and count outputs are already filled.
  if (maxSizeToGrow > 0 && sample.size > static_cast<std::uint32_t>(maxSizeToGrow)) return Answer(paramErr);
  // Set before the test for dataOut, so a caller can pass a null handle to learn the size first
  // and read later. It also stays set when the read below fails.
  if (size) *size = static_cast<std::int32_t>(sample.size);
  if (!dataOut) return Answer(noErr);
  // Every stored frame comes through here: the bytes go from the file
  // straight into the handle's block, once the file is known to hold them.
  result = static_cast<OSErr>(media->SampleReadable(sample));
  // Stopping here spares FillHandle an allocation for a sample that cannot be read.
  if (result != noErr) return Answer(result);
  // FillHandle passes an error from ReadSample through and then keeps the handle's previous bytes,
  // so dataOut never ends up holding a partly read sample.
  result = FillHandle(dataOut, sample.size, [&](std::uint8_t* bytes) {
    return static_cast<OSErr>(media->ReadSample(sample, std::span<std::uint8_t>(bytes, sample.size)));
  });
  return Answer(result);
}

OSErr GetMediaSampleReference(Media media, std::int32_t* dataOffset, std::int32_t* size, TimeValue time,
                              TimeValue* sampleTime, TimeValue* durationPerSample,
                              SampleDescriptionHandle sampleDescriptionH, std::int32_t* sampleDescriptionIndex,
                              std::int32_t maxNumberOfSamples, std::int32_t* numberOfSamples,
                              std::int16_t* sampleFlags) {
  ClearSampleOutputs(size, sampleTime, durationPerSample, sampleDescriptionIndex, numberOfSamples, sampleFlags);
  if (dataOffset) *dataOffset = 0;
  if (!media) return Answer(invalidMedia);
  media::SampleEntry sample;
  OSErr result = FindSample(media, time, sample, sampleTime, durationPerSample, sampleDescriptionH,
                            sampleDescriptionIndex, numberOfSamples, sampleFlags, maxNumberOfSamples);
  if (result != noErr) return Answer(result);
  // A 32-bit offset cannot say where data past 2 GB lies.
  if (sample.offset > 0x7FFFFFFF && dataOffset) return Answer(paramErr);
  // For a run this is where its first sample starts; the others follow without gaps, so offset and
  // size together cover it.
  if (dataOffset) *dataOffset = static_cast<std::int32_t>(sample.offset);
  // A single sample may exceed the signed range. Here its size is capped, whereas GetMediaSample
  // refuses to read it.
  if (size) *size = static_cast<std::int32_t>(std::min<std::uint32_t>(sample.size, 0x7FFFFFFF));
  return Answer(noErr);
}

OSErr GetMediaSampleReference64(Media media, std::int64_t* dataOffset, std::int32_t* size, TimeValue time,
                                TimeValue* sampleTime, TimeValue* durationPerSample,
                                std::int32_t* sampleDescriptionIndex, std::int16_t* sampleFlags) {
  ClearSampleOutputs(size, sampleTime, durationPerSample, sampleDescriptionIndex, nullptr, sampleFlags);
  if (dataOffset) *dataOffset = 0;
  if (!media) return Answer(invalidMedia);
  media::SampleEntry sample;
  // Without a maximum FindSample uses its default of 1, so this call describes exactly one sample,
  // which is why it has no count to report.
  OSErr result = FindSample(media, time, sample, sampleTime, durationPerSample, nullptr, sampleDescriptionIndex,
                            nullptr, sampleFlags);
  if (result != noErr) return Answer(result);
  if (dataOffset) *dataOffset = static_cast<std::int64_t>(sample.offset);
  if (size) *size = static_cast<std::int32_t>(std::min<std::uint32_t>(sample.size, 0x7FFFFFFF));
  return Answer(noErr);
}

void MediaTimeToSampleNum(Media media, TimeValue time, std::int32_t* sampleNum, TimeValue* sampleTime,
                          TimeValue* sampleDuration) {
  if (sampleNum) *sampleNum = -1;
  if (sampleTime) *sampleTime = -1;
  if (sampleDuration) *sampleDuration = 0;
  if (!Check(media)) return;
  media::SampleEntry sample;
  std::uint32_t number = media->samples.SampleNumberAtTime(time);
  // Sample numbers start at 1, which leaves 0 free to mean that no sample covers the time. The
  // outputs keep the values set above.
  if (number == 0) return void(Answer(invalidTime));
  if (sampleNum) *sampleNum = static_cast<std::int32_t>(number);
  if (sampleTime) *sampleTime = ToTimeValue(media->samples.DecodeTimeOf(number));
  if (sampleDuration) *sampleDuration = static_cast<TimeValue>(media->samples.DurationOf(number));
  Answer(noErr);
}

void SampleNumToMediaTime(Media media, std::int32_t sampleNum, TimeValue* sampleTime, TimeValue* sampleDuration) {
  if (sampleTime) *sampleTime = -1;
  if (sampleDuration) *sampleDuration = 0;
  if (!Check(media)) return;
  // The test for values below 1 comes first, as the cast would turn -1 into 4294967295.
  if (sampleNum < 1 || static_cast<std::uint32_t>(sampleNum) > media->SampleCount()) {
    return void(Answer(invalidSampleNum));
  }
  std::uint32_t number = static_cast<std::uint32_t>(sampleNum);
  if (sampleTime) *sampleTime = ToTimeValue(media->samples.DecodeTimeOf(number));
  if (sampleDuration) *sampleDuration = static_cast<TimeValue>(media->samples.DurationOf(number));
  Answer(noErr);
}

// The return value is the error code; the number of references goes through `count`, capped at
// what 16 signed bits hold.
std::int16_t GetMediaDataRefCount(Media media, std::int16_t* count) {
  if (count) *count = 0;
  if (!media) return Answer(invalidMedia);
  if (!count) return Answer(paramErr);
  *count = static_cast<std::int16_t>(std::min<std::size_t>(media->dataReferences.size(), 0x7FFF));
  return Answer(noErr);
}

// On success the caller owns the new handle in dataRef and has to dispose it. The outputs are
// cleared first and filled only once the copy has been made, so a failure leaves no handle behind.
OSErr GetMediaDataRef(Media media, std::int16_t index, Handle* dataRef, OSType* dataRefType,
                      std::int32_t* dataRefAttributes) {
  if (dataRef) *dataRef = nullptr;
  if (dataRefType) *dataRefType = 0;
  if (dataRefAttributes) *dataRefAttributes = 0;
  if (!media) return Answer(invalidMedia);
  if (index < 1 || static_cast<std::size_t>(index) > media->dataReferences.size()) return Answer(badDataRefIndex);
  const auto& reference = media->dataReferences[static_cast<std::size_t>(index - 1)];
  if (dataRef) {
    // Starts empty and lets SetHandleBytes size it. DisposeHandle ignores null, so one branch
    // serves both a failed allocation and a failed copy.
    Handle made = NewHandle(0);
    if (!made || !SetHandleBytes(made, reference.data.data(), reference.data.size())) {
      DisposeHandle(made);
      return Answer(memFullErr);
    }
    *dataRef = made;
  }
  if (dataRefType) *dataRefType = reference.type;
  // Self reference 1; a reference that was not resolved 2.
  if (dataRefAttributes) {
    *dataRefAttributes = (reference.selfContained ? 1 : 0) | (!reference.file ? 2 : 0);
  }
  return Answer(noErr);
}

// A snapshot of consecutive samples that no longer refers to the media it came from. Sample n of
// the copy is entries[n - 1], whatever its number was in the media, and totalDuration is the sum
// of the entries' durations in units of timeScale.
struct QTSampleTable {
  struct Entry {
    std::uint64_t offset = 0;
    std::uint32_t size = 0;
    std::uint32_t duration = 0;
    std::int32_t displayOffset = 0;
    std::uint32_t descriptionIndex = 0;
    bool sync = true;
  };
  TimeScale timeScale = 0;
  // Decode time of the first copied sample, which may lie before the time the caller asked for.
  TimeValue64 startTime = 0;
  TimeValue64 totalDuration = 0;
  std::vector<Entry> entries;
};

namespace {
constexpr std::int64_t kMaxCopiedSamples = 1 << 20;

// The one place where a copy's sample numbers are checked and turned into positions. Null stands
// for a missing table or a number out of range, and the accessors below turn it into 0.
const QTSampleTable::Entry* EntryOf(QTSampleTableRef table, std::int64_t sampleNum) {
  if (!table || sampleNum < 1 || sampleNum > static_cast<std::int64_t>(table->entries.size())) return nullptr;
  return &table->entries[static_cast<std::size_t>(sampleNum - 1)];
}
}  // namespace

// The caller owns the returned table and ends it with QTSampleTableRelease. To walk a long media,
// ask again from sampleStartDecodeTime plus the copy's total duration.
OSErr CopyMediaMutableSampleTable(Media media, TimeValue64 startDecodeTime, TimeValue64* sampleStartDecodeTime,
                                  std::int64_t maxNumberOfSamples, TimeValue64 maxDecodeDuration,
                                  QTMutableSampleTableRef* sampleTableOut) {
  if (sampleTableOut) *sampleTableOut = nullptr;
  if (sampleStartDecodeTime) *sampleStartDecodeTime = 0;
  if (!media) return Answer(invalidMedia);
  if (!sampleTableOut || maxNumberOfSamples < 0 || maxDecodeDuration < 0) return Answer(paramErr);
  std::uint32_t number = media->samples.SampleNumberAtTime(startDecodeTime);
  if (number == 0) return Answer(invalidTime);
  // Both "no limit" and larger requests end up at the cap, so a full table does not mean that the
  // media has ended.
  std::int64_t limit = maxNumberOfSamples == 0 ? kMaxCopiedSamples : std::min(maxNumberOfSamples, kMaxCopiedSamples);
  auto* table = new (std::nothrow) QTSampleTable;
  if (!table) return Answer(memFullErr);
  table->timeScale = media->timeScale;
  // With samples of 100 units starting at 0, a request for time 250 finds sample 3 and stores 200
  // here.
  table->startTime = media->samples.DecodeTimeOf(number);
  try {
    media::SampleEntry sample;
    for (; number <= media->SampleCount() && static_cast<std::int64_t>(table->entries.size()) < limit; ++number) {
      // Tested before a sample is added, so the last one may run past the limit: with durations of
      // 100 and a limit of 250, three samples are copied, 300 in total.
      if (maxDecodeDuration > 0 && table->totalDuration >= maxDecodeDuration) break;
      // An entry that cannot be looked up ends the copy; what was gathered so far is still
      // returned with noErr.
      if (!media->samples.SampleAt(number, sample)) break;
      table->entries.push_back(
          {sample.offset, sample.size, sample.duration, sample.displayOffset, sample.descriptionIndex, sample.sync});
      table->totalDuration += sample.duration;
    }
  } catch (const std::bad_alloc&) {
    // Growing the vector can throw. The exception ends here as an error code, and the table has to
    // be freed because the caller has not received it.
    delete table;
    return Answer(memFullErr);
  }
  if (sampleStartDecodeTime) *sampleStartDecodeTime = table->startTime;
  *sampleTableOut = table;
  return Answer(noErr);
}

// Deleting null does nothing, so an output left null by a failed copy may be passed too.
void QTSampleTableRelease(QTSampleTableRef table) { delete table; }

std::int64_t QTSampleTableGetNumberOfSamples(QTSampleTableRef table) {
  return table ? static_cast<std::int64_t>(table->entries.size()) : 0;
}

// A 0 may also be a real offset, so callers that must tell the two apart compare sampleNum with
// QTSampleTableGetNumberOfSamples first.
std::int64_t QTSampleTableGetDataOffset(QTSampleTableRef table, std::int64_t sampleNum) {
  const auto* entry = EntryOf(table, sampleNum);
  return entry ? static_cast<std::int64_t>(entry->offset) : 0;
}

ByteCount QTSampleTableGetDataSizePerSample(QTSampleTableRef table, std::int64_t sampleNum) {
  const auto* entry = EntryOf(table, sampleNum);
  return entry ? entry->size : 0;
}

TimeValue64 QTSampleTableGetDecodeDuration(QTSampleTableRef table, std::int64_t sampleNum) {
  const auto* entry = EntryOf(table, sampleNum);
  return entry ? entry->duration : 0;
}

// Signed, unlike the other per-sample values: an entry can be displayed before its decode time as
// well as after it.
TimeValue64 QTSampleTableGetDisplayOffset(QTSampleTableRef table, std::int64_t sampleNum) {
  const auto* entry = EntryOf(table, sampleNum);
  return entry ? entry->displayOffset : 0;
}

// Uses the same flag value as GetMediaSample, so 0 means a sync sample or a number out of range.
std::int32_t QTSampleTableGetSampleFlags(QTSampleTableRef table, std::int64_t sampleNum) {
  const auto* entry = EntryOf(table, sampleNum);
  return entry && !entry->sync ? mediaSampleNotSync : 0;
}

std::int32_t QTSampleTableGetSampleDescriptionID(QTSampleTableRef table, std::int64_t sampleNum) {
  const auto* entry = EntryOf(table, sampleNum);
  return entry ? static_cast<std::int32_t>(entry->descriptionIndex) : 0;
}

TimeScale QTSampleTableGetTimeScale(QTSampleTableRef table) { return table ? table->timeScale : 0; }

// Returns its errors directly and does not record them as the movies error. The buffer may be
// larger than the value; sizeUsed tells how many bytes were written and stays 0 on failure.
OSErr QTSampleTableGetProperty(QTSampleTableRef table, QTPropertyClass propertyClass, QTPropertyID id,
                               ByteCount valueSize, void* value, ByteCount* sizeUsed) {
  if (sizeUsed) *sizeUsed = 0;
  if (!table || !value) return paramErr;
  if (propertyClass != kQTPropertyClass_SampleTable) return kQTPropertyNotSupportedErr;
  if (id == kQTSampleTablePropertyID_TotalDecodeDuration) {
    if (valueSize < sizeof(TimeValue64)) return kQTPropertyBadValueSizeErr;
    // Copied bytewise, so the caller's buffer needs no particular alignment.
    std::memcpy(value, &table->totalDuration, sizeof(TimeValue64));
    if (sizeUsed) *sizeUsed = sizeof(TimeValue64);
    return noErr;
  }
  if (id == kQTSampleTablePropertyID_TimeScale) {
    if (valueSize < sizeof(TimeScale)) return kQTPropertyBadValueSizeErr;
    std::memcpy(value, &table->timeScale, sizeof(TimeScale));
    if (sizeUsed) *sizeUsed = sizeof(TimeScale);
    return noErr;
  }
  return kQTPropertyNotSupportedErr;
}

// Nothing is allocated, so the result needs no release and is valid only as long as the media is.
MediaHandler GetMediaHandler(Media media) {
  // The handler is the media itself seen through the handler calls.
  return Check(media) ? reinterpret_cast<MediaHandler>(media) : nullptr;
}

}  // namespace reelwick::qt
