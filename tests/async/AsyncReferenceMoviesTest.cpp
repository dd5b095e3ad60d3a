// The asynchronous importer made for reference movies, by a host that asks
// for one whatever the description said: it reads only the movie's own
// file, so it serves a movie whose description names the movie itself
// (every frame then the frame selector's) and refuses every other (22,
// nothing to read), whichever reference the media names, the file's
// extension, and whether references are resolved at all.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "host/ReferenceHost.h"
#include "plugin/async/FrameTable.h"
#include "plugin/dv/AsyncImport.h"
#include "plugin/entry/ImportEntry.h"
#include "plugin/entry/Reelwick.h"
#include "plugin/hostsdk/Selectors.h"
#include "plugin/video/PixelFormats.h"
#include "tests/async/AsyncTestSupport.h"
#include "tests/async/DescribedFile.h"
#include "tests/describe/DescribeSupport.h"
#include "tests/support/ReferenceMovies.h"

namespace reelwick {
namespace {

using asynctest::AwaitFrame;
using asynctest::Bytes;
using asynctest::CacheScope;
using asynctest::DescribedFile;
using asynctest::QueueAt;
using asynctest::ScratchFolder;
using describetest::Fixture;
using testfiles::AliasReference;
using testfiles::ReferenceLayout;
using testfiles::SelfReference;
using testfiles::UrlReference;

// The importer selector 46 hands the host, destroyed as the host does.
struct AsyncSession {
  host::AsyncImporterRecord record{};
  std::int32_t result = -1;

  explicit AsyncSession(Reelwick* object) {
    record.object = object;
    result = xImportEntry(sel::SelCreateAsyncImporter, refhost::ReferenceHost::Instance().Context(), &record, nullptr);
  }
  ~AsyncSession() {
    if (record.entry != nullptr && record.asyncImporter != nullptr) {
      record.entry(host::async::kDestroy, record.asyncImporter);
    }
  }
  AsyncSession(const AsyncSession&) = delete;
  AsyncSession& operator=(const AsyncSession&) = delete;
  AsyncReelwick& Importer() const {
    return *static_cast<AsyncReelwick*>(static_cast<Importer::AsyncImporter*>(record.asyncImporter));
  }
};

// The debug switch NXResolveQTDataRefs, as the importer objects read it,
// for one scope.
class ResolveScope {
 public:
  explicit ResolveScope(bool resolve) : saved_(resolveDataRefs) { resolveDataRefs = resolve; }
  ~ResolveScope() { resolveDataRefs = saved_; }
  ResolveScope(const ResolveScope&) = delete;
  ResolveScope& operator=(const ResolveScope&) = delete;

 private:
  bool saved_;
};

// The fixture with each stored frame replaced by the next one's (the last
// by the first): the same layout, another picture at every offset.
Bytes RotatedFrames(const std::string& source) {
  DescribedFile file(source, 90);
  EXPECT_EQ(file.describeResult, 0);
  FrameTable table;
  const Reelwick& object = *file.d.object;
  EXPECT_TRUE(BuildFrameTable(object.movie, object.videoTrackIndex, object.frameDuration, file.frames, &table, true));
  const Bytes original = testfiles::ReadBytes(source);
  Bytes rotated = original;
  for (std::size_t k = 0; k < table.size(); ++k) {
    const FrameTableEntry& next = table[(k + 1) % table.size()];
    EXPECT_EQ(next.size, table[k].size);
    std::copy_n(original.begin() + next.offset, next.size, rotated.begin() + table[k].offset);
  }
  return rotated;
}

TEST(AsyncReferenceMovies, OnlyAMovieWhoseSamplesAreItsOwnIsRead) {
  const ScratchFolder folder;
  const std::string clip = folder.Path("clip.mov");
  const std::string rotated = folder.Path("rotated.mov");
  testfiles::WriteBytes(clip, testfiles::ReadBytes(Fixture("dv_pal.mov")));
  testfiles::WriteBytes(rotated, RotatedFrames(clip));

  struct Case {
    const char* name;
    ReferenceLayout layout;
    bool resolve;
    bool served;  // the importer reads the movie's own file
  };
  const Case cases[] = {
      {"url-over-other-pictures.mov", {{UrlReference("clip.mov")}, 1, rotated}, true, false},
      {"url-absolute-over-other-pictures.qt", {{UrlReference(clip)}, 1, rotated}, true, false},
      {"alias-over-other-pictures.qt", {{AliasReference("clip.mov", clip)}, 1, rotated}, true, false},
      {"alias-over-other-pictures.mov", {{AliasReference("clip.mov", "")}, 1, rotated}, true, false},
      {"self-then-url.mov", {{SelfReference(), UrlReference("rotated.mov")}, 1, clip}, true, true},
      {"url-then-self.mov", {{UrlReference("rotated.mov"), SelfReference()}, 1, clip}, true, false},
      {"url-then-self-naming-self.mov", {{UrlReference("rotated.mov"), SelfReference()}, 2, clip}, true, true},
      {"self-beside-alias.qt", {{SelfReference(), AliasReference("rotated.mov", "")}, 1, clip}, true, true},
      // Unresolved, a reference to another file is still another file's
      // offsets; a missing target is then not even looked for.
      {"unresolved-url-over-other-pictures.mov", {{UrlReference("clip.mov")}, 1, rotated}, false, false},
      {"unresolved-missing.qt", {{UrlReference("missing.mov")}, 1, rotated}, false, false},
      {"unresolved-self-then-url.mov", {{SelfReference(), UrlReference("missing.mov")}, 1, clip}, false, true},
  };
  std::int32_t fileRef = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CacheScope cache;
    const ResolveScope resolve(c.resolve);
    const std::string path = folder.Path(c.name);
    ASSERT_TRUE(testfiles::WriteReferenceMovie(clip, c.layout, path));
    DescribedFile file(path, ++fileRef);
    ASSERT_EQ(file.describeResult, 0);
    ASSERT_GT(file.frames, 2);
    const Reelwick& object = *file.d.object;
    // Both ways of asking for the table give the importer's answer.
    EXPECT_EQ(BuildFrameTable(object.movie, object.videoTrackIndex, object.frameDuration, file.frames, nullptr, false),
              c.served);
    FrameTable table;
    EXPECT_EQ(BuildFrameTable(object.movie, object.videoTrackIndex, object.frameDuration, file.frames, &table, true),
              c.served);
    EXPECT_EQ(table.empty(), !c.served);

    AsyncSession session(file.d.object.get());
    ASSERT_NE(static_cast<void*>(session.record.asyncImporter), nullptr);
    if (!c.served) {
      EXPECT_EQ(session.result, AsyncReelwick::kInitializeFailed);
      EXPECT_TRUE(session.Importer().frameTable.empty());
      for (std::int32_t f = 0; f < file.frames; ++f) {
        EXPECT_EQ(QueueAt(session.Importer(), f * file.ticksPerFrame), AsyncReelwick::kNotReady) << "frame " << f;
      }
      EXPECT_EQ(session.Importer().PendingCount(), 0u);
      continue;
    }
    ASSERT_EQ(session.result, 0);
    ASSERT_EQ(session.Importer().pixelFormat, pixfmt::kDVPAL);
    DescribedFile media(clip, ++fileRef);
    for (std::int32_t f = 0; f < file.frames; ++f) {
      const Bytes expected = media.PassedThrough(f);
      ASSERT_FALSE(expected.empty());
      EXPECT_EQ(file.PassedThrough(f), expected) << "frame " << f;
      EXPECT_EQ(AwaitFrame(session.Importer(), f * file.ticksPerFrame), expected) << "frame " << f;
    }
  }
}

}  // namespace
}  // namespace reelwick
