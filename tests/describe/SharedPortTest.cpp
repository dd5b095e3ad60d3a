/*
 * Attaching a movie stores a record in the host's registry and directs the movie's drawing to the
 * port of the main window. Describing a movie attaches it as a side effect, while the no-port test
 * also calls AttachSharedPort directly to reach states that a description would not. The reference
 * host is one instance shared by the tests, so the two that inspect the record call
 * ForgetSharedPort first. The last test covers the QuickTime-style world and port calls without
 * involving the host.
 */
#include <gtest/gtest.h>

#include "DescribeSupport.h"
#include "media/graphics/MovieDrawing.h"
#include "plugin/movie/OpenFile.h"
#include "plugin/quicktime/Graphics.h"
#include "plugin/video/SharedPort.h"

namespace reelwick::describetest {
namespace {

SharedPortRecord* StoredRecord() {
  // A null result can mean either that the host gives no registry or that nothing is stored under
  // the key.
  host::SharedRegistryTable* registry = host::Registry(refhost::ReferenceHost::Instance().Context());
  return registry ? static_cast<SharedPortRecord*>(registry->fetch(kSharedPortKey)) : nullptr;
}

// Starts the host afresh, so the next attach makes the record again. The
// record is never freed while the host keeps it; once the host forgets it
// nothing else can, so the test does.
void ForgetSharedPort() {
  // The record has to be fetched and freed before Reset, because afterwards the registry no longer
  // hands out its address.
  if (SharedPortRecord* record = StoredRecord()) qt::DisposePtr(reinterpret_cast<qt::Ptr>(record));
  refhost::ReferenceHost::Instance().Reset();
}

TEST(AttachSharedPort, OneRecordAndThePortOfTheMainWindowForEveryMovie) {
  refhost::ReferenceHost& host = refhost::ReferenceHost::Instance();
  ForgetSharedPort();
  ASSERT_EQ(StoredRecord(), nullptr);
  Describer first(Fixture("dv_pal.mov"));
  Describer second(Fixture("uncompressed_2vuy_sd.mov"));
  ASSERT_EQ(first.Call(), 0);  // the description attaches the movie

  SharedPortRecord* record = StoredRecord();
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->at4, 0u);
  qt::GrafPtr windowPort = qt::GetNativeWindowPort(host.MainWindow());
  ASSERT_NE(windowPort, nullptr);
  EXPECT_EQ(+record->port, windowPort);
  qt::CGrafPtr port = nullptr;
  qt::GDHandle device = nullptr;
  qt::GetMovieGWorld(first.object->movie, &port, &device);
  EXPECT_EQ(port, windowPort);
  EXPECT_EQ(device, qt::GetMainDevice());
  qt::GetGWorld(&port, &device);
  EXPECT_EQ(port, windowPort);

  ASSERT_EQ(second.Call(), 0);
  // The same address shows that the second attach reused the record instead of allocating another.
  EXPECT_EQ(StoredRecord(), record);
  qt::GetMovieGWorld(second.object->movie, &port, nullptr);
  EXPECT_EQ(port, windowPort);
}

TEST(AttachSharedPort, NoPortAvailableLeavesTheMovieAlone) {
  ForgetSharedPort();
  Describer d(Fixture("dv_pal.mov"));
  ASSERT_EQ(d.Call(), 0);
  SharedPortRecord* record = StoredRecord();
  ASSERT_NE(record, nullptr);

  Describer other(Fixture("uncompressed_2vuy_sd.mov"));
  // Opening alone does not attach the movie, so it still has no port of its own when
  // AttachSharedPort runs below.
  ASSERT_EQ(OpenIfNeeded(*other.object, other.path.c_str()), 0);
  // With this value in the record, the attach must give the movie no port and leave null behind,
  // which lets the following attach make a port.
  record->port = NoSharedPort();
  AttachSharedPort(other.object->movie, refhost::ReferenceHost::Instance().Context());
  EXPECT_EQ(+record->port, nullptr);
  qt::CGrafPtr port = nullptr;
  qt::GetMovieGWorld(other.object->movie, &port, nullptr);
  EXPECT_EQ(port, nullptr);

  // The next attach makes the port again.
  AttachSharedPort(other.object->movie, refhost::ReferenceHost::Instance().Context());
  EXPECT_NE(+record->port, nullptr);
  qt::GetMovieGWorld(other.object->movie, &port, nullptr);
  EXPECT_EQ(port, +record->port);

  // Without a host context nothing is touched.
  AttachSharedPort(other.object->movie, nullptr);
}

TEST(AttachSharedPort, DisposedMoviesLeaveNoTargetsBehind) {
  // Each pass opens a movie and drops it at the end of the scope, so entries that outlived their
  // movies would add up to about 40.
  for (int i = 0; i < 40; ++i) {
    Describer d(Fixture(i % 2 ? "dv_pal.mov" : "uncompressed_2vuy_sd.mov"));
    ASSERT_EQ(d.Call(), 0);
  }
  // Only movies still open (none here, and at most the last attached one
  // not yet found out) keep an entry.
  EXPECT_LE(media::MovieDrawingTargetCount(), 2u);
}

TEST(GWorldCalls, WorldsPixelsAndTheCurrentPort) {
  qt::GWorldPtr world = nullptr;
  qt::Rect bounds{0, 0, 4, 6};
  ASSERT_EQ(qt::QTNewGWorld(&world, qt::k32ARGBPixelFormat, &bounds, nullptr, nullptr, 0), qt::noErr);
  ASSERT_NE(world, nullptr);
  qt::PixMapHandle pixels = qt::GetGWorldPixMap(world);
  EXPECT_EQ(qt::GetPixBaseAddr(pixels), nullptr) << "pixels are reached only while locked";
  ASSERT_TRUE(qt::LockPixels(pixels));
  EXPECT_NE(qt::GetPixBaseAddr(pixels), nullptr);
  // Six pixels of 4 bytes make 24 bytes, which are rounded up to the next multiple of 16, giving
  // 32.
  EXPECT_EQ(qt::QTGetPixMapHandleRowBytes(pixels), 32);
  qt::UnlockPixels(pixels);
  // The world is made current so that its disposal has a current port to clear.
  qt::SetGWorld(world, qt::GetGWorldDevice(world));
  qt::DisposeGWorld(world);
  // A non-null start value proves that GetGWorld itself wrote the null.
  qt::CGrafPtr port = reinterpret_cast<qt::CGrafPtr>(1);
  qt::GetGWorld(&port, nullptr);
  EXPECT_EQ(port, nullptr) << "a disposed world stops being current";

  // Starting from a non-null value shows that a refused call clears the caller's pointer.
  qt::GWorldPtr none = reinterpret_cast<qt::GWorldPtr>(1);
  EXPECT_EQ(qt::QTNewGWorld(&none, qt::FourCC("2vuy"), &bounds, nullptr, nullptr, 0), qt::paramErr);
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(qt::QTNewGWorld(&none, qt::k32ARGBPixelFormat, nullptr, nullptr, nullptr, 0), qt::paramErr);
  EXPECT_EQ(qt::CreatePortAssociation(nullptr, nullptr, 0), qt::paramErr);
}

}  // namespace
}  // namespace reelwick::describetest
