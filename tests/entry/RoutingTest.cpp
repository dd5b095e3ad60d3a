// Where the dispatcher looks for each selector's importer object, and what it
// answers when the object is not there. A handler made to throw shows, in its
// report, which object the dispatcher found: that is the probe, so no
// handler's own behaviour has to be known here.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/tessel/Alert.h"
#include "plugin/entry/Dispatcher.h"
#include "plugin/entry/ImportEntry.h"
#include "plugin/entry/Reelwick.h"
#include "plugin/hostsdk/Records.h"
#include "plugin/hostsdk/ReturnCodes.h"
#include "plugin/hostsdk/Selectors.h"

namespace {

using namespace reelwick;
namespace seam = reelwick::testing;

enum class Place { kNone, kParam2Itself, kParam1Field, kParam2Field };

struct Case {
  std::int32_t selector;
  Place place;
  std::size_t offset;
  // The answer when the place holds no object; -1 when the handler runs
  // without one.
  std::int32_t withoutObject;
};

constexpr std::size_t kAudioObject = offsetof(host::AudioRequestRecord, object);
constexpr std::int32_t kRunsAnyway = -1;

const Case kCases[] = {
    {sel::SelStartup, Place::kNone, 0, kRunsAnyway},
    {sel::SelShutdown, Place::kNone, 0, kRunsAnyway},
    {sel::SelCloseFile, Place::kParam2Itself, 0, kRunsAnyway},
    {sel::SelDisposeFile, Place::kParam2Itself, 0, rc::kUnsupported},
    {sel::SelGetAnalysis, Place::kParam2Field, 0, rc::kUnsupported},
    {sel::SelGetSampleTable, Place::kParam2Field, 0, rc::kUnsupported},
    {sel::SelGetIndFormat, Place::kNone, 0, kRunsAnyway},
    {sel::SelGetUserData, Place::kParam2Field, 0, rc::kUnsupported},
    {sel::SelSetUserData, Place::kParam2Field, 0, rc::kUnsupported},
    {sel::SelGetAudio, Place::kParam2Field, kAudioObject, rc::kUnsupported},
    {sel::SelGetIndPixelFormat, Place::kParam2Field, 0, rc::kNoObject},
    {sel::SelAnswer100, Place::kNone, 0, kRunsAnyway},
    {sel::SelResetAudio, Place::kParam2Field, kAudioObject, rc::kUnsupported},
    {sel::SelGetNextAudio, Place::kParam2Field, kAudioObject, rc::kUnsupported},
    {sel::SelAnswer101, Place::kNone, 0, kRunsAnyway},
    {sel::SelFileOperation, Place::kParam1Field, 0, kRunsAnyway},
    {sel::SelCheckExtension, Place::kParam1Field, 0, rc::kUnsupported},
    {sel::SelTrimFile, Place::kParam2Field, 0, rc::kUnsupported},
    {sel::SelGetFrameSize, Place::kParam1Field, 0, kRunsAnyway},
    {sel::SelCreateAsyncImporter, Place::kParam1Field, 0, rc::kUnsupported},
    {sel::SelGetFrame, Place::kParam2Field, 0, rc::kUnsupported},
    {sel::SelGetTimecode, Place::kParam2Field, 0, rc::kUnsupported},
    {sel::SelSetTimecode, Place::kParam2Field, 0, rc::kUnsupported},
    {sel::SelGetCodecList, Place::kNone, 0, kRunsAnyway},
    {sel::SelGetDVInfo, Place::kParam2Itself, 0, rc::kUnsupported},
};

// Two zeroed host records, large enough for any of them.
struct Records {
  alignas(8) unsigned char param1[512] = {};
  alignas(8) unsigned char param2[512] = {};
};

class Routing : public ::testing::Test {
 protected:
  void SetUp() override {
    seam::ResetFaults();
    seam::ResetAlertFlags();
    Tessel::SetAlertSink([this](const std::string& text) { alerts.push_back(text); });
    Tessel::SetRethrowAfterAlert(false);
    object = CreateImporter(nullptr);
    ASSERT_NE(object, nullptr);
  }
  void TearDown() override {
    delete object;
    seam::ResetFaults();
    seam::ResetAlertFlags();
    Tessel::SetAlertSink(nullptr);
  }

  static std::string Hex(const void* p) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "0x%lx ", static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(p)));
    return buffer;
  }

  static void Put(unsigned char* record, std::size_t offset, void* value) {
    std::memcpy(record + offset, &value, sizeof value);
  }

  std::int32_t Call(const Case& c, Records& records, bool objectInParam2Itself) {
    alerts.clear();
    seam::ResetAlertFlags();
    seam::InjectHandlerFault(c.selector, seam::Fault::kStandardException);
    // A row that takes param2 as the object has no record there: without
    // the object the host passes null.
    void* param2 = records.param2;
    if (c.place == Place::kParam2Itself) param2 = objectInParam2Itself ? object : nullptr;
    return xImportEntry(c.selector, nullptr, records.param1, param2);
  }

  // The handler ran, and its report shows `expected` as the object found.
  void ExpectHandlerSaw(const void* expected, const Case& c) {
    ASSERT_EQ(alerts.size(), 1u) << "selector " << c.selector << ": no handler ran";
    EXPECT_NE(alerts[0].find("importmod:" + Hex(expected)), std::string::npos)
        << "selector " << c.selector << ": " << alerts[0];
    EXPECT_NE(alerts[0].find("selector:" + std::to_string(c.selector) + "."), std::string::npos) << alerts[0];
  }

  Reelwick* object = nullptr;
  std::vector<std::string> alerts;
};

TEST_F(Routing, EachRowFindsTheObjectWhereTheHostKeepsIt) {
  for (const Case& c : kCases) {
    Records records;
    if (c.place == Place::kParam1Field) Put(records.param1, c.offset, object);
    if (c.place == Place::kParam2Field) Put(records.param2, c.offset, object);
    EXPECT_EQ(Call(c, records, c.place == Place::kParam2Itself), rc::kUnsupported) << c.selector;
    ExpectHandlerSaw(c.place == Place::kNone ? nullptr : object, c);
  }
}

TEST_F(Routing, WithoutTheObjectEachRowGivesItsOwnAnswer) {
  for (const Case& c : kCases) {
    if (c.place == Place::kNone) continue;
    Records records;
    const std::int32_t result = Call(c, records, false);
    if (c.withoutObject == kRunsAnyway) {
      EXPECT_EQ(result, rc::kUnsupported) << c.selector;
      ExpectHandlerSaw(nullptr, c);
    } else {
      EXPECT_EQ(result, c.withoutObject) << c.selector;
      EXPECT_TRUE(alerts.empty()) << "selector " << c.selector << " ran its handler without an object";
    }
  }
}

// An object anywhere but in its row's place is not the call's object: every
// other pointer-sized slot of both records is tried.
TEST_F(Routing, AnObjectInAnotherPlaceIsNotFound) {
  for (const Case& c : kCases) {
    if (c.place == Place::kNone) continue;
    for (int which = 1; which <= 2; ++which) {
      for (std::size_t offset = 0; offset <= 32; offset += 4) {
        // A pointer that overlaps the real slot would put part of itself
        // there; only slots clear of it are other places.
        const bool sameRecord = (which == 1 && c.place == Place::kParam1Field) ||
                                (which == 2 && c.place == Place::kParam2Field);
        if (sameRecord && offset < c.offset + sizeof(void*) && c.offset < offset + sizeof(void*)) continue;
        Records records;
        Put(which == 1 ? records.param1 : records.param2, offset, object);
        const std::int32_t result = Call(c, records, false);
        for (const std::string& alert : alerts) {
          EXPECT_EQ(alert.find(Hex(object)), std::string::npos)
              << "selector " << c.selector << " took the object from param" << which << " +" << offset;
        }
        if (c.withoutObject != kRunsAnyway) {
          EXPECT_EQ(result, c.withoutObject) << "selector " << c.selector << ", object in param" << which << " +" << offset;
        }
      }
    }
  }
}

// The description and the open may be working on an object they are making,
// so their reports never show one, not even an object the host already had.
TEST_F(Routing, TheDescriptionAndTheOpenShowNoObject) {
  const Case rows[] = {{sel::SelGetInfo, Place::kParam2Field, offsetof(host::FileInfoRecord, object), 0},
                       {sel::SelOpenFile, Place::kParam2Field, offsetof(host::OpenRecord, object), 0}};
  for (const Case& c : rows) {
    Records records;
    Put(records.param2, c.offset, object);
    EXPECT_EQ(Call(c, records, false), rc::kUnsupported) << c.selector;
    ExpectHandlerSaw(nullptr, c);
    // The host's object stays where it was: nothing new was made for it.
    void* stored = nullptr;
    std::memcpy(&stored, records.param2 + c.offset, sizeof stored);
    EXPECT_EQ(stored, object) << c.selector;
  }
}

// A file row's fault seam fires only once the dispatcher has settled on a
// handler, so the probe above does not run a real handler on these records.
TEST_F(Routing, SelectorsWithoutARowReachNoHandler) {
  for (std::int32_t selector : {2, 10, 15, 26, 31, 38, 41, 48, 51}) {
    Records records;
    Put(records.param1, 0, object);
    Put(records.param2, 0, object);
    alerts.clear();
    seam::InjectHandlerFault(selector, seam::Fault::kStandardException);
    EXPECT_EQ(xImportEntry(selector, nullptr, records.param1, records.param2), rc::kUnsupported) << selector;
    EXPECT_TRUE(alerts.empty()) << selector;
  }
}

}  // namespace
