// The sample table selector through the loaded module, as a host asks for
// it: the size first, then the table in an array of that size (with the
// reference host's guard bytes after it). Both calls must agree on every
// fixture in every state an importer object goes through, or a host that
// sized its array by the first call has its memory written past.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/GuardBytes.h"
#include "host/HostSession.h"
#include "media/engine/Engine.h"
#include "platform/quillon/Dir.h"
#include "plugin/hostsdk/AnalysisRecord.h"
#include "plugin/hostsdk/Records.h"
#include "plugin/hostsdk/Selectors.h"
#include "tests/support/FixtureFiles.h"

namespace {

using reelwick::refhost::Guarded;
using reelwick::refhost::HostSession;
namespace host = reelwick::host;
namespace sel = reelwick::sel;

struct Answer {
  std::int32_t result = 0;
  std::int32_t byteCount = 0;
  bool operator==(const Answer&) const = default;
};

class SampleTableStates : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string prefs = ::testing::TempDir() + "reelwick-table-states/prefs/host/app";
    quillon::filesupport::Dir::SetPrefDir(std::u16string(prefs.begin(), prefs.end()));
    std::string message;
    ASSERT_TRUE(session.Load(REELWICK_MODULE_PATH, message)) << message;
    ASSERT_EQ(session.Startup(), 0);
  }
  void TearDown() override {
    session.Shutdown();
    media::testing::ResetEngine();
  }

  // Both calls; the second into a guarded array of exactly the size the
  // first stated. The session checks the guard after the call.
  void AskTwice(void* object, const std::string& state, std::vector<Answer>& answers) {
    SCOPED_TRACE(state);
    Guarded<host::SampleTableRecord> record("the sample table record");
    record->object = object;
    record->byteCount = 0x5A5A5A5A;
    Answer sized;
    sized.result = session.Call(sel::SelGetSampleTable, nullptr, record.Get());
    sized.byteCount = record->byteCount;
    // Without a table (1) the count is not the host's to read: nothing or 0
    // was written there.
    const std::int32_t stated = sized.result == 0 ? sized.byteCount : 0;
    ASSERT_GE(stated, 0);
    ASSERT_EQ(stated % 8, 0);
    if (sized.result != 0) {
      EXPECT_TRUE(sized.byteCount == 0 || sized.byteCount == 0x5A5A5A5A) << sized.byteCount;
    }
    Guarded<host::SampleTableEntry> array("the sample table's array", static_cast<std::size_t>(stated) / 8);
    // A host whose first answer was an empty table may still ask with an
    // array (of no entries): the answer must not change.
    record->entries = array.Get();
    record->byteCount = 0x5A5A5A5A;
    Answer filled;
    filled.result = session.Call(sel::SelGetSampleTable, nullptr, record.Get());
    filled.byteCount = record->byteCount;
    EXPECT_EQ(filled, sized) << "the call with an array answered " << filled.result << " with "
                             << filled.byteCount << " bytes, the one without " << sized.result << " with "
                             << sized.byteCount;
    if (sized.result == 0) {
      EXPECT_GT(sized.byteCount, 0);
    }
    answers.push_back(sized);
  }

  HostSession session;
};

TEST_F(SampleTableStates, BothCallsAgreeInEveryStateOfEveryFixture) {
  const std::string root = REELWICK_FIXTURES;
  std::size_t listedUndescribed = 0, opened = 0, listedDescribed = 0;
  for (const std::string& name : reelwick::testfiles::FixtureMovieNames(root)) {
    SCOPED_TRACE(name);
    const std::string path = root + "/" + name;
    const std::u16string wide(path.begin(), path.end());
    host::OpenRecord open{};
    open.path = wide.c_str();
    std::int32_t openFlag = 0;
    if (session.Call(sel::SelOpenFile, &openFlag, &open) != 0) continue;
    ++opened;
    void* const object = open.object;
    std::vector<Answer> answers;
    AskTwice(object, "open, not described yet", answers);
    host::PathRecord pathRecord{};
    pathRecord.path = wide.c_str();
    Guarded<host::FileInfoRecord> info("the file information record");
    info->object = object;
    const std::int32_t described = session.Call(sel::SelGetInfo, &pathRecord, info.Get());
    AskTwice(object, "described (" + std::to_string(described) + ")", answers);
    session.Call(sel::SelCloseFile, nullptr, object);
    AskTwice(object, "closed", answers);
    EXPECT_EQ(answers.back().result, 1) << "a closed file has no movie to list";
    session.Call(sel::SelGetInfo, &pathRecord, info.Get());
    AskTwice(object, "described again after the close", answers);
    if (described == 0) {
      EXPECT_EQ(answers[3], answers[1]) << "reopening lists the same table";
    }
    if (answers[0].result == 0) ++listedUndescribed;
    if (answers[1].result == 0) ++listedDescribed;
    host::DisposeRecord disposed{};
    session.Call(sel::SelCloseFile, nullptr, object);
    session.Call(sel::SelDisposeFile, &disposed, object);
  }
  // Before the description there is no frame duration to count frames in.
  EXPECT_EQ(listedUndescribed, 0u);
  EXPECT_GE(opened, 30u);
  EXPECT_GE(listedDescribed, 25u);
}

}  // namespace
