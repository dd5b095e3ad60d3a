// The built module as a host loads it: by path, through its one entry point.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "host/HostSession.h"
#include "media/engine/Engine.h"
#include "platform/quillon/Console.h"
#include "platform/quillon/ConsoleOutput.h"
#include "platform/quillon/Dir.h"
#include "platform/quillon/Localizer.h"
#include "plugin/hostsdk/FormatRecord.h"
#include "plugin/hostsdk/Records.h"
#include "plugin/hostsdk/Selectors.h"

namespace {

using reelwick::refhost::HostSession;

class Module : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string prefs = ::testing::TempDir() + "reelwick-module/prefs/host/app";
    quillon::filesupport::Dir::SetPrefDir(std::u16string(prefs.begin(), prefs.end()));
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

#if REELWICK_MODULE_OWN_ENGINE
// The Windows module is one file with the engine linked in, so a setting
// of this program's engine does not reach it: it starts on its own, and
// this program's engine is never entered. The preference folder this
// program set is still the module's: the host's libraries' state is shared.
TEST_F(Module, StartsOnItsOwnEngineInTheHostsPreferenceFolder) {
  // A folder of this test's own (the others run beside it), emptied so
  // rule files of an earlier run cannot stand in for this one's.
  const std::string root = ::testing::TempDir() + "reelwick-module-own-engine/";
  std::filesystem::remove_all(root);
  const std::string prefs = root + "prefs/host/app";
  quillon::filesupport::Dir::SetPrefDir(std::u16string(prefs.begin(), prefs.end()));
  const std::string common = root + "prefs/Common/";
  media::testing::SetReportedVersion(0x0600);
  EXPECT_EQ(session.Startup(), 0);
  EXPECT_FALSE(media::Engine::MoviesEntered());
  for (const char* name : {"StratavueQTDepthRulesMk4.xml", "StratavueQTGammaRulesMk4.xml"}) {
    EXPECT_TRUE(std::filesystem::exists(common + name)) << common + name;
  }
  EXPECT_EQ(session.Shutdown(), 0);
}
#else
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
  // Both rule files were written into the shared folder two levels up.
  const std::string common = ::testing::TempDir() + "reelwick-module/prefs/Common/";
  for (const char* name : {"StratavueQTDepthRulesMk4.xml", "StratavueQTGammaRulesMk4.xml"}) {
    EXPECT_TRUE(std::filesystem::exists(common + name)) << common + name;
  }
  EXPECT_EQ(session.Shutdown(), 0);
  EXPECT_FALSE(media::Engine::MoviesEntered());
}
#endif

// The host's libraries are one per process: the console commands the
// module registers are in this program's table while it runs, and the
// texts this program's localizer holds are the ones the module shows.
// Both hold whether the module imports the host's platform library (Linux)
// or carries a copy that finds the host's state (Windows).
TEST_F(Module, WorksOnTheHostLibrariesState) {
  auto& console = quillon::console::CommandRegistry::Instance();
  auto& localizer = quillon::config::Localizer::Get();
  EXPECT_FALSE(console.IsRegistered(u"qt.listdeep"));
  localizer.SetEntry("$$$/Stratavue/Importers/Reelwick/Name1", u"Film QuickTime");
  ASSERT_EQ(session.Startup(), 0);
  for (const char16_t* name : {u"qt.listdeep", u"qt.listgamma"}) {
    EXPECT_TRUE(console.IsRegistered(name));
    quillon::console::OutputStream output;
    EXPECT_TRUE(console.Run(name, {}, output));
    // Each lists the rules the module built from its own codec list.
    EXPECT_NE(output.Text().find(u"apch"), std::u16string::npos) << std::string(output.Text().begin(), output.Text().end());
  }
  reelwick::host::FormatRecord record{};
  ASSERT_EQ(session.Call(reelwick::sel::SelGetIndFormat, nullptr, &record), 0);
  EXPECT_STREQ(record.name, "Film QuickTime");
  localizer.ClearTable();
  EXPECT_EQ(session.Shutdown(), 0);
  EXPECT_FALSE(console.IsRegistered(u"qt.listdeep"));
}

// The format list reaches the module's own resources through its module
// object, so it shows that the load hook ran in the loaded library.
TEST_F(Module, ListsItsFormatsFromItsResources) {
  ASSERT_EQ(session.Startup(), 0);
  std::vector<std::string> extensions;
  std::int32_t index = 0;
  for (; index < 10; ++index) {
    reelwick::host::FormatRecord record{};
    const std::int32_t result =
        session.Call(reelwick::sel::SelGetIndFormat, reinterpret_cast<void*>(static_cast<std::intptr_t>(index)), &record);
    if (result != 0) {
      EXPECT_EQ(result, 301);
      break;
    }
    std::string list;
    for (const char* p = record.extensions; *p != '\0' && p < record.extensions + sizeof record.extensions;
         p += std::strlen(p) + 1) {
      list += std::string(p) + " ";
    }
    extensions.push_back(list);
  }
  EXPECT_EQ(index, 2);
  ASSERT_EQ(extensions.size(), 2u);
  EXPECT_EQ(extensions[0], "mov 3gp 3g2 mp4 m4v m4a qt ");
  EXPECT_EQ(extensions[1], "dv ");
  EXPECT_EQ(session.Shutdown(), 0);
}

// A file's life as a host drives it: open, describe, close, describe again
// (which reopens the movie and answers from the kept description), dispose.
TEST_F(Module, OpensDescribesClosesAndDisposesOfAFile) {
  ASSERT_EQ(session.Startup(), 0);
  const std::string path = std::string(REELWICK_FIXTURES) + "/dv_ntsc.mov";
  const std::u16string widePath(path.begin(), path.end());

  reelwick::host::OpenRecord open{};
  open.path = widePath.c_str();
  ASSERT_EQ(session.Call(reelwick::sel::SelOpenFile, nullptr, &open), 0);
  void* const object = open.object;
  ASSERT_NE(object, nullptr);

  for (int pass = 0; pass < 2; ++pass) {
    reelwick::host::PathRecord pathRecord{};
    pathRecord.path = widePath.c_str();
    reelwick::host::FileInfoRecord info{};
    info.object = object;
    ASSERT_EQ(session.Call(reelwick::sel::SelGetInfo, &pathRecord, &info), 0) << "pass " << pass;
    const void* stored = info.object;
    EXPECT_EQ(stored, object);
    EXPECT_EQ(info.hasPicture, 1);
    EXPECT_EQ(info.hasSound, 1);
    const std::int32_t width = info.width, height = info.height;
    EXPECT_EQ(width, 720);
    EXPECT_EQ(height, 480);
    const std::uint32_t codec = info.codec;
    EXPECT_EQ(codec, 0x64766320u) << "'dvc '";
    const std::int32_t scale = info.rateScale, frame = info.frameDuration;
    EXPECT_EQ(scale, 2997);
    EXPECT_EQ(frame, 100);
    EXPECT_EQ(session.Call(reelwick::sel::SelCloseFile, nullptr, object), 0);
  }
  reelwick::host::DisposeRecord dispose{0};
  EXPECT_EQ(session.Call(reelwick::sel::SelDisposeFile, &dispose, object), 0);
  EXPECT_EQ(dispose.first, -1);

  // A file that does not exist leaves the slot empty and answers the
  // engine's file-not-found code, sign-extended.
  const std::u16string missing = u"/nonexistent/file.mov";
  reelwick::host::OpenRecord none{};
  none.path = missing.c_str();
  EXPECT_EQ(session.Call(reelwick::sel::SelOpenFile, nullptr, &none), -43);
  const void* slot = none.object;
  EXPECT_EQ(slot, nullptr);
  EXPECT_EQ(session.Shutdown(), 0);
}

}  // namespace
