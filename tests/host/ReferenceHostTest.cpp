/*
 * Exercises the reference host's memory, registry, suite and window services by calling them
 * through the context's tables, and checks some answers against the host's own counters. The
 * fixture's tests share one process-wide host, so block counts are compared with a figure taken at
 * the start of the test, and Reset runs after each test. The last test needs no host: it gives the
 * lookup helpers contexts with tables left null.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "host/ReferenceHost.h"
#include "plugin/hostsdk/HostContext.h"

namespace {

using reelwick::refhost::ReferenceHost;
namespace host = reelwick::host;

// The plug-in reaches every service through the context's tables, so the
// tests do too.
class HostServices : public ::testing::Test {
 protected:
  // A suite registered by one test would otherwise still be served in the next, and the registry
  // test expects its key to be unset when it starts.
  void TearDown() override { ReferenceHost::Instance().Reset(); }
  host::HostContext* context = ReferenceHost::Instance().Context();
  // Members are initialised in declaration order, so this must stay below context, which it reads.
  host::MemoryServices* memory = host::Memory(context);
};

// A handle points to the block's current address, so the test reads *handle again after a resize.
// The sizes run 4, 4096, refused 8192, 2, then 8192.
TEST_F(HostServices, RelocatableBlocksMoveWhenTheyGrowUnlessLocked) {
  ASSERT_NE(memory, nullptr);
  const std::size_t before = ReferenceHost::Instance().LiveHandles();
  host::HostHandle handle = memory->newHandle(4);
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(memory->getHandleSize(handle), 4);
  std::memcpy(*handle, "abcd", 4);
  // Kept for comparison only; once the block has grown, nothing may be read through it.
  char* const first = *handle;

  ASSERT_EQ(memory->setHandleSize(handle, 4096), 0);
  EXPECT_EQ(memory->getHandleSize(handle), 4096);
  EXPECT_NE(*handle, first) << "a grown block keeps its address, hiding stale pointers";
  EXPECT_EQ(std::memcmp(*handle, "abcd", 4), 0);

  char* locked = memory->lockHandle(handle);
  EXPECT_EQ(locked, *handle);
  // Growing could move the block and leave the locked pointer stale, so the host refuses. The same
  // request succeeds after the unlock, which shows that the lock was the cause and not the size.
  EXPECT_EQ(memory->setHandleSize(handle, 8192), ReferenceHost::kHandleLocked);
  EXPECT_EQ(memory->setHandleSize(handle, 2), 0) << "shrinking is allowed while locked";
  memory->unlockHandle(handle);
  EXPECT_EQ(memory->setHandleSize(handle, 8192), 0);
  EXPECT_EQ(memory->setHandleSize(handle, -1), ReferenceHost::kMemFull);

  memory->disposeHandle(handle);
  EXPECT_EQ(ReferenceHost::Instance().LiveHandles(), before);
  // Calls on a handle the host does not know are refused, not followed.
  int stranger = 0;
  // Following this as a handle would take the bytes of an int for a block address.
  auto foreign = reinterpret_cast<host::HostHandle>(&stranger);
  EXPECT_EQ(memory->getHandleSize(foreign), 0);
  EXPECT_EQ(memory->setHandleSize(foreign, 10), ReferenceHost::kNilHandle);
  EXPECT_EQ(memory->lockHandle(foreign), nullptr);
  memory->disposeHandle(foreign);
  EXPECT_EQ(memory->newHandle(-1), nullptr);
}

TEST_F(HostServices, PlainBlocksAreZeroedAndCounted) {
  const std::size_t before = ReferenceHost::Instance().LivePointers();
  auto* block = static_cast<unsigned char*>(memory->newPtr(64));
  ASSERT_NE(block, nullptr);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(block[i], 0);
  EXPECT_EQ(ReferenceHost::Instance().LivePointers(), before + 1);
  EXPECT_EQ(ReferenceHost::Instance().PointerSize(block), 64);
  void* empty = memory->newPtr(0);
  EXPECT_EQ(ReferenceHost::Instance().PointerSize(empty), 0);
  memory->disposePtr(empty);
  memory->disposePtr(block);
  EXPECT_EQ(ReferenceHost::Instance().LivePointers(), before);
  // Zero is also the answer for the empty block above and the unknown address below, so it doesn't
  // tell these cases apart.
  EXPECT_EQ(ReferenceHost::Instance().PointerSize(block), 0) << "a disposed block has no size";
  int stranger = 0;
  EXPECT_EQ(ReferenceHost::Instance().PointerSize(&stranger), 0);
}

TEST_F(HostServices, SharedRegistryKeepsOnePointerPerKey) {
  host::SharedRegistryTable* registry = host::Registry(context);
  ASSERT_NE(registry, nullptr);
  int value = 0, other = 0;
  EXPECT_EQ(registry->fetch(0x57505254), nullptr);  // 'WPRT'
  registry->store(0x57505254, &value);
  EXPECT_EQ(registry->fetch(0x57505254), &value);
  registry->store(0x57505254, &other);
  EXPECT_EQ(registry->fetch(0x57505254), &other);
  EXPECT_EQ(registry->fetch(0x57505255), nullptr);
}

TEST_F(HostServices, SuiteBrokerHandsOutSuitesByNameAndVersion) {
  host::SuiteBroker* broker = host::Broker(context);
  ASSERT_NE(broker, nullptr);
  // Static because the host still holds this address when the test body returns, until TearDown
  // resets it.
  static const int suite = 0;
  ReferenceHost::Instance().RegisterSuite("Veltrane VPix Suite", 1, &suite);
  const void* got = nullptr;
  EXPECT_EQ(broker->acquireSuite("Veltrane VPix Suite", 1, &got), 0);
  EXPECT_EQ(got, &suite);
  // Starts at a known non-null address, so a failed call that wrote null would show as well.
  const void* untouched = &got;
  EXPECT_NE(broker->acquireSuite("Veltrane VPix Suite", 2, &untouched), 0);
  EXPECT_EQ(untouched, &got) << "a failed acquisition must leave the out pointer alone";
  EXPECT_NE(broker->acquireSuite("No Such Suite", 1, &untouched), 0);
  EXPECT_NE(broker->acquireSuite(nullptr, 1, &untouched), 0);
  EXPECT_EQ(broker->releaseSuite("Veltrane VPix Suite", 1), 0);
}

TEST_F(HostServices, MainWindowIsStable) {
  host::WindowServices* window = host::Window(context);
  ASSERT_NE(window, nullptr);
  EXPECT_NE(window->getMainWindow(), nullptr);
  EXPECT_EQ(window->getMainWindow(), ReferenceHost::Instance().MainWindow());
}

TEST(HostContextLookups, StopAtTheFirstMissingTable) {
  host::HostContext empty{};
  EXPECT_EQ(host::Memory(&empty), nullptr);
  EXPECT_EQ(host::Window(&empty), nullptr);
  EXPECT_EQ(host::Broker(&empty), nullptr);
  EXPECT_EQ(host::Registry(&empty), nullptr);
  EXPECT_EQ(host::Memory(nullptr), nullptr);
  host::ServiceTables tables{};
  // The services pointer is now set but the tables inside are null, so the lookup has to stop one
  // step further along.
  empty.services = &tables;
  EXPECT_EQ(host::Broker(&empty), nullptr);
}

}  // namespace
