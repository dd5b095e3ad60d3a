#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "host/FrameBuffers.h"
#include "host/TicksPerFrame.h"
#include "plugin/entry/ImporterSelectors.h"
#include "plugin/hostsdk/FrameRecords.h"
#include "plugin/video/FrameImport.h"
#include "plugin/video/PixelFormats.h"
#include "tests/async/AsyncTestSupport.h"
#include "tests/describe/DescribeSupport.h"

// Real files described as a host describes them, for the tests that set
// the asynchronous importer's frames beside the frame selector's.
namespace reelwick::asynctest {

// The rule sets a started plug-in has, as the frame selector needs them.
class RuleSets : public ::testing::Environment {
 public:
  void SetUp() override {
    host::CapabilityRecord capabilities{};
    ASSERT_EQ(SelStartup(&capabilities), 0);
  }
  void TearDown() override { SelShutdown(); }
};
inline ::testing::Environment* const kRuleSets = ::testing::AddGlobalTestEnvironment(new RuleSets);

// A file described as a host describes it, under a file reference of its
// own, with what the frame selector passes through for each frame.
struct DescribedFile {
  describetest::Describer d;
  std::int32_t describeResult = 0;
  std::int64_t ticksPerFrame = 0;
  std::int32_t frames = 0;
  std::uint32_t format = 0;  // the first format offered

  DescribedFile(const std::string& path, std::int32_t fileRef) : d(path) {
    d.object->AcquireSuites();
    describeResult = d.Call();
    d.object->fileRef = fileRef;
    if (d.object->noFrameRate) {
      frames = 1;  // one picture, shown at every time, as the tool plays it
    } else if (d.object->frameDuration > 0) {
      frames = d.object->duration / d.object->frameDuration;
      refhost::TicksPerFrame(d.object->rateScale, d.object->frameDuration, &ticksPerFrame);
    }
    host::PixelFormatRecord offered{};
    offered.object = d.object.get();
    if (SelGetIndPixelFormat(d.object.get(), 0, &offered) == 0) format = offered.pixelFormat;
  }
  ~DescribedFile() { SelCloseFile(d.object.get()); }
  DescribedFile(const DescribedFile&) = delete;
  DescribedFile& operator=(const DescribedFile&) = delete;

  // The frame selector's frame in the stored format, whole buffer.
  Bytes PassedThrough(std::int32_t frame) {
    host::FrameFormatEntry entry{0, 0, format};
    host::FrameRequestRecord request{};
    request.object = d.object.get();
    request.time = frame * ticksPerFrame;
    request.formats = &entry;
    request.formatCount = 1;
    host::VPixHandle handle = nullptr;
    request.frame = &handle;
    if (SelGetFrame(d.object.get(), &request) != 0) return {};
    Bytes bytes = asynctest::FrameBytes(handle);
    refhost::FrameBuffers::Instance().Release(handle);
    return bytes;
  }
};

}  // namespace reelwick::asynctest
