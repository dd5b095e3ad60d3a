/*
 * Adapts the host's singletons to the C-style function tables that a plug-in acquires by name and
 * version. Calls on a frame go to FrameBuffers, cache calls to FrameCache, and the legacy table
 * points straight at TicksPerFrame. The functions keep no state of their own, and the three
 * getters check their arguments before they look the handle up. ReferenceHost reads the list at
 * the end to fill its suite map, so a table becomes reachable only through a row there.
 */
#include "host/HostSuites.h"

#include "host/FrameBuffers.h"
#include "host/FrameCache.h"
#include "host/TicksPerFrame.h"

namespace reelwick::refhost {

namespace {

// The suites are plain tables called from inside the plug-in, so they answer
// codes: the one thing below that can throw, a registry allocation, is
// turned into kVPixOutOfMemory by FrameBuffers.

std::int32_t ReleaseFrame(host::VPixHandle frame) { return FrameBuffers::Instance().Release(frame); }

// The order of the checks decides the code: an unsupported access value answers kVPixBadParameter
// even when the handle is unknown too. The out pointer is written only on success, so after a
// failure the caller still has its old value.
std::int32_t GetPixels(host::VPixHandle frame, std::int32_t access, char** pixels) {
  if (pixels == nullptr) return kVPixBadParameter;
  if (access != host::kVPixAccessStored && access != host::kVPixAccessWrite) return kVPixBadParameter;
  const auto buffer = FrameBuffers::Instance().Find(frame);
  if (buffer == nullptr) return kVPixUnknownHandle;
  *pixels = reinterpret_cast<char*>(buffer->Data());
  return kVPixSuccess;
}

std::int32_t GetRowBytes(host::VPixHandle frame, std::int32_t* rowBytes) {
  if (rowBytes == nullptr) return kVPixBadParameter;
  const auto buffer = FrameBuffers::Instance().Find(frame);
  if (buffer == nullptr) return kVPixUnknownHandle;
  *rowBytes = buffer->RowBytes();
  return kVPixSuccess;
}

std::int32_t GetSize(host::VPixHandle frame, std::int32_t* size) {
  if (size == nullptr) return kVPixBadParameter;
  const auto buffer = FrameBuffers::Instance().Find(frame);
  if (buffer == nullptr) return kVPixUnknownHandle;
  *size = buffer->Size();
  return kVPixSuccess;
}

// The two reserved arguments are the host's own; the importer passes 0.
std::int32_t CreateFrame(host::VPixHandle* frame, std::int32_t access, std::uint32_t pixelFormat, std::int32_t width,
                         std::int32_t height, std::int32_t /*reserved1*/, std::int32_t /*reserved2*/,
                         std::uint32_t aspectNum, std::uint32_t aspectDen) {
  // The reserved values are dropped here, so passing something other than 0 changes nothing.
  return FrameBuffers::Instance().CreateFrame(frame, access, pixelFormat, width, height, aspectNum, aspectDen);
}

std::int32_t CreateRawBuffer(host::VPixHandle* buffer, std::int32_t access, std::int32_t size, std::int32_t alignment) {
  return FrameBuffers::Instance().CreateRawBuffer(buffer, access, size, alignment);
}

std::int32_t AddCachedFrame(std::int32_t fileRef, std::int32_t streamIndex, host::VPixHandle frame,
                            std::int32_t frameNumber) {
  return FrameCache::Instance().AddFrame(fileRef, streamIndex, frame, frameNumber);
}

std::int32_t FindCachedFrame(std::int32_t fileRef, std::int32_t streamIndex, std::int32_t frameNumber,
                             std::int32_t formatCount, const host::VPixFormat* formats, host::VPixHandle* frame) {
  return FrameCache::Instance().FindFrame(fileRef, streamIndex, frameNumber, formatCount, formats, frame);
}

// Slot 2 of the VPix suite is the host's own business; nobody outside it
// calls it, so it stays empty.
const host::VPixSuite kVPixSuite{&ReleaseFrame, &GetPixels, nullptr, &GetRowBytes};
// These tables are filled by position, so the functions must stand in the order of the suite's
// fields. Two neighbours with the same signature could be swapped without a compile error.
const host::VPix2Suite kVPix2Suite{&GetSize};
const host::VPixCreator2Suite kVPixCreator2Suite{&CreateFrame, &CreateRawBuffer};
const host::LegacySuite kLegacySuite{&TicksPerFrame};
const host::VPixCacheSuite kVPixCacheSuite{&AddCachedFrame, &FindCachedFrame};

// The name and version together are the key under which ReferenceHost files a table. Two rows with
// the same pair would leave only the later one reachable.
const HostSuite kHostSuites[] = {
    {host::kVPixSuiteName, host::kVPixSuiteVersion, &kVPixSuite},
    {host::kVPix2SuiteName, host::kVPix2SuiteVersion, &kVPix2Suite},
    {host::kVPixCreator2SuiteName, host::kVPixCreator2SuiteVersion, &kVPixCreator2Suite},
    {host::kLegacySuiteName, host::kLegacySuiteVersion, &kLegacySuite},
    {host::kVPixCacheSuiteName, host::kVPixCacheSuiteVersion, &kVPixCacheSuite},
};

}  // namespace

std::span<const HostSuite> HostSuites() { return kHostSuites; }

}  // namespace reelwick::refhost
