/*
 * Checks how a text report grows inside a relocatable host memory block, and how a second kind of
 * block collects pairs of a value and its count. The report starts as an empty handle; the append
 * functions put a CR LF in front of what they add and keep a single NUL at the end. A message
 * block handed to the report is used up by the call, while the report and the count table stay
 * with the caller, who disposes of them. Most tests run on memory services that count blocks and
 * locks and can refuse a request; the last repeats the main path on the reference host.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/ReferenceHost.h"
#include "plugin/analysis/CountValue.h"
#include "plugin/analysis/ReportText.h"
#include "platform/quillon/Localizer.h"
#include "tests/analysis/TestMemoryServices.h"

namespace reelwick {
namespace {

using analysistest::TestMemoryServices;

// The test framework makes a new fixture for each test, so block counts start afresh. The lock
// check in TearDown runs after the refused and null calls too, so an early return that kept a lock
// would show.
class ReportText : public ::testing::Test {
 protected:
  void TearDown() override {
    EXPECT_EQ(memory_.LockedBlocks(), 0) << "every lock is released";
  }

  const host::MemoryServices* Memory() const { return host::Memory(memory_.Context()); }

  // The block's bytes, all of them.
  std::string Bytes(host::HostHandle h) const {
    // The size covers the closing NUL and whatever else the block holds, which ReportTextLength
    // would leave out. The master pointer is read anew on each call, because a resize may have
    // moved the block.
    const std::int32_t size = Memory()->getHandleSize(h);
    return std::string(*h, static_cast<std::size_t>(size));
  }
  // Adds no NUL of its own. A caller who wants one in the block passes a string with an explicit
  // length, as in std::string("R\0", 2).
  host::HostHandle Block(const std::string& bytes) {
    return memory_.MakeBlock(bytes.data(), static_cast<std::int32_t>(bytes.size()));
  }

  TestMemoryServices memory_;
};

// A message block keeps its own final newline, while the text and localized lines lose theirs, so
// the expected text has "track(s).\n" but a bare "Video:". The 20-byte block holds 17 characters
// and three NULs, and the 17 alone may reach the report.
TEST_F(ReportText, BuildsTheReportAsTheAnalysisDoes) {
  host::HostHandle report = Memory()->newHandle(0);
  ASSERT_NE(report, nullptr);

  // A message block as the expander leaves it: its text, no NUL.
  ASSERT_TRUE(AppendTextBlock(report, Block("QuickTime Details:\nMovie contains 1 video track(s).\n"), Memory()));
  // The one block left is the report.
  EXPECT_EQ(memory_.LiveBlocks(), 1u) << "the message block is disposed of";
  ASSERT_TRUE(AppendLineBreak(report, Memory()));
  ASSERT_TRUE(AppendLocalizedLine(report, "$$$/Stratavue/Importers/Reelwick/hsVideo=Video:\n", Memory()));
  // A block with trailing NULs: they are not part of its text.
  ASSERT_TRUE(AppendTextBlock(report, Block(std::string("There is 1 frame.\0\0\0", 20)), Memory()));
  ASSERT_TRUE(AppendLineBreak(report, Memory()));
  ASSERT_TRUE(AppendTextLine(report, "Timecode:\n", Memory()));

  const std::string expected =
      "\r\nQuickTime Details:\nMovie contains 1 video track(s).\n"
      "\r\n"
      "\r\nVideo:"
      "\r\nThere is 1 frame."
      "\r\n"
      "\r\nTimecode:";
  // Holds only if an append writes over the NUL left by the one before; otherwise NULs would stand
  // between the lines.
  EXPECT_EQ(Bytes(report), expected + '\0') << "the block holds the text and one NUL, nothing else";
  EXPECT_EQ(ReportTextLength(report, Memory()), static_cast<std::int32_t>(expected.size()));
  Memory()->disposeHandle(report);
  EXPECT_EQ(memory_.LiveBlocks(), 0u);
}

TEST_F(ReportText, TextLinesDropTheirLastCharacter) {
  struct Case {
    const char* text;
    const char* appended;
  };
  // The character dropped is a whole one, not a byte: the two bytes of \xC3\xA9 go together, and
  // so do the three of \xE2\x80\x94, which leaves just the line break. An empty text has nothing
  // to drop and still gets its line break.
  const Case cases[] = {{"Audio:\n", "\r\nAudio:"}, {"x", "\r\n"},         {"", "\r\n"},
                        {"ab", "\r\na"},           {"T\xC3\xA9", "\r\nT"}, {"\xE2\x80\x94", "\r\n"}};
  for (const Case& c : cases) {
    host::HostHandle report = Block(std::string("R\0", 2));
    ASSERT_TRUE(AppendTextLine(report, c.text, Memory())) << c.text;
    EXPECT_EQ(Bytes(report), std::string("R") + c.appended + '\0') << c.text;
    Memory()->disposeHandle(report);
  }
}

TEST_F(ReportText, ARefusedResizeLeavesTheReportAsItWas) {
  host::HostHandle report = Block(std::string("\r\nSome text\0", 12));
  const std::string before = Bytes(report);

  // Armed right before the call, so that the refusal falls on the append under test.
  memory_.FailNext(1);
  EXPECT_FALSE(AppendTextLine(report, "More:\n", Memory()));
  EXPECT_EQ(Bytes(report), before);
  memory_.FailNext(1);
  EXPECT_FALSE(AppendLineBreak(report, Memory()));
  EXPECT_EQ(Bytes(report), before);
  memory_.FailNext(1);
  EXPECT_FALSE(AppendLocalizedLine(report, "$$$/Stratavue/Importers/Reelwick/hsAudio=Audio:\n", Memory()));
  EXPECT_EQ(Bytes(report), before);

  // The block is the callee's either way.
  host::HostHandle block = Block("lost");
  // Armed after the block is made, so the refusal meets the append and not the making of the
  // block. The block is gone after the failed call, and the caller must not dispose of it again.
  memory_.FailNext(1);
  EXPECT_FALSE(AppendTextBlock(report, block, Memory()));
  EXPECT_EQ(Bytes(report), before);
  EXPECT_EQ(memory_.LiveBlocks(), 1u);

  // And the next one goes through.
  EXPECT_TRUE(AppendLineBreak(report, Memory()));
  // The 12 bytes from before and a CR LF make 14, so the refused calls left nothing behind.
  EXPECT_EQ(Bytes(report), std::string("\r\nSome text\r\n\0", 14));
  Memory()->disposeHandle(report);
}

TEST_F(ReportText, NullArgumentsDoNothing) {
  host::HostHandle report = Block(std::string("\0", 1));
  EXPECT_FALSE(AppendTextLine(nullptr, "a", Memory()));
  EXPECT_FALSE(AppendTextLine(report, nullptr, Memory()));
  EXPECT_FALSE(AppendTextLine(report, "a", nullptr));
  EXPECT_FALSE(AppendLocalizedLine(report, nullptr, Memory()));
  EXPECT_FALSE(AppendLineBreak(nullptr, Memory()));
  EXPECT_FALSE(AppendLineBreak(report, nullptr));
  EXPECT_FALSE(AppendTextBlock(report, nullptr, Memory()));
  // The report passed as its own message block has to be turned down before the disposal, or the
  // caller's report would be released.
  EXPECT_FALSE(AppendTextBlock(report, report, Memory()));
  EXPECT_EQ(memory_.LiveBlocks(), 1u) << "the report is not disposed of as its own block";
  EXPECT_FALSE(AppendTextBlock(nullptr, Block("x"), Memory()));
  EXPECT_EQ(memory_.LiveBlocks(), 1u) << "a block given with no report is still disposed of";
  EXPECT_EQ(Bytes(report), std::string("\0", 1));
  // A host without locking: the master pointer is used directly.
  host::MemoryServices noLocks = *Memory();
  // Changed in a copy of the services, so the fixture's own table keeps its lock functions for the
  // rest of the test.
  noLocks.lockHandle = nullptr;
  noLocks.unlockHandle = nullptr;
  EXPECT_TRUE(AppendTextLine(report, "Hi\n", &noLocks));
  EXPECT_EQ(Bytes(report), std::string("\r\nHi\0", 5));
  Memory()->disposeHandle(report);
}

TEST_F(ReportText, LocalizedLinesUseTheTranslation) {
  auto& localizer = quillon::config::Localizer::Get();
  // The entry is stored under the key without its "=" and default text. U+00A0 arrives as the two
  // bytes C2 A0, and the newline dropped is the translation's: CR, LF, "Ton", C2, A0, ":" and NUL
  // make 9 bytes.
  localizer.SetEntry("$$$/Stratavue/Importers/Reelwick/hsAudio", u"Ton\u00A0:\n");
  host::HostHandle report = Memory()->newHandle(0);
  EXPECT_TRUE(AppendLocalizedLine(report, "$$$/Stratavue/Importers/Reelwick/hsAudio=Audio:\n", Memory()));
  // The localizer is shared by the whole program, so the entry must go before other tests look the
  // key up. The append above is checked with EXPECT, which lets the test reach this line even when
  // it fails.
  localizer.ClearTable();
  EXPECT_EQ(Bytes(report), std::string("\r\nTon\xC2\xA0:\0", 9));
  Memory()->disposeHandle(report);
}

// Copies the whole pairs out of the table; the division leaves out a tail shorter than a pair. The
// copy stays valid when the table is later resized or disposed of.
std::vector<CountedValue> Entries(host::HostHandle table, const host::MemoryServices* memory) {
  const std::int32_t size = memory->getHandleSize(table);
  std::vector<CountedValue> entries(static_cast<std::size_t>(size) / sizeof(CountedValue));
  std::memcpy(entries.data(), *table, entries.size() * sizeof(CountedValue));
  return entries;
}

TEST_F(ReportText, CountValueKeepsPairsInTheOrderMet) {
  host::HostHandle table = Memory()->newHandle(0);
  for (std::int32_t d : {20, 20, 19, 20, 21, 20, 19, -3}) ASSERT_TRUE(CountValue(table, d, Memory()));
  const std::vector<CountedValue> entries = Entries(table, Memory());
  ASSERT_EQ(entries.size(), 4u);
  // Four pairs of 8 bytes. A negative value such as -3 is counted like the others.
  EXPECT_EQ(Memory()->getHandleSize(table), 32);
  const CountedValue expected[] = {{20, 4}, {19, 2}, {21, 1}, {-3, 1}};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(entries[i].value, expected[i].value) << i;
    EXPECT_EQ(entries[i].count, expected[i].count) << i;
  }

  // A refused resize leaves the table as it was; known values still count.
  memory_.FailNext(1);
  EXPECT_FALSE(CountValue(table, 99, Memory()));
  EXPECT_EQ(Memory()->getHandleSize(table), 32);
  memory_.FailNext(1);
  // 21 already has a pair, so its count goes up in place and no resize is asked for that could be
  // refused.
  EXPECT_TRUE(CountValue(table, 21, Memory()));
  EXPECT_EQ(Entries(table, Memory())[2].count, 2);
  Memory()->disposeHandle(table);
}

TEST_F(ReportText, CountValueRoundsAStrayTailDownToWholePairs) {
  const std::int32_t pairAndTail[3] = {40, 7, 0x5A5A5A5A};
  // 12 bytes are one pair and a 4-byte tail. The pair for 80 begins at byte 8, over the tail,
  // which gives 16 bytes and not 20.
  host::HostHandle table = memory_.MakeBlock(pairAndTail, 12);
  ASSERT_TRUE(CountValue(table, 80, Memory()));
  EXPECT_EQ(Memory()->getHandleSize(table), 16);
  const std::vector<CountedValue> entries = Entries(table, Memory());
  EXPECT_EQ(entries[0].value, 40);
  EXPECT_EQ(entries[0].count, 7);
  EXPECT_EQ(entries[1].value, 80);
  EXPECT_EQ(entries[1].count, 1);

  // The count stops at the largest 32-bit number rather than wrapping.
  const std::int32_t full[2] = {5, 2147483647};
  host::HostHandle saturated = memory_.MakeBlock(full, 8);
  ASSERT_TRUE(CountValue(saturated, 5, Memory()));
  EXPECT_EQ(Entries(saturated, Memory())[0].count, 2147483647);

  EXPECT_FALSE(CountValue(nullptr, 1, Memory()));
  EXPECT_FALSE(CountValue(table, 1, nullptr));
  Memory()->disposeHandle(table);
  Memory()->disposeHandle(saturated);
}

}  // namespace
}  // namespace reelwick

namespace reelwick {
namespace {

// The same report through the reference host's own relocatable blocks, as the
// plug-in gets them when the tool loads it.
TEST(ReportTextOnTheReferenceHost, GrowsAndReleasesItsBlocks) {
  refhost::ReferenceHost& hostSide = refhost::ReferenceHost::Instance();
  const host::MemoryServices* memory = host::Memory(hostSide.Context());
  ASSERT_NE(memory, nullptr);
  // The host is a shared instance that may already hold handles, so the end of the test compares
  // with this number instead of 0.
  const std::size_t before = hostSide.LiveHandles();

  host::HostHandle report = memory->newHandle(0);
  ASSERT_NE(report, nullptr);
  const std::string message = "Timecode track 1 contains 1 type(s) of data:\n";
  host::HostHandle block = memory->newHandle(static_cast<std::int32_t>(message.size()));
  ASSERT_NE(block, nullptr);
  std::memcpy(*block, message.data(), message.size());
  // From here on the block is no longer the test's, which is why it is missing from the disposals
  // below.
  ASSERT_TRUE(AppendTextBlock(report, block, memory));
  ASSERT_TRUE(AppendLineBreak(report, memory));
  ASSERT_TRUE(AppendLocalizedLine(report, "$$$/Stratavue/Importers/Reelwick/hsTimecode=Timecode:\n", memory));
  host::HostHandle table = memory->newHandle(0);
  for (std::int32_t d : {1001, 1001, 2002}) ASSERT_TRUE(CountValue(table, d, memory));
  // 1001 twice and 2002 once make two pairs of 8 bytes.
  EXPECT_EQ(memory->getHandleSize(table), 16);

  const std::string expected = "\r\n" + message + "\r\n\r\nTimecode:";
  const std::int32_t size = memory->getHandleSize(report);
  // The size is settled first, because the string below reads that many bytes from the block.
  ASSERT_EQ(size, static_cast<std::int32_t>(expected.size() + 1));
  EXPECT_EQ(std::string(*report, static_cast<std::size_t>(size)), expected + '\0');
  memory->disposeHandle(report);
  memory->disposeHandle(table);
  EXPECT_EQ(hostSide.LiveHandles(), before);
}

}  // namespace
}  // namespace reelwick
