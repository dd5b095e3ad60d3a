#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "MovieTestSupport.h"
#include "tests/support/FixtureFiles.h"
#include "host/ReferenceHost.h"
#include "plugin/entry/ImportEntry.h"
#include "plugin/entry/Reelwick.h"
#include "plugin/hostsdk/Records.h"
#include "plugin/hostsdk/Selectors.h"

namespace reelwick {
namespace {

using testsupport::U16;

// The open selector as the host calls it, through the entry point: a new
// object is made for an empty slot, kept there when the open succeeds and
// given up again when it fails.
struct HostOpen {
  std::int32_t code = 0;
  std::int32_t flag = -5;
  host::OpenRecord record{};
};

void Open(const std::u16string& path, HostOpen& open) {
  open.record.path = path.c_str();
  open.record.fileRef = 41;
  open.code = xImportEntry(sel::SelOpenFile, refhost::ReferenceHost::Instance().Context(), &open.flag, &open.record);
}

void Dispose(HostOpen& open) {
  if (open.record.object == nullptr) return;
  host::DisposeRecord record{0};
  EXPECT_EQ(xImportEntry(sel::SelDisposeFile, refhost::ReferenceHost::Instance().Context(), &record,
                         open.record.object),
            0);
  EXPECT_EQ(record.first, -1);
  open.record.object = nullptr;
}

TEST(OpenSelectorTest, EveryFixtureOpensThroughTheEntryPoint) {
  std::vector<std::string> files;
  for (const std::string& name : testfiles::FixtureMovieNames(REELWICK_FIXTURES)) {
    files.push_back(std::string(REELWICK_FIXTURES) + "/" + name);
  }
  ASSERT_GE(files.size(), 10u);
  for (const std::string& file : files) {
    const std::u16string path = U16(file);
    HostOpen open;
    Open(path, open);
    EXPECT_EQ(open.code, 0) << file;
    EXPECT_EQ(open.flag, 1) << file;
    ASSERT_NE(open.record.object, nullptr) << file;
    const auto* object = static_cast<const Reelwick*>(open.record.object);
    EXPECT_NE(object->movie, nullptr) << file;
    EXPECT_EQ(object->fileRef, 41) << file;
    // A second open of the same object finds the movie open.
    Open(path, open);
    EXPECT_EQ(open.code, 0) << file;
    EXPECT_EQ(open.flag, 1) << file;
    Dispose(open);
  }
}

TEST(OpenSelectorTest, AMissingFileAnswersFileNotFoundSignExtendedAndLeavesTheSlotEmpty) {
  const std::u16string path = U16(::testing::TempDir() + "no_such_movie.mov");
  HostOpen open;
  Open(path, open);
  EXPECT_EQ(open.code, -43);
  EXPECT_EQ(static_cast<std::uint32_t>(open.code), 0xFFFFFFD5u);
  EXPECT_EQ(open.flag, 0);
  EXPECT_EQ(open.record.object, nullptr);
}

}  // namespace
}  // namespace reelwick
