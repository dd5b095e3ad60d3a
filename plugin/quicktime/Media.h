#pragma once
#include <cstdint>

#include "plugin/quicktime/Handles.h"
#include "plugin/quicktime/Types.h"

// Media: handlers, time scales, sample descriptions and sample reads. Media
// times are in the media's time scale; sample numbers start at 1.
namespace reelwick::qt {

using SampleDescriptionHandle = Handle;
using ImageDescriptionHandle = Handle;
using SoundDescriptionHandle = Handle;
using TimeCodeDescriptionHandle = Handle;

constexpr std::int16_t mediaSampleNotSync = 0x0001;

TimeScale GetMediaTimeScale(Media media);
TimeValue GetMediaDuration(Media media);
// The sum of the decode durations of every sample.
TimeValue64 GetMediaDecodeDuration(Media media);
Track GetMediaTrack(Media media);
std::int16_t GetMediaLanguage(Media media);
// The media type (e.g. 'vide'), the handler's name as a length-prefixed
// string (when creatorName is non-null, cut to 255 bytes) and its
// manufacturer.
void GetMediaHandlerDescription(Media media, OSType* mediaType, unsigned char* creatorName,
                                OSType* creatorManufacturer);

std::int32_t GetMediaSampleDescriptionCount(Media media);
// Copies description `index` (1-based) into `description`, standard fields
// in native byte order, extensions as stored.
void GetMediaSampleDescription(Media media, std::int32_t index, SampleDescriptionHandle description);
std::int32_t GetMediaSampleCount(Media media);
// Whether the media's file ends before the samples its table lists: the
// media then ends with the last sample whose bytes the file holds.
bool MediaDataEndsShort(Media media);
std::int32_t GetMediaSyncSampleCount(Media media);

// The sample that holds media time `time`: its bytes into dataOut (grown to
// fit; maxSizeToGrow 0 means no limit, else a larger sample fails with
// paramErr), its size, start time, duration, description (copied into
// sampleDescriptionH when non-null) and description index, and its flags.
// With maxNumberOfSamples above 1 the read goes on through the following
// samples that lie back to back in the same chunk with the same size,
// duration and description, up to that many; 0 means the rest of the chunk
// for sound and one sample for other media. numberOfSamples tells how many
// were read, size their bytes together, durationPerSample each one's
// duration. Any out pointer may be null.
OSErr GetMediaSample(Media media, Handle dataOut, std::int32_t maxSizeToGrow, std::int32_t* size, TimeValue time,
                     TimeValue* sampleTime, TimeValue* durationPerSample, SampleDescriptionHandle sampleDescriptionH,
                     std::int32_t* sampleDescriptionIndex, std::int32_t maxNumberOfSamples,
                     std::int32_t* numberOfSamples, std::int16_t* sampleFlags);
// The same without the bytes: where the sample lies in its data.
OSErr GetMediaSampleReference(Media media, std::int32_t* dataOffset, std::int32_t* size, TimeValue time,
                              TimeValue* sampleTime, TimeValue* durationPerSample,
                              SampleDescriptionHandle sampleDescriptionH, std::int32_t* sampleDescriptionIndex,
                              std::int32_t maxNumberOfSamples, std::int32_t* numberOfSamples,
                              std::int16_t* sampleFlags);
// 64-bit offsets for files past 2 GB.
OSErr GetMediaSampleReference64(Media media, std::int64_t* dataOffset, std::int32_t* size, TimeValue time,
                                TimeValue* sampleTime, TimeValue* durationPerSample,
                                std::int32_t* sampleDescriptionIndex, std::int16_t* sampleFlags);

// Number, start and duration of the sample at `time`; sampleNum -1 when
// there is none.
void MediaTimeToSampleNum(Media media, TimeValue time, std::int32_t* sampleNum, TimeValue* sampleTime,
                          TimeValue* sampleDuration);
// Start and duration of sample `sampleNum`; -1 when there is none.
void SampleNumToMediaTime(Media media, std::int32_t sampleNum, TimeValue* sampleTime, TimeValue* sampleDuration);

std::int16_t GetMediaDataRefCount(Media media, std::int16_t* count);
// Data reference `index` (1-based): its bytes as stored after the entry's
// version and flags, type and attributes (the entry's flags; 1 = the
// movie's own file). Any out pointer may be null.
OSErr GetMediaDataRef(Media media, std::int16_t index, Handle* dataRef, OSType* dataRefType,
                      std::int32_t* dataRefAttributes);

// A copy of part of a media's sample table, from the sample that holds
// startDecodeTime on, ending after maxNumberOfSamples samples (0: no limit)
// or once the samples' durations reach maxDecodeDuration (0: no limit). A
// copy holds at most 1048576 samples; callers walk long media in pieces.
struct QTSampleTable;
using QTMutableSampleTableRef = QTSampleTable*;
using QTSampleTableRef = QTSampleTable*;
using QTPropertyClass = OSType;
using QTPropertyID = OSType;
constexpr QTPropertyClass kQTPropertyClass_SampleTable = FourCC("qtst");
constexpr QTPropertyID kQTSampleTablePropertyID_TotalDecodeDuration = FourCC("tded");
constexpr QTPropertyID kQTSampleTablePropertyID_TimeScale = FourCC("tscl");

OSErr CopyMediaMutableSampleTable(Media media, TimeValue64 startDecodeTime, TimeValue64* sampleStartDecodeTime,
                                  std::int64_t maxNumberOfSamples, TimeValue64 maxDecodeDuration,
                                  QTMutableSampleTableRef* sampleTableOut);
void QTSampleTableRelease(QTSampleTableRef table);
std::int64_t QTSampleTableGetNumberOfSamples(QTSampleTableRef table);
// For sample sampleNum (1-based within the copy); 0 when out of range.
std::int64_t QTSampleTableGetDataOffset(QTSampleTableRef table, std::int64_t sampleNum);
ByteCount QTSampleTableGetDataSizePerSample(QTSampleTableRef table, std::int64_t sampleNum);
TimeValue64 QTSampleTableGetDecodeDuration(QTSampleTableRef table, std::int64_t sampleNum);
TimeValue64 QTSampleTableGetDisplayOffset(QTSampleTableRef table, std::int64_t sampleNum);
// mediaSampleNotSync for samples that are not sync samples.
std::int32_t QTSampleTableGetSampleFlags(QTSampleTableRef table, std::int64_t sampleNum);
std::int32_t QTSampleTableGetSampleDescriptionID(QTSampleTableRef table, std::int64_t sampleNum);
TimeScale QTSampleTableGetTimeScale(QTSampleTableRef table);
// 'qtst'/'tded' (8 bytes, the copy's total decode duration) and
// 'qtst'/'tscl' (4 bytes).
OSErr QTSampleTableGetProperty(QTSampleTableRef table, QTPropertyClass propertyClass, QTPropertyID id,
                               ByteCount valueSize, void* value, ByteCount* sizeUsed);

// What the timecode calls take: the media's handler.
struct MediaHandlerRecord;
using MediaHandler = MediaHandlerRecord*;
MediaHandler GetMediaHandler(Media media);

}  // namespace reelwick::qt
