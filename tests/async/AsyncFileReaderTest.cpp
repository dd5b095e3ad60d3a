// The platform's asynchronous file reader on real files, through both of
// its carriers (io_uring and the worker threads), and the disk and path
// helpers the asynchronous importer relies on.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/quillon/Utf.h"
#include "platform/tessel/Allocator.h"
#include "platform/tessel/AsyncFileReader.h"
#include "platform/tessel/DiskUtils.h"
#include "platform/tessel/PathUtils.h"
#include "plugin/dv/ReadRecord.h"
#include "tests/async/AsyncTestSupport.h"

namespace {

using Tessel::AsyncFileReader;
using reelwick::asynctest::PatternFile;
using reelwick::asynctest::ScratchFolder;
namespace asynctest = reelwick::asynctest;

// Where one read came back.
struct Landing {
  // Guards the fields below: a thread of the reader writes them, and the test reads them once Wait
  // has returned.
  std::mutex mutex;
  std::condition_variable arrived;
  // A count and not a flag, so that a completion delivered twice would show.
  int completions = 0;
  std::int64_t offset = -1;
  std::uint32_t bytes = 0;
  // Starts at a value other than kSuccess, which is 0, so that a status never filled in cannot
  // pass for success.
  std::int32_t status = 1;
  void* destination = nullptr;
  void* contexts[3] = {};
  std::thread::id thread;

  // Has the signature the reader calls back with, and needs the Landing itself as the first
  // context. The other two contexts are just recorded, so a test can check that they come back
  // unchanged and in order.
  static void Complete(AsyncFileReader*, std::int64_t offset, std::uint32_t bytes, std::int32_t status,
                       void* destination, void* context1, void* context2, void* context3) {
    auto* landing = static_cast<Landing*>(context1);
    std::lock_guard<std::mutex> lock(landing->mutex);
    ++landing->completions;
    landing->offset = offset;
    landing->bytes = bytes;
    landing->status = status;
    landing->destination = destination;
    landing->contexts[0] = context1;
    landing->contexts[1] = context2;
    landing->contexts[2] = context3;
    landing->thread = std::this_thread::get_id();
    // Notifying while the lock is held keeps Wait from returning before this call is done with the
    // condition variable. The Landing is usually a local of the test and may be destroyed soon
    // after Wait returns.
    landing->arrived.notify_all();
  }
  void Wait() {
    std::unique_lock<std::mutex> lock(mutex);
    // The condition also covers a completion that ran before the wait began. There is no time
    // limit, so a completion that never comes hangs the test instead of failing it.
    arrived.wait(lock, [&] { return completions > 0; });
  }
};

// An aligned block of memory for direct reads.
struct AlignedBuffer {
  // aligned_alloc wants a size that is a multiple of the alignment. The rounding gives at least
  // one block even for size 0, and one block more when the size is already a multiple: 8256
  // becomes 65536, and 65536 becomes 131072. The requested bytes are filled with 0xEE so that
  // stray writes can be found.
  explicit AlignedBuffer(std::size_t size)
      : bytes(static_cast<std::uint8_t*>(std::aligned_alloc(kAlignment, (size + kAlignment) / kAlignment * kAlignment))) {
    std::memset(bytes, 0xEE, size);
  }
  // The strictest alignment these tests need: with it a destination is misaligned just when a test
  // adds an offset to it.
  static constexpr std::size_t kAlignment = 65536;
  ~AlignedBuffer() { std::free(bytes); }
  // A copy would free the same block twice.
  AlignedBuffer(const AlignedBuffer&) = delete;
  AlignedBuffer& operator=(const AlignedBuffer&) = delete;
  std::uint8_t* bytes;
};

// The two ways a read can be carried out: kSystemQueue is io_uring, kWorkers is the reader's own
// threads.
enum class Carrier { kSystemQueue, kWorkers };

// Runs each TEST_P below once for each carrier. The choice is a global switch and not an argument
// of Open, so it has to be made before a test opens its reader, which is why it is in SetUp.
class Reader : public ::testing::TestWithParam<Carrier> {
 protected:
  void SetUp() override { Tessel::testing::UseReadWorkers(GetParam() == Carrier::kWorkers); }
  // Put back after each test, since the switch would otherwise carry over into tests that do not
  // use this fixture.
  void TearDown() override { Tessel::testing::UseReadWorkers(false); }

  // Opens `reader`, and checks that the carrier asked for is the one used.
  void Open(const std::string& path, AsyncFileReader& reader) {
    // A failed assertion here leaves just this helper, not the test that called it.
    ASSERT_EQ(AsyncFileReader::Open(reelwick::asynctest::U16(path), reader), AsyncFileReader::kSuccess) << path;
    // The reader can fall back to its worker threads when io_uring is refused, as it may be in a
    // container. Skipping then keeps the worker path from being reported as a pass for io_uring.
    // GTEST_SKIP also returns from this helper alone, so callers must test IsSkipped themselves
    // and return.
    if (GetParam() == Carrier::kSystemQueue && !reader.GetStatistics().systemQueue) {
      GTEST_SKIP() << "io_uring is not available to this process";
    }
    EXPECT_EQ(reader.GetStatistics().systemQueue, GetParam() == Carrier::kSystemQueue);
  }
};

// The names replace the default numeric suffixes, so a failure says which carrier it came from.
INSTANTIATE_TEST_SUITE_P(Carriers, Reader, ::testing::Values(Carrier::kSystemQueue, Carrier::kWorkers),
                         [](const auto& carrier) { return carrier.param == Carrier::kWorkers ? "Workers" : "SystemQueue"; });

TEST_P(Reader, DeliversEachRangeOnItsOwnThreads) {
  ScratchFolder folder;
  // Three whole blocks and a tail of 1234 bytes, 197842 in all, so that an aligned read can meet
  // the end of the file in the middle of a block.
  const std::uint64_t size = 3 * 65536 + 1234;
  const PatternFile file(folder.Path("pattern.bin"), size);
  AsyncFileReader reader;
  Open(file.path, reader);
  if (::testing::Test::IsSkipped()) return;

  struct Case {
    const char* what;
    std::int64_t offset;
    std::uint32_t count;
    std::size_t misalign;  // bytes added to an aligned destination
    std::uint32_t expected;
  };
  // Each of the unaligned rows breaks one of the conditions for a direct read: offset, destination
  // or length. A read that meets the end of the file is a success with fewer bytes: from offset
  // 197742, 100 of the 8192 asked for arrive. One that starts beyond the end, or asks for nothing,
  // succeeds with 0.
  const Case cases[] = {
      {"aligned, whole blocks", 65536, 65536, 0, 65536},
      {"aligned at the start", 0, 8192, 0, 8192},
      {"unaligned offset", 1000, 70000, 0, 70000},
      {"unaligned destination", 65536, 4096, 3, 4096},
      {"unaligned length", 4096, 4097, 0, 4097},
      {"running past the end", static_cast<std::int64_t>(size) - 100, 8192, 0, 100},
      {"aligned, past the end", 3 * 65536, 65536, 0, 1234},
      {"wholly past the end", static_cast<std::int64_t>(size) + 4096, 4096, 0, 0},
      {"nothing", 512, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // The 64 bytes beyond the range keep their 0xEE filling and serve as a guard zone, which is
    // checked after the read.
    AlignedBuffer buffer(c.count + c.misalign + 64);
    Landing landing;
    int marker = 0;
    std::uint8_t* destination = buffer.bytes + c.misalign;
    ASSERT_EQ(reader.QueueReadRequest(c.offset, c.count, destination, &Landing::Complete, &landing, &marker,
                                      &buffer),
              AsyncFileReader::kSuccess)
        << c.what;
    // Waiting inside the loop is needed for memory as well as for results: the buffer and the
    // landing end with this iteration, and the reader writes to both until the completion has run.
    landing.Wait();
    EXPECT_EQ(landing.completions, 1) << c.what;
    EXPECT_EQ(landing.status, AsyncFileReader::kSuccess) << c.what;
    EXPECT_EQ(landing.offset, c.offset) << c.what;
    EXPECT_EQ(landing.bytes, c.expected) << c.what;
    EXPECT_EQ(landing.destination, destination) << c.what;
    EXPECT_EQ(landing.contexts[1], &marker) << c.what;
    EXPECT_EQ(landing.contexts[2], &buffer) << c.what;
    // The completion must not run inside QueueReadRequest on the caller's thread, even for the
    // empty read.
    EXPECT_NE(landing.thread, std::this_thread::get_id()) << c.what;
    for (std::uint32_t i = 0; i < c.expected; ++i) {
      if (destination[i] != file.At(static_cast<std::uint64_t>(c.offset) + i)) {
        ADD_FAILURE() << c.what << ": byte " << i << " differs";
        // One failure for each case is enough; without the break a wrong offset would report
        // thousands of bytes.
        break;
      }
    }
    // Nothing is written past the range asked for. (Within it, past the
    // end of the file, an unbuffered read may leave the rest of the disk's
    // last block.)
    for (std::uint32_t i = c.count; i < c.count + 64; ++i) {
      if (destination[i] != 0xEE) {
        ADD_FAILURE() << c.what << ": byte " << i << " written past the range";
        break;
      }
    }
  }
  // Statistics belong to one reader and add up over its reads, so the totals below cover the nine
  // cases together.
  const AsyncFileReader::Statistics statistics = reader.GetStatistics();
  EXPECT_EQ(statistics.requests, static_cast<std::int64_t>(std::size(cases)));
  EXPECT_EQ(statistics.failedRequests, 0);
  // Offset, length and destination all on blocks, and only then, bypass
  // the cache: the two aligned reads and the aligned one at the end of the
  // file. (Each of the others, and the rest of the read at the end, goes
  // through the cache.)
  const int descriptor = ::open(file.path.c_str(), O_RDONLY);
  Tessel::DiskUtils::DirectReadAlignment alignment;
  // Whether unbuffered reads work depends on the file system of the scratch folder, so the split
  // between direct and buffered reads is checked just where they do.
  const bool direct = Tessel::DiskUtils::GetDirectReadAlignment(descriptor, alignment) ==
                      Tessel::DiskUtils::DirectReads::kSupported;
  ::close(descriptor);
  if (direct) {
    EXPECT_EQ(statistics.directReads, 3);
    // A lower bound, because a read the system answers in pieces counts more than once.
    EXPECT_GE(statistics.bufferedReads, 6);
    EXPECT_EQ(statistics.refusedDirectReads, 0) << "a read taken for aligned that was not";
  }
}

// A system that answers a read in pieces: the reader asks for the rest
// until the range is whole or the file ends, and the completion comes once.
TEST_P(Reader, ContinuesAReadThatComesBackShort) {
  ScratchFolder folder;
  const std::uint64_t size = 5 * 65536 + 77;
  const PatternFile file(folder.Path("pieces.bin"), size, 4);
  AsyncFileReader reader;
  Open(file.path, reader);
  if (::testing::Test::IsSkipped()) return;
  // The limit is a global switch as well. Resetting it in a destructor restores it even when an
  // assertion leaves the test early.
  struct Limit {
    explicit Limit(std::uint32_t bytes) { Tessel::testing::LimitSystemReads(bytes); }
    ~Limit() { Tessel::testing::LimitSystemReads(0); }
  } limit(4096);
  // The first range starts on a block, the second starts and ends off one, and the third asks for
  // more than the file has left: 65736 bytes where 65613 remain.
  const std::pair<std::int64_t, std::uint32_t> cases[] = {{0, 65536}, {1000, 70001}, {4 * 65536, 65536 + 200}};
  for (const auto& [offset, count] : cases) {
    AlignedBuffer buffer(count);
    Landing landing;
    ASSERT_EQ(reader.QueueReadRequest(offset, count, buffer.bytes, &Landing::Complete, &landing, nullptr, nullptr), 0);
    landing.Wait();
    const asynctest::Bytes expected = file.Range(static_cast<std::uint64_t>(offset), count);
    EXPECT_EQ(landing.completions, 1);
    EXPECT_EQ(landing.bytes, expected.size()) << offset;
    EXPECT_EQ(std::memcmp(buffer.bytes, expected.data(), expected.size()), 0) << offset;
  }
  // With at most 4096 bytes to a system read, 65536 bytes take 16 reads, 70001 take 18 and the
  // 65613 up to the end of the file take 17. Fewer would mean that the limit was not in force and
  // the test proved nothing.
  EXPECT_GE(reader.GetStatistics().directReads + reader.GetStatistics().bufferedReads, 16 + 18 + 17);
}

// Aligned reads leave the system's cache as it was, which is what lets a
// host stream a long file without pushing everything else out of memory;
// unaligned ones fill it. Checked with mincore after the file's pages were
// dropped.
TEST_P(Reader, AlignedReadsBypassTheCacheOthersGoThroughIt) {
  ScratchFolder folder;
  const std::uint64_t size = 64 * 65536;
  const PatternFile file(folder.Path("cache.bin"), size);
  const int descriptor = ::open(file.path.c_str(), O_RDONLY);
  ASSERT_GE(descriptor, 0);
  Tessel::DiskUtils::DirectReadAlignment alignment;
  if (Tessel::DiskUtils::GetDirectReadAlignment(descriptor, alignment) != Tessel::DiskUtils::DirectReads::kSupported) {
    ::close(descriptor);
    GTEST_SKIP() << "the scratch folder's file system does not do unbuffered reads";
  }
  ::fdatasync(descriptor);
  ::posix_fadvise(descriptor, 0, 0, POSIX_FADV_DONTNEED);
  // posix_fadvise does not drop pages that are still to be written, which is why the file is
  // synced before it. mincore answers for mapped addresses, hence the map. Nothing here may read
  // through it, as touching a page would itself bring it into the cache.
  void* map = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, descriptor, 0);
  ASSERT_NE(map, MAP_FAILED);
  const long page = ::sysconf(_SC_PAGESIZE);
  // Counts the pages of a range that are in the cache. The start must lie on a page, as mincore
  // requires; the length is rounded up to whole pages. Bit 0 of each byte tells whether the page
  // is resident.
  const auto residentPages = [&](std::uint64_t from, std::uint64_t length) {
    std::vector<unsigned char> pages((length + page - 1) / page);
    EXPECT_EQ(::mincore(static_cast<char*>(map) + from, length, pages.data()), 0);
    int resident = 0;
    for (unsigned char p : pages) resident += p & 1;
    return resident;
  };
  // The checks below compare with an empty cache, so they would mean nothing if pages were left in
  // it.
  if (residentPages(0, size) != 0) {
    ::munmap(map, size);
    ::close(descriptor);
    GTEST_SKIP() << "the system keeps the file's pages cached";
  }

  AsyncFileReader reader;
  Open(file.path, reader);
  if (::testing::Test::IsSkipped()) return;
  AlignedBuffer buffer(16 * 65536 + 4096);
  Landing direct;
  // The direct read has to come first: a buffered one would fill pages, and the system's
  // read-ahead could add more around them.
  ASSERT_EQ(reader.QueueReadRequest(0, 16 * 65536, buffer.bytes, &Landing::Complete, &direct, nullptr, nullptr), 0);
  direct.Wait();
  EXPECT_EQ(direct.bytes, 16u * 65536);
  EXPECT_EQ(residentPages(0, 16 * 65536), 0);
  EXPECT_GT(reader.GetStatistics().directReads, 0);
  // Rules out a direct read that was refused and quietly repeated through the cache.
  EXPECT_EQ(reader.GetStatistics().bufferedReads, 0);

  Landing buffered;
  // The 100 bytes added to the offset are what makes this read unaligned. It lies well away from
  // the first range, so its pages are not confused with those.
  ASSERT_EQ(reader.QueueReadRequest(32 * 65536 + 100, 8 * 65536, buffer.bytes, &Landing::Complete, &buffered,
                                    nullptr, nullptr),
            0);
  buffered.Wait();
  EXPECT_EQ(buffered.bytes, 8u * 65536);
  EXPECT_GT(residentPages(32 * 65536, 8 * 65536), 0);
  EXPECT_GT(reader.GetStatistics().bufferedReads, 0);
  EXPECT_EQ(std::memcmp(buffer.bytes, file.Range(32 * 65536 + 100, 8 * 65536).data(), 8 * 65536), 0);
  reader.Close();
  ::munmap(map, size);
  ::close(descriptor);
}

// Many threads queue at once; Close returns only after every completion
// has run, so the memory each read lands in can be freed right after it.
TEST_P(Reader, CloseWaitsForEveryReadFromManyThreads) {
  ScratchFolder folder;
  const std::uint64_t size = 4 << 20;
  const PatternFile file(folder.Path("many.bin"), size);
  AsyncFileReader reader;
  Open(file.path, reader);
  if (::testing::Test::IsSkipped()) return;

  // One read with its own memory and results. The atomics let completions on different threads
  // report without a lock. They also make a Slot impossible to move, so the vector holds pointers,
  // and the address given as context stays valid.
  struct Slot {
    std::int64_t offset = 0;
    std::uint32_t count = 0;
    std::unique_ptr<AlignedBuffer> buffer;
    std::atomic<int> completions{0};
    std::atomic<std::uint32_t> bytes{0};
  };
  constexpr int kThreads = 8;
  constexpr int kReadsEach = 250;
  std::vector<std::unique_ptr<Slot>> slots;
  // A fixed seed gives the same 2000 reads on each run, so a failure can be repeated.
  std::mt19937 random(14);
  for (int i = 0; i < kThreads * kReadsEach; ++i) {
    auto slot = std::make_unique<Slot>();
    const bool aligned = i % 3 == 0;
    slot->count = aligned ? 4096u * (1 + random() % 16) : 1 + random() % 70000;
    // Each offset lies inside the file: aligned ones reach at most 999 * 4096 = 4091904 of
    // 4194304, and the others stop more than 1000 bytes before the end. The longer unaligned reads
    // near the end run past it and must come back short.
    slot->offset = aligned ? 4096 * static_cast<std::int64_t>(random() % 1000)
                           : static_cast<std::int64_t>(random() % (size - 1000));
    slot->buffer = std::make_unique<AlignedBuffer>(slot->count);
    slots.push_back(std::move(slot));
  }
  const auto complete = [](AsyncFileReader*, std::int64_t, std::uint32_t bytes, std::int32_t, void*, void* context,
                           void*, void*) {
    auto* slot = static_cast<Slot*>(context);
    // The byte count is stored before the completion is counted, so whoever sees the count also
    // sees the bytes.
    slot->bytes.store(bytes);
    slot->completions.fetch_add(1);
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // Each thread has its own 250 slots, thread 3 those from 750 to 999, so no slot is queued
      // twice.
      for (int i = t * kReadsEach; i < (t + 1) * kReadsEach; ++i) {
        Slot& slot = *slots[static_cast<std::size_t>(i)];
        EXPECT_EQ(reader.QueueReadRequest(slot.offset, slot.count, slot.buffer->bytes, complete, &slot, nullptr,
                                          nullptr),
                  AsyncFileReader::kSuccess);
      }
    });
  }
  // Joining first makes sure that all requests are queued before Close; one queued after it would
  // be refused and never complete.
  for (std::thread& thread : threads) thread.join();
  reader.Close();
  int missing = 0;
  // Nothing waits here on purpose. A completion still to run after Close would leave its count at
  // 0 and fail the test.
  for (const auto& slot : slots) {
    EXPECT_EQ(slot->completions.load(), 1);
    // Cannot go below zero, since the offsets were chosen inside the file.
    const std::uint64_t available = size - static_cast<std::uint64_t>(slot->offset);
    const auto expected = static_cast<std::uint32_t>(std::min<std::uint64_t>(slot->count, available));
    EXPECT_EQ(slot->bytes.load(), expected);
    if (std::memcmp(slot->buffer->bytes, file.Range(static_cast<std::uint64_t>(slot->offset), expected).data(),
                    expected) != 0) {
      ++missing;
    }
  }
  EXPECT_EQ(missing, 0) << "reads whose bytes differ from the file's";
  EXPECT_FALSE(reader.IsOpen());
  // A closed reader takes nothing, and calls nothing back.
  Landing late;
  // The refusal is the return value alone: the caller gets no completion to wait for and must
  // release its memory itself.
  EXPECT_EQ(reader.QueueReadRequest(0, 16, slots[0]->buffer->bytes, &Landing::Complete, &late, nullptr, nullptr),
            AsyncFileReader::kNotOpen);
  EXPECT_EQ(late.completions, 0);
}

// A read the system fails comes back once, failed, with nothing counted as
// arrived: the process's own memory file refuses reads of unmapped pages.
TEST_P(Reader, ReportsAFailedRead) {
  AsyncFileReader reader;
  // Opening this file succeeds, so the failure comes from the read and reaches the caller through
  // the completion, not through the result of QueueReadRequest.
  Open("/proc/self/mem", reader);
  if (::testing::Test::IsSkipped()) return;
  std::uint8_t buffer[64];
  Landing landing;
  ASSERT_EQ(reader.QueueReadRequest(0, sizeof buffer, buffer, &Landing::Complete, &landing, nullptr, nullptr), 0);
  landing.Wait();
  EXPECT_EQ(landing.completions, 1);
  EXPECT_EQ(landing.status, AsyncFileReader::kReadFailed);
  EXPECT_EQ(landing.bytes, 0u);
  reader.Close();
  // The counters can still be read after Close.
  EXPECT_EQ(reader.GetStatistics().failedRequests, 1);
}

TEST(AsyncFileReader, RefusesWhatItCannotRead) {
  ScratchFolder folder;
  const PatternFile file(folder.Path("small.bin"), 1000);
  AsyncFileReader reader;
  std::uint8_t buffer[16];
  Landing landing;
  // Never opened.
  EXPECT_EQ(reader.QueueReadRequest(0, 16, buffer, &Landing::Complete, &landing, nullptr, nullptr),
            AsyncFileReader::kNotOpen);
  // The length is given so that the string keeps its embedded NUL; a plain literal would end at
  // "a".
  const std::u16string withNul(u"a\0b", 3);
  // An empty path, a missing file, a folder and a path with a NUL inside are each refused, and the
  // reader stays closed after each.
  for (const std::u16string& path : {std::u16string(), reelwick::asynctest::U16(folder.Path("missing.bin")),
                                     reelwick::asynctest::U16(folder.Path("")), withNul}) {
    EXPECT_EQ(AsyncFileReader::Open(path, reader), AsyncFileReader::kOpenFailed)
        << quillon::utility::UTF16to8(path);
    EXPECT_FALSE(reader.IsOpen());
  }
  ASSERT_EQ(AsyncFileReader::Open(reelwick::asynctest::U16(file.path), reader), AsyncFileReader::kSuccess);
  struct Case {
    const char* what;
    std::int64_t offset;
    std::uint32_t count;
    void* destination;
    AsyncFileReader::CompletionFunction completion;
  };
  // In the last row the offset is 8 below the largest value and the count is 16, so their sum does
  // not fit in 64 bits. It has to be refused before any such sum is used.
  const Case refused[] = {
      {"no completion", 0, 16, buffer, nullptr},
      {"negative offset", -1, 16, buffer, &Landing::Complete},
      {"no destination", 0, 16, nullptr, &Landing::Complete},
      {"past the largest offset", std::numeric_limits<std::int64_t>::max() - 8, 16, buffer, &Landing::Complete},
  };
  for (const Case& c : refused) {
    EXPECT_EQ(reader.QueueReadRequest(c.offset, c.count, c.destination, c.completion, &landing, nullptr, nullptr),
              AsyncFileReader::kBadParameter)
        << c.what;
  }
  // An empty read needs no memory and still comes back.
  ASSERT_EQ(reader.QueueReadRequest(10, 0, nullptr, &Landing::Complete, &landing, nullptr, nullptr), 0);
  landing.Wait();
  // The landing is shared with the refused requests above, so a count of 1 also shows that none of
  // those called back.
  EXPECT_EQ(landing.completions, 1);
  EXPECT_EQ(landing.bytes, 0u);
  // Refused requests are not counted either.
  EXPECT_EQ(reader.GetStatistics().requests, 1);
}

TEST(AsyncFileReader, OpeningAgainMovesToTheOtherFile) {
  ScratchFolder folder;
  const PatternFile first(folder.Path("first.bin"), 5000, 1);
  const PatternFile second(folder.Path("second.bin"), 5000, 2);
  AsyncFileReader reader;
  // The second round opens a reader that is already open. Each read is waited for first, so no
  // request is under way when the file changes.
  for (const PatternFile* file : {&first, &second}) {
    ASSERT_EQ(AsyncFileReader::Open(reelwick::asynctest::U16(file->path), reader), AsyncFileReader::kSuccess);
    std::uint8_t buffer[100];
    Landing landing;
    ASSERT_EQ(reader.QueueReadRequest(2000, sizeof buffer, buffer, &Landing::Complete, &landing, nullptr, nullptr),
              0);
    landing.Wait();
    EXPECT_EQ(std::memcmp(buffer, file->Range(2000, sizeof buffer).data(), sizeof buffer), 0) << file->path;
  }
  // Without this difference the comparison above would pass even if the reader had stayed on the
  // first file.
  EXPECT_NE(first.Range(2000, 100), second.Range(2000, 100));
}

// The transfer size is what stat(1) reports as the file system's optimal
// I/O size; a file not made yet answers for its folder.
TEST(DiskUtils, EfficientSizeIsWhatStatReports) {
  ScratchFolder folder;
  const PatternFile file(folder.Path("sized.bin"), 100);
  const auto statSays = [](const std::string& path) {
    return static_cast<std::uint32_t>(std::stoul(reelwick::asynctest::Run("stat -c %o '" + path + "'")));
  };
  // A file, a folder and a fixture, which may lie on another file system than the scratch folder
  // and so have a different size.
  for (const std::string& path : {file.path, folder.Path(""), std::string(REELWICK_FIXTURES) + "/dv_pal.dv"}) {
    std::uint32_t size = 0;
    ASSERT_EQ(Tessel::DiskUtils::GetEfficientDiskBufferSizeFromPath(reelwick::asynctest::U16(path), &size), 0)
        << path;
    EXPECT_EQ(size, statSays(path)) << path;
  }
  std::uint32_t size = 0;
  EXPECT_EQ(Tessel::DiskUtils::GetEfficientDiskBufferSizeFromPath(reelwick::asynctest::U16(folder.Path("new.bin")),
                                                                  &size),
            0);
  EXPECT_EQ(size, statSays(folder.Path("")));
  // Cut at the NUL this would be /tmp, which exists. The refusal shows that the whole string is
  // examined.
  const std::u16string withNul(u"/tmp\0x", 6);
  // The missing file's folder is missing too, so unlike new.bin above there is nothing to answer
  // for it.
  for (const std::u16string& path : {std::u16string(), reelwick::asynctest::U16(folder.Path("no/such/file")), withNul}) {
    size = 7;
    EXPECT_EQ(Tessel::DiskUtils::GetEfficientDiskBufferSizeFromPath(path, &size), Tessel::DiskUtils::kPathNotFound);
    EXPECT_EQ(size, 7u) << "written on failure";
  }
}

TEST(DiskUtils, TestsCanStandInAnotherSize) {
  const std::u16string path = reelwick::asynctest::U16(std::string(REELWICK_FIXTURES) + "/dv_pal.dv");
  std::uint32_t real = 0;
  ASSERT_EQ(Tessel::DiskUtils::GetEfficientDiskBufferSizeFromPath(path, &real), 0);
  std::uint32_t size = 0;
  // A positive override is returned as the size for any path. The path used here does not exist,
  // which shows that the disk is not asked.
  Tessel::testing::OverrideEfficientDiskBufferSize(512);
  EXPECT_EQ(Tessel::DiskUtils::GetEfficientDiskBufferSizeFromPath(u"/no/such/path", &size), 0);
  EXPECT_EQ(size, 512u);
  // A negative override is returned as the call's result instead, so tests can play a failing
  // disk.
  Tessel::testing::OverrideEfficientDiskBufferSize(-7);
  EXPECT_EQ(Tessel::DiskUtils::GetEfficientDiskBufferSizeFromPath(path, &size), -7);
  // Zero ends the override. It is a global setting and must be cleared before other tests ask for
  // sizes.
  Tessel::testing::OverrideEfficientDiskBufferSize(0);
  EXPECT_EQ(Tessel::DiskUtils::GetEfficientDiskBufferSizeFromPath(path, &size), 0);
  EXPECT_EQ(size, real);
}

TEST(PathUtils, ExistsOnDiskNamesFilesAndFolders) {
  ScratchFolder folder;
  const PatternFile file(folder.Path("here.bin"), 10);
  // The path below a regular file cannot exist, as a file is no folder. The last path would name
  // /tmp if it were cut at its NUL, and must count as missing.
  const struct {
    std::u16string path;
    bool exists;
  } cases[] = {
      {reelwick::asynctest::U16(file.path), true},
      {reelwick::asynctest::U16(folder.Path("")), true},
      {reelwick::asynctest::U16(folder.Path("gone.bin")), false},
      {reelwick::asynctest::U16(file.path + "/below"), false},
      {std::u16string(), false},
      {std::u16string(u"/tmp\0", 5), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Tessel::PathUtils::ExistsOnDisk(c.path), c.exists) << quillon::utility::UTF16to8(c.path);
  }
}

// Read records share one counter from the host's allocator; the last
// reference deletes the record and gives the counter back.
TEST(SharedReadRecord, TheLastReferenceGivesTheCounterBack) {
  // Compared as a difference, because other code in the process may hold blocks of its own.
  const std::int64_t before = Tessel::Allocator::OutstandingBlocks();
  {
    reelwick::SharedReadRecord record = reelwick::SharedReadRecord::Make();
    ASSERT_TRUE(record);
    EXPECT_EQ(Tessel::Allocator::OutstandingBlocks(), before + 1);
    // Written before the threads start, so their reads of it need no lock.
    record->frameIndex = 7;
    std::vector<reelwick::SharedReadRecord> copies(100, record);
    // The original and its 100 copies.
    EXPECT_EQ(record.References(), 101);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
      // Four threads take and drop 1000 references each on one record at the same time. If
      // counting were not atomic, updates could be lost and the count would be off once the
      // threads are joined.
      threads.emplace_back([&] {
        for (int i = 0; i < 1000; ++i) {
          reelwick::SharedReadRecord copy = record;
          EXPECT_EQ(copy->frameIndex, 7);
        }
      });
    }
    for (std::thread& thread : threads) thread.join();
    copies.clear();
    EXPECT_EQ(record.References(), 1);
    // A move hands over the reference without counting it again, and leaves the source empty, so
    // that its destructor gives nothing back.
    reelwick::SharedReadRecord moved = std::move(record);
    EXPECT_FALSE(record);
    EXPECT_EQ(moved.References(), 1);
  }
  // Checked outside the block, because the last reference goes when the moved-to record is
  // destroyed at its end.
  EXPECT_EQ(Tessel::Allocator::OutstandingBlocks(), before);
}

}  // namespace
