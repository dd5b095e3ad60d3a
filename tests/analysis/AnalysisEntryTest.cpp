/*
 * Sends the analysis, sample table and timecode selectors through xImportEntry against one
 * synthetic movie made of a video track and a timecode track. The first half puts a filled-in
 * object in each record and checks a result read from that movie. The second half repeats the
 * selectors with a null object and then with no record, expecting a refusal that leaves the
 * record's bytes alone.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "plugin/entry/ImportEntry.h"
#include "plugin/entry/Reelwick.h"
#include "plugin/hostsdk/AnalysisRecord.h"
#include "plugin/hostsdk/ReturnCodes.h"
#include "plugin/hostsdk/Selectors.h"
#include "plugin/hostsdk/TimecodeRecord.h"
#include "tests/analysis/SyntheticMovie.h"
#include "tests/analysis/TestMemoryServices.h"

namespace reelwick::analysistest {
namespace {

// Selectors 12, 13 and 52 reach their handlers through the entry point,
// each finding the object in the first field of its record; without an
// object they answer "not supported" and touch nothing.
TEST(AnalysisEntry, SelectorsFindTheirObjectInTheRecord) {
  TestMemoryServices memory;
  auto* context = const_cast<host::HostContext*>(memory.Context());
  TrackPlan timecode;
  timecode.mediaType = media::FourCC("tmcd");
  timecode.timeScale = 25;
  timecode.description = TimecodeDescription(0, 25, 1, 25, "ENTRY");
  // Frame 250 at 25 frames per second is 10 seconds, hence the 00:00:10:00 expected from the
  // timecode selector below.
  timecode.samples.push_back({100, 4, true, FrameNumber(250)});
  auto movie = BuildSyntheticMovie(ScratchPath("entry.bin"), 600,
                                   {VideoTrack(600, {20, 20, 20}), timecode});
  // The object gets a bare pointer, so movie has to outlive every call made with it; 600 over 20
  // is 30 frames per second.
  Reelwick object;
  object.movie = movie.get();
  object.rateScale = 600;
  object.frameDuration = 20;

  std::vector<char> text(host::kAnalysisTextCapacity);
  host::AnalysisRecord analysis{};
  analysis.object = &object;
  analysis.text = text.data();
  EXPECT_EQ(xImportEntry(sel::SelGetAnalysis, context, nullptr, &analysis), rc::kSuccess);
  EXPECT_NE(std::strstr(text.data(), "Reel name = ENTRY"), nullptr) << text.data();

  host::SampleTableRecord table{};
  table.object = &object;
  EXPECT_EQ(xImportEntry(sel::SelGetSampleTable, context, nullptr, &table), rc::kSuccess);
  EXPECT_EQ(table.byteCount, 24);

  host::TimecodeRecord timecodeRecord{};
  timecodeRecord.object = &object;
  EXPECT_EQ(xImportEntry(sel::SelGetTimecode, context, nullptr, &timecodeRecord), rc::kSuccess);
  EXPECT_STREQ(timecodeRecord.trackStartText, "00:00:10:00");

  for (std::int32_t selector : {sel::SelGetAnalysis, sel::SelGetSampleTable, sel::SelGetTimecode}) {
    // Zeroing just the first pointer's width makes the object field null, while the 0x5A filler
    // lets the comparison with the copy reveal a write elsewhere in these 512 bytes.
    std::vector<std::uint8_t> record(512, 0x5A);
    std::memset(record.data(), 0, sizeof(void*));
    const std::vector<std::uint8_t> before = record;
    EXPECT_EQ(xImportEntry(selector, context, nullptr, record.data()), rc::kUnsupported) << selector;
    EXPECT_EQ(record, before) << selector;
    EXPECT_EQ(xImportEntry(selector, context, nullptr, nullptr), rc::kUnsupported) << selector;
  }
}

}  // namespace
}  // namespace reelwick::analysistest
