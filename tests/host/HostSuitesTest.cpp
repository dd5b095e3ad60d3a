#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "AcquiredSuites.h"
#include "host/FrameBuffers.h"
#include "host/TicksPerFrame.h"

namespace reelwick::hosttest {
namespace {

using refhost::ReferenceHost;

// Each suite's table, as served: every slot the importer calls is filled.
bool SlotsFilled(const char* name, const void* table) {
  const std::string suite = name;
  if (suite == host::kVPixSuiteName) {
    const auto* vpix = static_cast<const host::VPixSuite*>(table);
    return vpix->releaseFrame && vpix->getPixels && vpix->getRowBytes;
  }
  if (suite == host::kVPix2SuiteName) return static_cast<const host::VPix2Suite*>(table)->getSize != nullptr;
  if (suite == host::kVPixCreator2SuiteName) {
    const auto* creator = static_cast<const host::VPixCreator2Suite*>(table);
    return creator->createFrame && creator->createRawBuffer;
  }
  if (suite == host::kLegacySuiteName) return static_cast<const host::LegacySuite*>(table)->ticksPerFrame != nullptr;
  return false;
}

class HostSuitesServed : public ::testing::Test {
 protected:
  void TearDown() override { ReferenceHost::Instance().Reset(); }
  host::SuiteBroker* broker = host::Broker(ReferenceHost::Instance().Context());
};

// The host serves its own suites without anybody registering them, only at
// their own versions, and serves them again after a test's Reset.
TEST_F(HostSuitesServed, EachSuiteByItsNameAndVersionOnly) {
  ASSERT_NE(broker, nullptr);
  struct Case {
    const char* name;
    std::int32_t version;
  };
  const Case cases[] = {{host::kVPixSuiteName, host::kVPixSuiteVersion},
                        {host::kVPix2SuiteName, host::kVPix2SuiteVersion},
                        {host::kVPixCreator2SuiteName, host::kVPixCreator2SuiteVersion},
                        {host::kLegacySuiteName, host::kLegacySuiteVersion}};
  static const int kStandIn = 0;
  for (int pass = 0; pass < 2; ++pass) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " pass " + std::to_string(pass));
      const void* suite = nullptr;
      ASSERT_EQ(broker->acquireSuite(c.name, c.version, &suite), 0);
      EXPECT_TRUE(SlotsFilled(c.name, suite));
      EXPECT_EQ(broker->releaseSuite(c.name, c.version), 0);
      for (std::int32_t wrong : {c.version - 1, c.version + 1, 0}) {
        const void* untouched = &kStandIn;
        EXPECT_LT(broker->acquireSuite(c.name, wrong, &untouched), 0) << wrong;
        EXPECT_EQ(untouched, &kStandIn);
      }
      // A test's stand-in replaces the host's suite until Reset.
      ReferenceHost::Instance().RegisterSuite(c.name, c.version, &kStandIn);
      ASSERT_EQ(broker->acquireSuite(c.name, c.version, &suite), 0);
      EXPECT_EQ(suite, &kStandIn);
    }
    ReferenceHost::Instance().Reset();
  }
  // Names are matched whole and with their case.
  const void* untouched = &kStandIn;
  EXPECT_LT(broker->acquireSuite("Veltrane VPix", 1, &untouched), 0);
  EXPECT_LT(broker->acquireSuite("veltrane vpix suite", 1, &untouched), 0);
  EXPECT_EQ(untouched, &kStandIn);
}

// Ticks per frame through the legacy suite: exact for every common rate at
// any time scale that states it, rounded to the nearest tick otherwise.
TEST_F(HostSuitesServed, TicksPerFrameAreExactForCommonRatesAndRoundedOtherwise) {
  const host::LegacySuite* legacy =
      AcquiredSuites::Acquire<host::LegacySuite>(host::kLegacySuiteName, host::kLegacySuiteVersion);
  ASSERT_NE(legacy, nullptr);
  ASSERT_EQ(refhost::kTicksPerSecond, 254016000000);
  struct Case {
    std::int32_t rateScale, frameDuration;
    std::int64_t ticks;
  };
  const Case cases[] = {
      {24, 1, 10584000000},
      {25, 1, 10160640000},
      {30, 1, 8467200000},
      {50, 1, 5080320000},
      {60, 1, 4233600000},
      {24000, 1001, 10594584000},
      {30000, 1001, 8475667200},
      {60000, 1001, 4237833600},
      // The same rates at other time scales.
      {600, 25, 10584000000},
      {2400, 100, 10584000000},
      {12800, 512, 10160640000},
      {48000, 2002, 10594584000},
      {90000, 3003, 8475667200},
      {120000, 2002, 4237833600},
      // 29.97 and 59.94 written as hundredths are not the 1000/1001 rates:
      // 37 divides 2997 and not the tick rate, so they round.
      {2997, 100, 8475675676},  // 8475675675.68
      {5994, 100, 4237837838},  // 4237837837.84
      {11, 1, 23092363636},     // .36 down
      {13, 1, 19539692308},     // .69 up
      {8192, 1, 31007813},      // exactly .5: away from zero
      {INT32_MAX, 1, 118},
      {INT32_MAX, INT32_MAX, 254016000000},
      {1, 36310201, 9223372017216000000},  // the longest frame that fits 64 bits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.rateScale) + "/" + std::to_string(c.frameDuration));
    std::int64_t ticks = -1;
    EXPECT_EQ(legacy->ticksPerFrame(c.rateScale, c.frameDuration, &ticks), 0);
    EXPECT_EQ(ticks, c.ticks);
  }
  // 72620404 frames of a second come to more than 2^64 ticks, and wrapped
  // round they would look like a small, plausible answer.
  const Case bad[] = {{0, 1, 0}, {-25, 1, 0},      {INT32_MIN, 1, 0}, {25, 0, 0},       {25, -1, 0},
                      {0, 0, 0}, {1, 36310202, 0}, {1, 72620404, 0},  {1, INT32_MAX, 0}};
  for (const Case& c : bad) {
    SCOPED_TRACE(std::to_string(c.rateScale) + "/" + std::to_string(c.frameDuration));
    std::int64_t ticks = -1;
    EXPECT_LT(legacy->ticksPerFrame(c.rateScale, c.frameDuration, &ticks), 0);
    EXPECT_EQ(ticks, -1);
  }
  EXPECT_LT(legacy->ticksPerFrame(25, 1, nullptr), 0);
}

}  // namespace
}  // namespace reelwick::hosttest
