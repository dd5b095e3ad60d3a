// The C header hosts are written against must lay every record out as the
// module's own declarations do, field for field, on every target: compiled
// natively and with -m32. A field moved or resized on either side fails here.
#include <cstddef>

#include "include/reelwick/host_api.h"
#include "plugin/hostsdk/FormatRecord.h"
#include "plugin/hostsdk/FrameRecords.h"
#include "plugin/hostsdk/HostContext.h"
#include "plugin/hostsdk/Records.h"
#include "plugin/hostsdk/Selectors.h"
#include "plugin/hostsdk/ReturnCodes.h"
#include "plugin/hostsdk/Suites.h"
#include "plugin/hostsdk/TimecodeRecord.h"

namespace h = reelwick::host;

// Both declarations must spell the record and field alike, apart from the Rw prefix. Offset and
// size are checked separately because padding can hide a change: a 2-byte field followed by a
// 4-byte aligned one can grow to 4 bytes without moving its neighbour. The last assertion has no
// semicolon, so each use supplies it.
#define SAME_FIELD(Record, field)                                                      \
  static_assert(offsetof(Rw##Record, field) == offsetof(h::Record, field), #Record "." #field " moved"); \
  static_assert(sizeof(Rw##Record::field) == sizeof(h::Record::field), #Record "." #field " resized")
// Catches a field added at the end of one side, which moves nothing listed. A new field that fits
// into existing padding changes neither offsets nor size, so it needs a SAME_FIELD line of its
// own.
#define SAME_SIZE(Record) static_assert(sizeof(Rw##Record) == sizeof(h::Record), #Record " resized")

// The service tables hold function pointers, which have one size whatever their signature. These
// lines therefore catch slots that are swapped or inserted, but a changed parameter list passes.
SAME_FIELD(SharedRegistryTable, store);
SAME_FIELD(SharedRegistryTable, fetch);
SAME_SIZE(SharedRegistryTable);
SAME_FIELD(MemoryServices, newHandle);
SAME_FIELD(MemoryServices, setHandleSize);
SAME_FIELD(MemoryServices, getHandleSize);
SAME_FIELD(MemoryServices, disposeHandle);
SAME_FIELD(MemoryServices, newPtr);
SAME_FIELD(MemoryServices, disposePtr);
SAME_FIELD(MemoryServices, lockHandle);
SAME_FIELD(MemoryServices, unlockHandle);
SAME_SIZE(MemoryServices);
SAME_FIELD(WindowServices, getMainWindow);
SAME_SIZE(WindowServices);
SAME_FIELD(SuiteBroker, acquireSuite);
SAME_FIELD(SuiteBroker, releaseSuite);
SAME_SIZE(SuiteBroker);
SAME_FIELD(UtilityServices, getSuiteBroker);
SAME_SIZE(UtilityServices);
SAME_FIELD(ServiceTables, memory);
SAME_FIELD(ServiceTables, window);
SAME_FIELD(ServiceTables, utility);
SAME_SIZE(ServiceTables);
SAME_FIELD(HostContext, sharedRegistry);
// No byte counts are written here; the two sides are compared with each other, so the same lines
// hold with 4-byte and with 8-byte pointers.
SAME_FIELD(HostContext, services);
SAME_SIZE(HostContext);

// A suite reaches its caller as a const void pointer and is cast to its table type, so the
// compiler can't notice a mismatch at the call. A slot out of place would call the wrong function.
SAME_FIELD(VPixSuite, releaseFrame);
SAME_FIELD(VPixSuite, getPixels);
SAME_FIELD(VPixSuite, getRowBytes);
SAME_SIZE(VPixSuite);
SAME_FIELD(VPix2Suite, getSize);
SAME_SIZE(VPix2Suite);
SAME_FIELD(VPixCreator2Suite, createFrame);
SAME_FIELD(VPixCreator2Suite, createRawBuffer);
SAME_SIZE(VPixCreator2Suite);
SAME_FIELD(LegacySuite, ticksPerFrame);
SAME_SIZE(LegacySuite);
SAME_FIELD(VPixFormat, width);
SAME_FIELD(VPixFormat, height);
SAME_FIELD(VPixFormat, pixelFormat);
SAME_SIZE(VPixFormat);
SAME_FIELD(VPixCacheSuite, addFrame);
SAME_FIELD(VPixCacheSuite, findFrame);
SAME_SIZE(VPixCacheSuite);

// The numbers in names such as at48 are not tested; the macro compares the two declarations only.
// Bytes between the listed fields are covered just through the offset of the next listed field or
// the total size.
SAME_FIELD(CapabilityRecord, at8);
SAME_FIELD(CapabilityRecord, at48);
SAME_FIELD(CapabilityRecord, at56);
SAME_FIELD(CapabilityRecord, at68);
SAME_FIELD(CapabilityRecord, at72);
SAME_SIZE(CapabilityRecord);
SAME_FIELD(FormatRecord, format);
SAME_FIELD(FormatRecord, flags);
// Where a field is an array, sizeof takes in the whole array, so a text buffer of another length
// fails here even if it is the last field.
SAME_FIELD(FormatRecord, name);
SAME_FIELD(FormatRecord, shortName);
SAME_FIELD(FormatRecord, extensions);
SAME_SIZE(FormatRecord);
SAME_FIELD(OpenRecord, path);
SAME_FIELD(OpenRecord, object);
SAME_FIELD(OpenRecord, fileRef);
SAME_SIZE(OpenRecord);
SAME_FIELD(PathRecord, path);
SAME_SIZE(PathRecord);
// A field inserted near the front of one side can move many later ones, so one mistake may fail
// many of these lines. The failing field with the lowest offset lies nearest the change.
SAME_FIELD(FileInfoRecord, hasPicture);
SAME_FIELD(FileInfoRecord, hasSound);
SAME_FIELD(FileInfoRecord, width);
SAME_FIELD(FileInfoRecord, height);
SAME_FIELD(FileInfoRecord, depth);
SAME_FIELD(FileInfoRecord, codec);
SAME_FIELD(FileInfoRecord, fieldOrder);
SAME_FIELD(FileInfoRecord, alpha);
SAME_FIELD(FileInfoRecord, noFrameRate);
SAME_FIELD(FileInfoRecord, pixelAspectNum);
SAME_FIELD(FileInfoRecord, pixelAspectDen);
SAME_FIELD(FileInfoRecord, frameTable);
SAME_FIELD(FileInfoRecord, at54);
SAME_FIELD(FileInfoRecord, pulldownValid);
SAME_FIELD(FileInfoRecord, pulldown);
SAME_FIELD(FileInfoRecord, posterFrame);
SAME_FIELD(FileInfoRecord, rateScale);
SAME_FIELD(FileInfoRecord, frameDuration);
SAME_FIELD(FileInfoRecord, duration);
SAME_FIELD(FileInfoRecord, channels);
SAME_FIELD(FileInfoRecord, sampleRate);
SAME_FIELD(FileInfoRecord, sampleType);
SAME_FIELD(FileInfoRecord, audioFrames);
SAME_FIELD(FileInfoRecord, compressed);
SAME_FIELD(FileInfoRecord, object);
SAME_FIELD(FileInfoRecord, frameRateKnown);
SAME_FIELD(FileInfoRecord, sequence);
SAME_SIZE(FileInfoRecord);
SAME_FIELD(DisposeRecord, first);
SAME_SIZE(DisposeRecord);
SAME_FIELD(FrameSizeRecord, object);
SAME_FIELD(FrameSizeRecord, width);
SAME_FIELD(FrameSizeRecord, height);
SAME_SIZE(FrameSizeRecord);
SAME_FIELD(PixelFormatRecord, object);
SAME_FIELD(PixelFormatRecord, pixelFormat);
SAME_SIZE(PixelFormatRecord);
SAME_FIELD(FrameFormatEntry, pixelFormat);
// Size is also the step from one array element to the next: if it differed, entries after the
// first would be read from the wrong place even though the field's offset agrees.
SAME_SIZE(FrameFormatEntry);
SAME_FIELD(FrameRequestRecord, object);
SAME_FIELD(FrameRequestRecord, time);
SAME_FIELD(FrameRequestRecord, formats);
SAME_FIELD(FrameRequestRecord, formatCount);
SAME_FIELD(FrameRequestRecord, frame);
SAME_SIZE(FrameRequestRecord);
// Equal size does not mean equal type. A 4-byte integer turned into a float, or a signed field
// made unsigned, would pass, so such a change has to be made on both sides by hand.
SAME_FIELD(AudioRequestRecord, position);
SAME_FIELD(AudioRequestRecord, size);
SAME_FIELD(AudioRequestRecord, buffers);
SAME_FIELD(AudioRequestRecord, object);
SAME_SIZE(AudioRequestRecord);
SAME_FIELD(TimecodeRecord, object);
SAME_FIELD(TimecodeRecord, startText);
SAME_FIELD(TimecodeRecord, startTimeScale);
SAME_FIELD(TimecodeRecord, startFrameDuration);
SAME_FIELD(TimecodeRecord, trackStartText);
SAME_FIELD(TimecodeRecord, trackTimeScale);
SAME_FIELD(TimecodeRecord, trackFrameDuration);
SAME_FIELD(TimecodeRecord, reelName);
SAME_FIELD(TimecodeRecord, trackReelName);
SAME_FIELD(TimecodeRecord, comment);
SAME_SIZE(TimecodeRecord);

// The numbers a host passes and reads.
#define SAME_SELECTOR(name) static_assert(int{RwSel##name} == int{reelwick::sel::Sel##name}, "Sel" #name " renumbered")
// Values are compared name by name, so swapping two selectors on one side fails for both. The
// braces convert each side to int first and reject a constant that doesn't fit. A selector missing
// from this list is not checked.
SAME_SELECTOR(Startup);
SAME_SELECTOR(Shutdown);
SAME_SELECTOR(CloseFile);
SAME_SELECTOR(DisposeFile);
SAME_SELECTOR(GetAnalysis);
SAME_SELECTOR(GetSampleTable);
SAME_SELECTOR(GetIndFormat);
SAME_SELECTOR(GetUserData);
SAME_SELECTOR(SetUserData);
SAME_SELECTOR(GetAudio);
SAME_SELECTOR(GetIndPixelFormat);
SAME_SELECTOR(ResetAudio);
SAME_SELECTOR(GetNextAudio);
SAME_SELECTOR(GetInfo);
SAME_SELECTOR(OpenFile);
SAME_SELECTOR(FileOperation);
SAME_SELECTOR(CheckExtension);
SAME_SELECTOR(TrimFile);
SAME_SELECTOR(GetFrameSize);
SAME_SELECTOR(CreateAsyncImporter);
SAME_SELECTOR(GetFrame);
SAME_SELECTOR(GetTimecode);
SAME_SELECTOR(SetTimecode);
SAME_SELECTOR(GetCodecList);
SAME_SELECTOR(GetDVInfo);
// Result codes pair an Rw name with a k name, for example RwSuccess with rc::kSuccess, and are
// compared without conversion. A new code needs its own line below.
#define SAME_RESULT(name) static_assert(Rw##name == reelwick::rc::k##name, #name " renumbered")
SAME_RESULT(Success);
SAME_RESULT(NoVideoSamples);
SAME_RESULT(DescribeError);
SAME_RESULT(Unsupported);
SAME_RESULT(NoObject);
SAME_RESULT(NoPictureOrSound);
SAME_RESULT(NoDecompressor);
SAME_RESULT(StartupFailed);
SAME_RESULT(MoreSequences);
SAME_RESULT(LastSequence);
SAME_RESULT(Mpeg4Extension);
SAME_RESULT(CreateFailed);
SAME_RESULT(UserCancelled);
SAME_RESULT(EndOfList);
// Checked against the literal, which needs more than 32 bits. The value divides evenly for common
// rates: at 30000/1001, 254016000000 / 30000 * 1001 gives exactly 8475667200 ticks a frame.
static_assert(RW_TICKS_PER_SECOND == 254016000000, "the host's tick rate");
// The first letter goes into the lowest byte: 'b' is 0x62, 'g' 0x67, 'r' 0x72 and 'a' 0x61. A
// little-endian machine stores the low byte first, so memory reads b, g, r, a; packing from the
// high end would give 0x62677261 instead.
static_assert(RW_HOST_FORMAT('b', 'g', 'r', 'a') == 0x61726762u, "host formats spell their text in memory");
