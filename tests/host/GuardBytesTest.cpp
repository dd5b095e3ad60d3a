// The reference host's guard bytes: a plug-in that writes past a block the
// host handed over (a record, an array, a text buffer, a block of the memory
// services, a frame buffer) ends the process with a message naming the
// block; writes that keep inside leave everything quiet.
#include <gtest/gtest.h>

#include <cstring>

#include "host/FrameBuffers.h"
#include "host/GuardBytes.h"
#include "host/ReferenceHost.h"
#include "plugin/hostsdk/AnalysisRecord.h"

namespace reelwick::refhost {
namespace {

using Entry = host::SampleTableEntry;

// Writes `bytes` bytes of 0x5A from `at`, as a plug-in filling a block would
// (and out of the compiler's sight, so an overrun is not folded away).
void Fill(void* at, std::size_t bytes) {
  volatile auto* p = static_cast<volatile std::uint8_t*>(at);
  for (std::size_t i = 0; i < bytes; ++i) p[i] = 0x5A;
}

TEST(GuardBytes, WritesInsideTheBlockPass) {
  Guarded<Entry> array("an array of three entries", 3);
  Fill(array.Get(), array.Bytes());
  CheckGuards("after the test's writes");
  Guarded<char> none("an empty text buffer", 0);
  EXPECT_NE(none.Get(), nullptr);
  CheckGuards("after the test's writes");
  host::HostHandle handle = ReferenceHost::NewHandle(10);
  ASSERT_NE(handle, nullptr);
  Fill(*handle, 10);
  ASSERT_EQ(ReferenceHost::SetHandleSize(handle, 40), 0);
  Fill(*handle, 40);
  CheckGuards("after the test's writes");
  ReferenceHost::DisposeHandle(handle);
  void* block = ReferenceHost::NewPtr(7);
  Fill(block, 7);
  ReferenceHost::DisposePtr(block);
}

using GuardBytesDeathTest = ::testing::Test;

// Each overrun, by one byte and by a whole entry, into each kind of block.
TEST_F(GuardBytesDeathTest, AnOverrunEndsTheProcessNamingTheBlock) {
  ::testing::FLAGS_gtest_death_test_style = "threadsafe";
  for (std::size_t past : {std::size_t{1}, sizeof(Entry)}) {
    SCOPED_TRACE(past);
    EXPECT_DEATH(
        {
          Guarded<Entry> array("the sample table's array", 3);
          Fill(array.Get(), array.Bytes() + past);
          CheckGuards("after selector 13");
        },
        "after selector 13: the plug-in wrote " + std::to_string(past) +
            " byte\\(s\\) past the end of the sample table's array \\(24 bytes\\)");
    EXPECT_DEATH(
        {
          Guarded<Entry> none("an array of no entries", 0);
          Fill(none.Get(), past);
          CheckGuards("after selector 13");
        },
        "past the end of an array of no entries \\(0 bytes\\)");
    EXPECT_DEATH(
        {
          host::HostHandle handle = ReferenceHost::NewHandle(10);
          Fill(*handle, 10 + past);
          ReferenceHost::DisposeHandle(handle);
        },
        "freeing a relocatable block: the plug-in wrote");
    EXPECT_DEATH(
        {
          host::HostHandle handle = ReferenceHost::NewHandle(10);
          Fill(*handle, 10 + past);
          CheckGuards("after selector 12");
        },
        "after selector 12: the plug-in wrote .* relocatable block");
    EXPECT_DEATH(
        {
          void* block = ReferenceHost::NewPtr(7);
          Fill(block, 7 + past);
          ReferenceHost::DisposePtr(block);
        },
        "past the end of a plain block of the memory services \\(7 bytes\\)");
    EXPECT_DEATH(
        {
          host::VPixHandle buffer = nullptr;
          FrameBuffers::Instance().CreateRawBuffer(&buffer, host::kVPixAccessWrite, 100, 32);
          Fill(FrameBuffers::Instance().Find(buffer)->Data(), 100 + past);
          FrameBuffers::Instance().Release(buffer);
        },
        "past the end of a raw frame buffer \\(100 bytes\\)");
  }
}

// A text field of a record left without its terminator.
TEST_F(GuardBytesDeathTest, ATextFieldWithoutItsTerminator) {
  ::testing::FLAGS_gtest_death_test_style = "threadsafe";
  char field[8] = "seven..";
  CheckTextField(field, sizeof field, "a name", "after selector 14");
  field[7] = 'x';
  EXPECT_DEATH(CheckTextField(field, sizeof field, "a name", "after selector 14"),
               "after selector 14: the plug-in left the 8-byte text field a name without a terminator");
}

}  // namespace
}  // namespace reelwick::refhost
