// The entry point and dispatcher, called in-process so that the dispatcher's
// fault seams can make handlers throw on demand.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "media/components/ComponentRegistry.h"
#include "media/engine/Engine.h"
#include "media/movie/Movie.h"
#include "media/movie/MovieSource.h"
#include "platform/quillon/Console.h"
#include "platform/quillon/Dir.h"
#include "platform/tessel/Alert.h"
#include "platform/turnstile/Lock.h"
#include "plugin/entry/Dispatcher.h"
#include "plugin/entry/ImportEntry.h"
#include "plugin/entry/Reelwick.h"
#include "plugin/hostsdk/FourCC.h"
#include "plugin/hostsdk/FrameRecords.h"
#include "plugin/hostsdk/Records.h"
#include "plugin/hostsdk/ReturnCodes.h"
#include "plugin/hostsdk/Selectors.h"
#include "plugin/quicktime/Environment.h"

namespace {

using namespace reelwick;
namespace seam = reelwick::testing;

// The fixture works on process-wide state: injected faults, the flags that limit alerts to one per
// kind, the alert sink and the engine. Both SetUp and TearDown reset the faults and flags, so a
// test starts with every kind of alert still unreported.
class Dispatch : public ::testing::Test {
 protected:
  void SetUp() override {
    // Start-up writes the rule files two levels above the preference
    // folder; keep them out of the user's own configuration.
    quillon::filesupport::Dir::SetPrefDir(u"" + TempPrefs());
    seam::ResetFaults();
    seam::ResetAlertFlags();
    // The sink captures this fixture, so TearDown has to take it out before the fixture is
    // destroyed.
    Tessel::SetAlertSink([this](const std::string& text) { alerts.push_back(text); });
    Tessel::SetRethrowAfterAlert(false);
  }
  void TearDown() override {
    seam::ResetFaults();
    seam::ResetAlertFlags();
    Tessel::SetAlertSink(nullptr);
    Tessel::SetRethrowAfterAlert(false);
    // Drops a reported version or a running engine that a test leaves behind, even when it stopped
    // at a failed assertion.
    media::testing::ResetEngine();
  }

  // Widens byte by byte, which is right only for an ASCII temporary path. Two levels above the
  // returned folder is prefs, still inside the test's own directory.
  static std::u16string TempPrefs() {
    const std::string path = ::testing::TempDir() + "reelwick-dispatch/prefs/host/app";
    return std::u16string(path.begin(), path.end());
  }

  // Gives the digits that follow "importmod:0x" in the alert texts: lower case, no prefix and no
  // padding, so null gives "0".
  static std::string Hex(const void* p) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%lx", static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(p)));
    return buffer;
  }

  // Packed record fields cannot be bound to references, as the test macros
  // do, so they are read into a value first.
  static const void* Stored(const void* field) { return field; }

  std::vector<std::string> alerts;
};

TEST_F(Dispatch, UnsupportedSelectorsAnswerThree) {
  // The list mixes gaps between the supported selectors with values outside their range, both
  // negative and large. The last entry is the lowest 32-bit value, written as a subtraction
  // because 2147483648 does not fit an int literal.
  const std::int32_t unsupported[] = {2, 3, 4, 5, 6, 7, 10, 11, 15, 22, 26, 31, 35, 38, 41, 42, 48, 51, 56, 57, 100, -1,
                                      -2147483647 - 1};
  for (std::int32_t selector : unsupported) {
    EXPECT_EQ(xImportEntry(selector, nullptr, nullptr, nullptr), rc::kUnsupported) << selector;
  }
  EXPECT_EQ(inEntry, 0);
}

TEST_F(Dispatch, FixedAnswers) {
  EXPECT_EQ(xImportEntry(sel::SelAnswer100, nullptr, nullptr, nullptr), 100);
  EXPECT_EQ(xImportEntry(sel::SelAnswer101, nullptr, nullptr, nullptr), 101);
}

TEST_F(Dispatch, DisposeWithoutObjectAnswersThreeAndTouchesNothing) {
  // 1234 is a marker: a dispose that went ahead would replace it with -1, as the next test shows.
  host::DisposeRecord record{1234};
  EXPECT_EQ(xImportEntry(sel::SelDisposeFile, nullptr, &record, nullptr), rc::kUnsupported);
  EXPECT_EQ(record.first, 1234);
}

TEST_F(Dispatch, DisposeClosesMarksTheRecordAndDeletesTheObject) {
  // Made without host services. The dispose call below takes over the object, so the test must not
  // delete it.
  Reelwick* object = CreateImporter(nullptr);
  ASSERT_NE(object, nullptr);
  host::DisposeRecord record{1234};
  // The sanitizer build reports a leak if the object survives.
  EXPECT_EQ(xImportEntry(sel::SelDisposeFile, nullptr, &record, object), rc::kSuccess);
  EXPECT_EQ(record.first, -1);
}

TEST_F(Dispatch, PixelFormatWithoutObjectAnswersFiveAndWritesNothing) {
  // The record travels as param2 here and names its object itself. With that pointer null the
  // answer is its own code, not the "unsupported" of the other rows, and the marker value must
  // survive.
  host::PixelFormatRecord record{nullptr, 0xDEADBEEF};
  EXPECT_EQ(xImportEntry(sel::SelGetIndPixelFormat, nullptr, nullptr, &record), rc::kNoObject);
  EXPECT_EQ(record.pixelFormat, 0xDEADBEEFu);
  EXPECT_EQ(record.object, nullptr);
}

TEST_F(Dispatch, StartupWritesCapabilitiesWhetherOrNotTheEngineStarts) {
  struct Case {
    std::uint16_t version;
    std::int32_t expected;
  };
  for (const Case c : {Case{0x0600, rc::kStartupFailed}, Case{0x0760, rc::kSuccess}, Case{0x0700, rc::kSuccess}}) {
    // Each case needs a fresh engine, and the reset has to come before the version is set, or it
    // could undo the setting.
    media::testing::ResetEngine();
    media::testing::SetReportedVersion(c.version);
    host::CapabilityRecord caps;
    // The fill tells a written zero from an untouched field: at8 must go from 0x5A5A5A5A to 0,
    // while word0 and word13 must keep the pattern.
    std::memset(&caps, 0x5A, sizeof caps);
    EXPECT_EQ(xImportEntry(sel::SelStartup, nullptr, &caps, nullptr), c.expected) << std::hex << c.version;
    EXPECT_EQ(caps.at8, 0);
    EXPECT_EQ(caps.at48, 1);
    EXPECT_EQ(caps.at56, 1);
    EXPECT_EQ(caps.at68, 1);
    EXPECT_EQ(caps.at72, 1);
    EXPECT_EQ(caps.word0[0], 0x5A5A5A5Au) << "a field the plug-in does not own was written";
    EXPECT_EQ(caps.word13, 0x5A5A5A5Au);
    // A failed start leaves the engine stopped, a good one leaves it running.
    EXPECT_EQ(media::Engine::MoviesEntered(), c.expected == rc::kSuccess);
    EXPECT_EQ(media::Engine::Initialized(), c.expected == rc::kSuccess);
    // The rule sets exist, with their console commands, only after a
    // successful start, and go at shutdown.
    const bool started = c.expected == rc::kSuccess;
    EXPECT_EQ(depthRules != nullptr, started);
    EXPECT_EQ(gammaRules != nullptr, started);
    auto& console = quillon::console::CommandRegistry::Instance();
    EXPECT_EQ(console.IsRegistered(u"qt.listdeep"), started);
    EXPECT_EQ(console.IsRegistered(u"qt.listgamma"), started);
    // Shutdown has to succeed after a failed start as well, when there are no rule sets to remove.
    EXPECT_EQ(xImportEntry(sel::SelShutdown, nullptr, nullptr, nullptr), rc::kSuccess);
    EXPECT_EQ(depthRules, nullptr);
    EXPECT_EQ(gammaRules, nullptr);
    EXPECT_FALSE(console.IsRegistered(u"qt.listdeep"));
  }
}

TEST_F(Dispatch, StartupFailsWithoutTheGraphicsExporters) {
  // A broken engine install lacks them; start-up must stop the engine again.
  media::testing::RemoveComponentsOfType(media::FourCC("grex"));
  host::CapabilityRecord caps{};
  EXPECT_EQ(xImportEntry(sel::SelStartup, nullptr, &caps, nullptr), rc::kStartupFailed);
  // The capabilities are filled in even though the start failed, as with an engine that is too
  // old.
  EXPECT_EQ(caps.at48, 1);
  EXPECT_FALSE(media::Engine::Initialized());
  EXPECT_EQ(depthRules, nullptr);
  // With the exporters back, the same process can start: the earlier failure must leave nothing
  // behind that blocks a second attempt.
  media::testing::ResetComponents();
  EXPECT_EQ(xImportEntry(sel::SelStartup, nullptr, &caps, nullptr), rc::kSuccess);
  EXPECT_EQ(xImportEntry(sel::SelShutdown, nullptr, nullptr, nullptr), rc::kSuccess);
}

TEST(DescribeErrors, MapToHostCodes) {
  // Only 0, -8961 and -128 have answers of their own. Everything else falls to 2, including a
  // positive value and the lowest 16-bit one.
  const std::pair<std::int16_t, std::int32_t> cases[] = {
      {0, 0}, {-8961, 9}, {-128, 300}, {-2010, 2}, {-43, 2}, {-108, 2}, {1, 2}, {-32768, 2}};
  for (const auto& [error, code] : cases) EXPECT_EQ(reelwick::MapDescribeError(error), code) << error;
}

// Rows whose handlers come with later work answer "not supported" for now,
// even with an importer object in the place the row reads it from.
// A frame needs a described file, and the codec list a host that can give
// it a block: without them both answer 3 and write nothing.
TEST_F(Dispatch, FramesAndTheCodecListRefuseWhatTheyCannotServe) {
  Reelwick* object = CreateImporter(nullptr);
  host::FrameFormatEntry entry{0, 0, HostFourCC("bgra")};
  // The pointers 0x1 and 0x2 are markers that are only compared, never followed. If either
  // changes, the handler wrote to a record it had refused.
  host::VPixHandle frame = reinterpret_cast<host::VPixHandle>(0x1);
  host::FrameRequestRecord request{};
  request.object = object;
  request.formats = &entry;
  request.formatCount = 1;
  request.frame = &frame;
  EXPECT_EQ(xImportEntry(sel::SelGetFrame, nullptr, nullptr, &request), rc::kUnsupported);
  EXPECT_EQ(frame, reinterpret_cast<host::VPixHandle>(0x1));
  host::CodecListRecord list{reinterpret_cast<host::CodecListEntry*>(0x2)};
  EXPECT_EQ(xImportEntry(sel::SelGetCodecList, nullptr, nullptr, &list), rc::kUnsupported);
  EXPECT_EQ(list.entries, reinterpret_cast<host::CodecListEntry*>(0x2));
  // No dispose call is made in this test, so the object is still the test's to free.
  delete object;
}

TEST_F(Dispatch, CloseDisposesTheMovieAndKeepsTheDescription) {
  Reelwick* object = CreateImporter(nullptr);
  std::unique_ptr<media::Movie> movie;
  ASSERT_EQ(media::OpenMovie(std::string(REELWICK_FIXTURES) + "/dv_ntsc.mov", 0, movie), 0);
  // Ownership passes to the importer object here, and the close call is what frees the movie. The
  // fields set below stand in for a finished description.
  object->movie = movie.release();
  object->described = true;
  object->videoTrackIndex = 1;
  object->width = 720;
  // The sanitizer build reports the movie as leaked if close forgets it.
  EXPECT_EQ(xImportEntry(sel::SelCloseFile, nullptr, nullptr, object), rc::kSuccess);
  EXPECT_EQ(object->movie, nullptr);
  EXPECT_TRUE(object->described);
  EXPECT_EQ(object->videoTrackIndex, 1);
  EXPECT_EQ(object->width, 720);
  // Closing twice is allowed: the second call finds a null movie and still answers success.
  EXPECT_EQ(xImportEntry(sel::SelCloseFile, nullptr, nullptr, object), rc::kSuccess);
  host::DisposeRecord record{};
  EXPECT_EQ(xImportEntry(sel::SelDisposeFile, nullptr, &record, object), rc::kSuccess);
}

// A record without an importer object reaches no handler.
TEST_F(Dispatch, FileRowsWithoutAnObjectAnswerThree) {
  // Sixteen null pointers, passed as both parameters, so that a row finds null in whichever slot
  // it looks for its object.
  void* record[16] = {};
  for (std::int32_t selector : {sel::SelGetUserData, sel::SelGetAudio, sel::SelResetAudio, sel::SelGetNextAudio,
                                sel::SelSetUserData, sel::SelTrimFile, sel::SelSetTimecode, sel::SelCheckExtension}) {
    EXPECT_EQ(xImportEntry(selector, nullptr, record, record), rc::kUnsupported) << selector;
    EXPECT_EQ(xImportEntry(selector, nullptr, nullptr, nullptr), rc::kUnsupported) << selector;
  }
  EXPECT_EQ(xImportEntry(sel::SelFileOperation, nullptr, nullptr, nullptr), rc::kUnsupported);
  // The DV information selector gets the object itself as param2.
  EXPECT_EQ(xImportEntry(sel::SelGetDVInfo, nullptr, record, nullptr), rc::kUnsupported);
  EXPECT_TRUE(alerts.empty());
}

// The description holds the process-wide movie lock for its whole run: while
// another component holds it, a description waits.
TEST_F(Dispatch, DescriptionWaitsForTheProcessLock) {
  host::CapabilityRecord caps{};
  // The engine must be running before a movie can be described, so a failed start ends the test
  // here.
  ASSERT_EQ(xImportEntry(sel::SelStartup, nullptr, &caps, nullptr), rc::kSuccess);
  const std::string path = std::string(REELWICK_FIXTURES) + "/dv_pal.mov";
  const std::u16string widePath(path.begin(), path.end());
  host::PathRecord pathRecord{};
  pathRecord.path = widePath.c_str();
  host::FileInfoRecord info{};

  // Both are shared with the second thread. The result is stored before the finished flag, and its
  // initial -1 cannot be mistaken for success.
  std::atomic<bool> finished{false};
  std::atomic<std::int32_t> result{-1};
  // Declared outside the block so that the join comes after the lock is released. Joining while
  // the lock is held would never return, because the thread is waiting for that same lock.
  std::unique_ptr<std::thread> describer;
  {
    turnstile::Lock held;
    describer = std::make_unique<std::thread>([&] {
      result = xImportEntry(sel::SelGetInfo, nullptr, &pathRecord, &info);
      finished = true;
    });
    // Gives the thread time to reach the lock. Timing cannot make a correct build fail, since the
    // description cannot finish while the lock is held; too short a pause would only make the
    // check prove less.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(finished.load()) << "the description ran while another holder had the lock";
  }
  describer->join();
  EXPECT_TRUE(finished.load());
  EXPECT_EQ(result.load(), rc::kSuccess);
  // The record came in without an object, so the description created one and left it there.
  // Whoever holds the record has to dispose of it.
  host::DisposeRecord dispose{};
  EXPECT_EQ(xImportEntry(sel::SelDisposeFile, nullptr, &dispose, info.object), rc::kSuccess);
  EXPECT_EQ(xImportEntry(sel::SelShutdown, nullptr, nullptr, nullptr), rc::kSuccess);
}

TEST_F(Dispatch, FrameSizeBeforeAnyDescriptionIsZero) {
  Reelwick* object = CreateImporter(nullptr);
  host::FrameSizeRecord record;
  // The object pointer must be set after the fill, which would otherwise overwrite it. The zeros
  // expected below are then values the handler really wrote.
  std::memset(&record, 0x7F, sizeof record);
  record.object = object;
  EXPECT_EQ(xImportEntry(sel::SelGetFrameSize, nullptr, &record, nullptr), rc::kSuccess);
  EXPECT_EQ(record.width, 0);
  EXPECT_EQ(record.height, 0);
  // The size is read from the object on each call, so changing its fields shows in the next
  // answer.
  object->width = 720;
  object->height = 486;
  EXPECT_EQ(xImportEntry(sel::SelGetFrameSize, nullptr, &record, nullptr), rc::kSuccess);
  EXPECT_EQ(record.width, 720);
  EXPECT_EQ(record.height, 486);
  // Closing an object whose movie is not open changes nothing.
  EXPECT_EQ(xImportEntry(sel::SelCloseFile, nullptr, nullptr, object), rc::kSuccess);
  EXPECT_EQ(object->width, 720);
  delete object;
}

TEST_F(Dispatch, StandardExceptionIsReportedOnceWithTheObjectPointer) {
  Reelwick* object = CreateImporter(nullptr);
  host::FrameSizeRecord record{};
  record.object = object;
  // The fault stays armed until it is reset, so both calls below throw. The second returns the
  // same code but adds no alert.
  seam::InjectHandlerFault(sel::SelGetFrameSize, seam::Fault::kStandardException);
  EXPECT_EQ(xImportEntry(sel::SelGetFrameSize, nullptr, &record, nullptr), rc::kUnsupported);
  EXPECT_EQ(xImportEntry(sel::SelGetFrameSize, nullptr, &record, nullptr), rc::kUnsupported);
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0], "plugin.VtImportModule  importmod:0x" + Hex(object) +
                           " Threw an EXCEPTION during  selector:45. what() returned injected handler fault\n");
  // The entry count must return to zero even when a handler leaves by an exception.
  EXPECT_EQ(inEntry, 0);
  delete object;
}

TEST_F(Dispatch, OtherExceptionsHaveTheirOwnFlagAndText) {
  Reelwick* object = CreateImporter(nullptr);
  seam::InjectHandlerFault(sel::SelCloseFile, seam::Fault::kOtherException);
  EXPECT_EQ(xImportEntry(sel::SelCloseFile, nullptr, nullptr, object), rc::kUnsupported);
  EXPECT_EQ(xImportEntry(sel::SelCloseFile, nullptr, nullptr, object), rc::kUnsupported);
  // A different kind of fault on a different selector. It is still reported, because the close
  // call used up only the flag for unknown exceptions.
  seam::InjectHandlerFault(sel::SelShutdown, seam::Fault::kStandardException);
  EXPECT_EQ(xImportEntry(sel::SelShutdown, nullptr, nullptr, nullptr), rc::kUnsupported);
  ASSERT_EQ(alerts.size(), 2u);
  EXPECT_EQ(alerts[0],
            "plugin.VtImportModule  importmod:0x" + Hex(object) + " Threw an unknown EXCEPTION during  selector:8\n");
  // Without an object the pointer reads as a single zero.
  EXPECT_EQ(alerts[1],
            "plugin.VtImportModule  importmod:0x0 Threw an EXCEPTION during  selector:1. what() returned injected "
            "handler fault\n");
  delete object;
}

TEST_F(Dispatch, InfoAndOpenReportNoPointer) {
  // The two faults are of different kinds on purpose: with the same kind, the second alert would
  // be held back and only one text could be checked.
  seam::InjectHandlerFault(sel::SelGetInfo, seam::Fault::kStandardException);
  seam::InjectHandlerFault(sel::SelOpenFile, seam::Fault::kOtherException);
  host::FileInfoRecord info{};
  host::OpenRecord open{};
  EXPECT_EQ(xImportEntry(sel::SelGetInfo, nullptr, nullptr, &info), rc::kUnsupported);
  EXPECT_EQ(xImportEntry(sel::SelOpenFile, nullptr, nullptr, &open), rc::kUnsupported);
  ASSERT_EQ(alerts.size(), 2u);
  // The pointer reads as zero although an object was created, as the check on the info record
  // below shows.
  EXPECT_EQ(alerts[0],
            "plugin.VtImportModule  importmod:0x0 Threw an EXCEPTION during  selector:37. what() returned injected "
            "handler fault\n");
  EXPECT_EQ(alerts[1], "plugin.VtImportModule  importmod:0x0 Threw an unknown EXCEPTION during  selector:39\n");
  // The description's object stays with the host; the open's is given up.
  EXPECT_NE(Stored(info.object), nullptr);
  EXPECT_EQ(Stored(open.object), nullptr);
  // The object outlived the failed call and belongs to the record's holder, here the test.
  delete static_cast<Reelwick*>(info.object);
}

TEST_F(Dispatch, RethrowsWhenTheAlertAsksForIt) {
  // Lets the exception leave the entry point once its alert has been shown. TearDown switches this
  // off again for the tests that follow.
  Tessel::SetRethrowAfterAlert(true);
  seam::InjectHandlerFault(sel::SelAnswer100, seam::Fault::kStandardException);
  EXPECT_THROW(xImportEntry(sel::SelAnswer100, nullptr, nullptr, nullptr), std::runtime_error);
  // Once reported, the same kind is no longer shown, so nothing asks for a
  // rethrow and the provisional result comes back.
  EXPECT_EQ(xImportEntry(sel::SelAnswer100, nullptr, nullptr, nullptr), rc::kUnsupported);
  EXPECT_EQ(alerts.size(), 1u);
}

TEST_F(Dispatch, FailedCreationIsReportedOnceAndAnswers99) {
  seam::InjectConstructionFault(true);
  host::FileInfoRecord info{};
  // The fill would leave a non-null object pointer, which would pass for an existing importer. It
  // is cleared next so that the call has to create one.
  std::memset(&info, 0x11, sizeof info);
  info.object = nullptr;
  EXPECT_EQ(xImportEntry(sel::SelGetInfo, nullptr, nullptr, &info), rc::kCreateFailed);
  EXPECT_EQ(Stored(info.object), nullptr);
  host::OpenRecord open{};
  EXPECT_EQ(xImportEntry(sel::SelOpenFile, nullptr, nullptr, &open), rc::kCreateFailed);
  EXPECT_EQ(Stored(open.object), nullptr);
  // Two failed creations through two selectors give one alert, so this flag is shared between
  // them.
  ASSERT_EQ(alerts.size(), 1u);
  // The class name comes from typeid because its spelling depends on the compiler.
  EXPECT_EQ(alerts[0], std::string("<plugin.VtImportModule> An exception occured creating ImportModule ") +
                           typeid(Reelwick).name() + " what() returned injected construction fault\n");
}

TEST_F(Dispatch, InfoStoresTheNewObjectInTheRecord) {
  host::FileInfoRecord info{};
  host::PathRecord path{};
  // The path is null and the answer is deliberately not checked: what matters is that the object
  // is stored in the record whatever the description returns.
  xImportEntry(sel::SelGetInfo, nullptr, &path, &info);
  ASSERT_NE(Stored(info.object), nullptr);
  auto* object = static_cast<Reelwick*>(info.object);
  // A second call finds the same object instead of making another.
  xImportEntry(sel::SelGetInfo, nullptr, &path, &info);
  EXPECT_EQ(Stored(info.object), object);
  host::DisposeRecord record{};
  EXPECT_EQ(xImportEntry(sel::SelDisposeFile, nullptr, &record, object), rc::kSuccess);
}

}  // namespace

namespace {

// No fixture and no start-up call: the module object must already exist when the test runs.
TEST(LoadHook, MadeTheModuleObjectWithTheLibrarysResources) {
  Tessel::Module* module = reelwick::ModuleObject();
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(module->Name(), "reelwick");
  // The numbers are not contiguous: 10001 and 10002 are not among those asked for.
  for (std::int32_t id : {10000, 10003, 10004, 10005, 10006, 10007, 10008, 10009}) {
    const auto text = module->LoadResource(id, u"TEXT");
    EXPECT_NE(text.data, nullptr) << id;
    module->ReleaseResource(text);
  }
  for (const char16_t* type : {u"IMPT", u"TYPE"}) {
    const auto code = module->LoadResource(1000, type);
    EXPECT_NE(code.data, nullptr);
    module->ReleaseResource(code);
  }
  // Every load above is paired with a release, so a count other than zero means the bookkeeping is
  // off.
  EXPECT_EQ(module->OutstandingResources(), 0);
}

}  // namespace
