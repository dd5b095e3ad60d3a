// The plug-in's selectors on arbitrary movies, with records filled as a
// host could fill them: each input is a script of host calls (which
// selector, the bytes of its record, the sizes of the buffers it hands
// over) and the movie they are made on. Every record and buffer sits in a
// guarded block of the reference host, so a selector that writes past what
// it was given, or past what it said it would fill, ends the run; the
// sanitizers catch the rest.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "fuzz/host/FuzzHost.h"
#include "host/TicksPerFrame.h"
#include "plugin/hostsdk/AnalysisRecord.h"
#include "plugin/hostsdk/DVInfoRecord.h"
#include "plugin/hostsdk/FrameRecords.h"
#include "plugin/hostsdk/TimecodeRecord.h"
#include "plugin/hostsdk/UserDataRecord.h"

namespace {

using namespace reelwick;
using reelwick::fuzzing::Script;
using reelwick::fuzzing::Session;
using refhost::Guarded;

constexpr std::uint32_t kFormats[] = {0x61726762 /* bgra */, 0x79767975 /* uyvy */, 0x41726762 /* Bgra */,
                                      0x32767579 /* 2vuy */, 0x64766320 /* dvc */, 0};

void SampleTable(void* object, Script& script) {
  Guarded<host::SampleTableRecord> record("the sample table record");
  script.Bytes(record.Get(), sizeof(host::SampleTableRecord));
  record->object = object;
  record->entries = nullptr;
  if (Session().Call(sel::SelGetSampleTable, nullptr, record.Get()) != 0) return;
  // An array of the size it stated, as a host makes it; the record's other
  // bytes as the script has them (a host that reuses its record).
  const std::int32_t stated = record->byteCount;
  const std::size_t entries = static_cast<std::size_t>(stated > 0 ? stated : 0) / 8;
  Guarded<host::SampleTableEntry> array("the sample table's array", entries);
  if (script.U8() & 1) record->byteCount = static_cast<std::int32_t>(script.U32());
  record->entries = array.Get();
  const std::int32_t result = Session().Call(sel::SelGetSampleTable, nullptr, record.Get());
  if (result != 0 || record->byteCount != stated) __builtin_trap();  // the two calls disagree
}

void UserData(void* object, Script& script) {
  Guarded<host::UserDataRecord> record("the user-data record");
  record->object = object;
  record->itemType = script.U32();
  const std::size_t capacity = script.U16() % 4096;
  Guarded<std::uint8_t> buffer("the user-data item buffer", capacity);
  record->itemSize = static_cast<std::int32_t>(capacity);
  record->itemBuffer = (script.U8() & 1) ? buffer.Get() : nullptr;
  Session().Call(sel::SelGetUserData, nullptr, record.Get());
}

void Analysis(void* object, Script& script) {
  Guarded<char> text("the analysis text buffer", host::kAnalysisTextCapacity);
  Guarded<host::AnalysisRecord> record("the analysis record");
  record->object = object;
  record->text = text.Get();
  record->timeFormat = script.U32();
  Session().Call(sel::SelGetAnalysis, nullptr, record.Get());
}

void Timecode(void* object, Script& script) {
  Guarded<host::TimecodeRecord> record("the timecode record");
  script.Bytes(record.Get(), sizeof(host::TimecodeRecord));
  record->object = object;
  Session().Call(sel::SelGetTimecode, nullptr, record.Get());
}

void PixelFormats(void* object) {
  for (int i = 0; i < 12; ++i) {
    Guarded<host::PixelFormatRecord> record("the pixel format record");
    record->object = object;
    if (Session().Call(sel::SelGetIndPixelFormat, reinterpret_cast<void*>(static_cast<std::intptr_t>(i)),
                       record.Get()) != 0) {
      break;
    }
  }
}

// Pictures past this many pixels take seconds each to draw under the
// sanitizers: real work, but not what the script is after, so they are
// left to the pictures fuzzer.
constexpr std::int64_t kMostPixels = 4'000'000;

void Frame(void* object, const host::FileInfoRecord& info, Script& script) {
  if (std::int64_t{info.width} * info.height > kMostPixels) return;
  const std::size_t count = 1 + script.U8() % 3;
  Guarded<host::FrameFormatEntry> formats("the frame request's formats", count);
  for (std::size_t i = 0; i < count; ++i) formats[i].pixelFormat = kFormats[script.U8() % std::size(kFormats)];
  Guarded<host::FrameRequestRecord> request("the frame request record");
  Guarded<host::VPixHandle> frame("the frame slot");
  request->object = object;
  std::int64_t ticks = 0;
  if (refhost::TicksPerFrame(info.rateScale, info.frameDuration, &ticks) != 0) ticks = refhost::kTicksPerSecond / 25;
  // An hour a frame at most, so the script's multiples stay in range.
  ticks = std::clamp<std::int64_t>(ticks, 1, refhost::kTicksPerSecond * 3600);
  // A frame near the start, past the end, before it, or between frames.
  request->time = static_cast<std::int64_t>(script.U16() % 512) * ticks - (script.U8() & 3) * (ticks / 3) -
                  ((script.U8() & 15) == 0 ? ticks * 4 : 0);
  request->formats = formats.Get();
  request->formatCount = static_cast<std::int32_t>(count);
  request->frame = frame.Get();
  if (Session().Call(sel::SelGetFrame, nullptr, request.Get()) == 0 && *frame.Get() != nullptr) {
    refhost::FrameBuffers::Instance().Release(*frame.Get());
  }
}

void Audio(void* object, const host::FileInfoRecord& info, Script& script) {
  const std::int32_t channels = info.channels > 0 && info.channels <= 32 ? info.channels : 2;
  const std::uint32_t size = 1 + script.U16() % 4096;
  std::vector<std::unique_ptr<Guarded<float>>> buffers;
  Guarded<float*> pointers("the audio buffer list", static_cast<std::size_t>(channels));
  for (std::int32_t c = 0; c < channels; ++c) {
    buffers.push_back(std::make_unique<Guarded<float>>("an audio buffer", size));
    pointers[static_cast<std::size_t>(c)] = buffers.back()->Get();
  }
  Guarded<host::AudioRequestRecord> request("the audio request record");
  request->object = object;
  request->buffers = pointers.Get();
  request->size = size;
  const std::uint8_t kind = script.U8() % 3;
  request->position = static_cast<std::int64_t>(script.U32()) - (kind == 0 ? 0 : 1000);
  const std::int32_t selector = kind == 0 ? sel::SelGetAudio : kind == 1 ? sel::SelGetNextAudio : sel::SelResetAudio;
  Session().Call(selector, nullptr, request.Get());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::Input input = fuzzing::Split(data, size);
  const std::string path = WriteScratchFile("selector", input.movie, input.movieSize);
  if (path.empty()) return 0;
  fuzzing::HostFile file(path);
  if (file.Object() == nullptr) return 0;
  Script& script = input.script;
  void* object = file.Object();
  for (int calls = 0; calls < 24 && !script.AtEnd(); ++calls) {
    switch (script.U8() % 12) {
      case 0:
        file.Describe(script);
        break;
      case 1:
        SampleTable(object, script);
        break;
      case 2:
        UserData(object, script);
        break;
      case 3:
        Analysis(object, script);
        break;
      case 4:
        Timecode(object, script);
        break;
      case 5:
        PixelFormats(object);
        break;
      case 6:
        Frame(object, file.Info(), script);
        break;
      case 7:
        Audio(object, file.Info(), script);
        break;
      case 8: {
        Guarded<host::DVInfoRecord> record("the DV information record");
        Session().Call(sel::SelGetDVInfo, record.Get(), object);
        break;
      }
      case 9:
        Session().Call(sel::SelCloseFile, nullptr, object);
        break;
      case 10: {
        Guarded<host::FrameSizeRecord> record("the frame size record");
        record->object = object;
        Session().Call(sel::SelGetFrameSize, record.Get(), nullptr);
        break;
      }
      default: {
        Guarded<host::ObjectRecordHead> record("the extension record");
        record->object = object;
        Session().Call(sel::SelCheckExtension, record.Get(), nullptr);
        break;
      }
    }
  }
  return 0;
}
