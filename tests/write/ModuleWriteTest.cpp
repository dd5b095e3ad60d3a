// The write selectors as a host reaches them: through the loaded module's
// one entry point, on a file the host opened and described first.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "host/HostSession.h"
#include "platform/quillon/Dir.h"
#include "platform/vlt/Application.h"
#include "plugin/hostsdk/FileOperationRecord.h"
#include "plugin/hostsdk/Records.h"
#include "plugin/hostsdk/Selectors.h"
#include "plugin/hostsdk/TimecodeRecord.h"
#include "plugin/hostsdk/TrimRecord.h"
#include "plugin/hostsdk/UserDataRecord.h"
#include "tests/write/WriteSupport.h"

namespace reelwick::writetest {
namespace {

using refhost::HostSession;

class ModuleWrite : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's folder.
    prefs_ = std::filesystem::temp_directory_path() / ("reelwick-write-module-" + std::to_string(::getpid()));
    const std::string prefs = (prefs_ / "host/app").string();
    // Set before the module is loaded and started, so the folder is already the test's own when
    // startup code runs. The char-by-char widening holds for ASCII paths.
    quillon::filesupport::Dir::SetPrefDir(std::u16string(prefs.begin(), prefs.end()));
    std::string message;
    // A fatal failure here skips the test body, but GoogleTest still calls TearDown.
    ASSERT_TRUE(session.Load(REELWICK_MODULE_PATH, message)) << message;
    ASSERT_EQ(session.Startup(), 0);
    // Another host than the editing application, which writes nothing.
    VLT::SetApplicationType(VLT::ApplicationType::Encoder);
  }
  void TearDown() override {
    session.Shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(prefs_, ignored);
  }

  // Opens and describes a file as a host does; the object, or null.
  void* OpenAndDescribe(const std::u16string& path) {
    host::OpenRecord open{};
    open.path = path.c_str();
    std::int32_t opened = 0;
    if (session.Call(sel::SelOpenFile, &opened, &open) != 0) return nullptr;
    host::PathRecord pathRecord{};
    pathRecord.path = path.c_str();
    host::FileInfoRecord info{};
    info.object = open.object;
    // Not fatal, because ASSERT_EQ cannot be used in a function that returns a value; the object
    // still goes back to the caller, who has to close it.
    EXPECT_EQ(session.Call(sel::SelGetInfo, &pathRecord, &info), 0);
    return open.object;
  }
  void CloseAndDispose(void* object) {
    host::DisposeRecord disposed{};
    session.Call(sel::SelCloseFile, nullptr, object);
    session.Call(sel::SelDisposeFile, &disposed, object);
  }

  HostSession session;
  std::filesystem::path prefs_;
};

// One object goes through all the steps, and each step works on the file as the earlier ones saved
// it, so their order matters: the trim and the copy come after both edits.
TEST_F(ModuleWrite, TimecodeUserDataTrimAndCopyThroughTheEntryPoint) {
  TempDir dir;
  // Holds ".MP4" but ends in ".mov", so the extension check below must go by the last extension
  // only.
  const std::string file = dir.Copy("dv_pal.mov", "clip.MP4.mov");
  const std::u16string path = U16(file);
  // Taken before any write, to show later that the two edits left the frames alone.
  const auto frames = FrameMd5(file);
  void* object = OpenAndDescribe(path);
  ASSERT_NE(object, nullptr);

  host::TimecodeRecord timecode{};
  timecode.object = object;
  std::strcpy(timecode.trackStartText, "00:00:20:00");
  timecode.trackTimeScale = 25;
  std::strcpy(timecode.trackReelName, "ENTRY");
  EXPECT_EQ(session.Call(sel::SelSetTimecode, nullptr, &timecode), 0);
  EXPECT_EQ(Probe(file, "stream_tags=timecode", "v:0"), "00:00:20:00");
  EXPECT_EQ(Probe(file, "stream_tags=reel_name", "d:0"), "ENTRY");
  // The DV pull-down of the first frame is kept for the next description.
  {
    // In a scope of its own, so this second view of the file is gone before the next selector
    // writes to it.
    auto saved = OpenMovie(file);
    ASSERT_TRUE(saved);
    const auto* pulldown = saved->userData.Find(media::FourCC("vd42"), 1);
    ASSERT_NE(pulldown, nullptr);
    EXPECT_EQ(pulldown->data.size(), 12u);
  }

  std::uint8_t item[4] = {'t', 'e', 's', 't'};
  host::UserDataRecord userData{};
  userData.object = object;
  userData.itemType = media::FourCC("wrtr");
  userData.itemSize = sizeof item;
  userData.itemBuffer = item;
  EXPECT_EQ(session.Call(sel::SelSetUserData, nullptr, &userData), 0);
  std::uint8_t back[8] = {};
  host::UserDataRecord read{};
  read.object = object;
  read.itemType = media::FourCC("wrtr");
  // Goes in as the room in the buffer, 8 bytes, and comes back as the item's length, 4.
  read.itemSize = sizeof back;
  read.itemBuffer = back;
  EXPECT_EQ(session.Call(sel::SelGetUserData, nullptr, &read), 0);
  EXPECT_EQ(read.itemSize, 4);
  EXPECT_EQ(std::memcmp(back, item, 4), 0);
  EXPECT_EQ(FrameMd5(file), frames);

  const std::u16string trimmed = U16(dir.Path("trimmed.mov"));
  host::PathRecord source{};
  source.path = path.c_str();
  host::TrimRecord trim{};
  trim.object = object;
  trim.trimStart = 4;
  trim.trimEnd = 6;
  trim.destinationPath = trimmed.c_str();
  trim.timeBase = 25;
  EXPECT_EQ(session.Call(sel::SelTrimFile, &source, &trim), 0);
  // Start 4 and end 6 give six frames, so trimEnd acts as a length; as an end position it would
  // give two or three.
  EXPECT_EQ(FrameHashes(dir.Path("trimmed.mov"), "-map 0:v").size(), 6u);

  host::ExtensionRecord extension{object};
  EXPECT_EQ(session.Call(sel::SelCheckExtension, &extension, nullptr), 0);  // ".mov"

  const std::u16string copy = U16(dir.Path("copy.mov"));
  // moveFile stays 0 from the initializer, which makes this a copy. A copy also switches the
  // object to the target file, so a write through the object after this call would no longer reach
  // the source.
  host::FileOperationRecord operation{};
  operation.object = object;
  operation.sourcePath = path.c_str();
  operation.targetPath = copy.c_str();
  EXPECT_EQ(session.Call(sel::SelFileOperation, &operation, nullptr), 0);
  EXPECT_EQ(ReadBytes(dir.Path("copy.mov")), ReadBytes(file));
  CloseAndDispose(object);

  // A plain copy without an object reaches its handler too.
  const std::u16string plain = U16(dir.Path("plain.mov"));
  // The object stays null. That is enough for a copy, while the same record with moveFile set is
  // refused with 4.
  host::FileOperationRecord withoutObject{};
  withoutObject.sourcePath = path.c_str();
  withoutObject.targetPath = plain.c_str();
  EXPECT_EQ(session.Call(sel::SelFileOperation, &withoutObject, nullptr), 0);
  EXPECT_TRUE(std::filesystem::exists(dir.Path("plain.mov")));
  withoutObject.moveFile = 1;
  EXPECT_EQ(session.Call(sel::SelFileOperation, &withoutObject, nullptr), 4);
}

}  // namespace
}  // namespace reelwick::writetest
