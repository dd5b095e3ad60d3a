// The built module as a host loads it: by path, through its one entry point.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/HostSession.h"
#include "media/engine/Engine.h"
#include "plugin/hostsdk/Records.h"
#include "plugin/hostsdk/Selectors.h"

namespace {

using reelwick::refhost::HostSession;

class Module : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string message;
    ASSERT_TRUE(session.Load(REELWICK_MODULE_PATH, message)) << message;
  }
  void TearDown() override { media::testing::ResetEngine(); }
  HostSession session;
};

TEST_F(Module, AnswersThroughItsEntryPoint) {
  struct Case {
    std::int32_t selector;
    std::int32_t expected;
  };
  for (const Case c : {Case{2, 3}, Case{56, 3}, Case{100, 3}, Case{-1, 3}, Case{28, 100}, Case{36, 101},
                       Case{reelwick::sel::SelDisposeFile, 3}}) {
    EXPECT_EQ(session.Call(c.selector, nullptr, nullptr), c.expected) << c.selector;
  }
  reelwick::host::PixelFormatRecord record{nullptr, 77};
  EXPECT_EQ(session.Call(reelwick::sel::SelGetIndPixelFormat, nullptr, &record), 5);
  EXPECT_EQ(record.pixelFormat, 77u);
}

TEST_F(Module, StartupAgainstAnOldEngineFailsButFillsTheRecord) {
  // The module and this test share one engine library, so the version seam
  // reaches the module's start-up.
  media::testing::SetReportedVersion(0x0600);
  EXPECT_EQ(session.Startup(), 13);
  const auto& caps = session.Capabilities();
  EXPECT_EQ(caps.at8, 0);
  EXPECT_EQ(caps.at48, 1);
  EXPECT_EQ(caps.at56, 1);
  EXPECT_EQ(caps.at68, 1);
  EXPECT_EQ(caps.at72, 1);
  EXPECT_FALSE(media::Engine::Initialized());
  EXPECT_EQ(session.Shutdown(), 0);

  media::testing::ResetEngine();
  EXPECT_EQ(session.Startup(), 0);
  EXPECT_TRUE(media::Engine::MoviesEntered());
  EXPECT_EQ(session.Shutdown(), 0);
  EXPECT_FALSE(media::Engine::MoviesEntered());
}

}  // namespace
