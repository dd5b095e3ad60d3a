#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/tessel/FlushBehind.h"

namespace {

using Tessel::FileError;
using Tessel::FlushBehind;

// Waits, for at most ten seconds, until the flusher has run `count` flushes
// of its own; the wait only gives its thread a chance to run.
bool AwaitFlushes(const FlushBehind& flusher, unsigned count) {
  for (int i = 0; i < 10000 && flusher.Flushes() < count; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return flusher.Flushes() >= count;
}

struct ScratchFile {
  std::FILE* file = std::tmpfile();
  ~ScratchFile() {
    if (file != nullptr) std::fclose(file);
  }
  int Descriptor() const { return fileno(file); }
};

struct WritingCase {
  std::uint64_t stretch;
  std::uint64_t piece;
  int pieces;
};

TEST(FlushBehind, FlushesAStretchBehindAndStopsWithEverythingFlushed) {
  // A flush never runs before a whole stretch has come since the last one,
  // so a writer never waits on a flush per write; Stop flushes the rest.
  const WritingCase cases[] = {
      {1, 1, 1},  {4096, 1000, 10}, {4096, 4096, 3}, {65536, 4096, 64}, {1 << 20, 65536, 40},
      {100, 1, 0}, {1 << 20, 100, 5},
  };
  for (const WritingCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.stretch) + " " + std::to_string(c.piece) + " x " + std::to_string(c.pieces));
    ScratchFile scratch;
    ASSERT_NE(scratch.file, nullptr);
    FlushBehind flusher(scratch.Descriptor(), c.stretch);
    const std::vector<char> bytes(c.piece, 'w');
    std::uint64_t total = 0;
    for (int i = 0; i < c.pieces; ++i) {
      ASSERT_EQ(::write(scratch.Descriptor(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
      total += c.piece;
      flusher.Written(total);
    }
    EXPECT_EQ(flusher.Stop(), FileError::kNone);
    const std::uint64_t most = total / c.stretch + 1;
    EXPECT_LE(flusher.Flushes(), most);
    EXPECT_EQ(flusher.Flushes() > 0, total > 0) << "nothing written, nothing to flush; else Stop flushes";
    const unsigned stopped = flusher.Flushes();
    EXPECT_EQ(flusher.Stop(), FileError::kNone);
    EXPECT_EQ(flusher.Flushes(), stopped) << "a second Stop has nothing left";
  }
}

TEST(FlushBehind, AWholeStretchIsFlushedWithoutWaitingForStop) {
  ScratchFile scratch;
  ASSERT_NE(scratch.file, nullptr);
  FlushBehind flusher(scratch.Descriptor(), 8192);
  const std::vector<char> bytes(8192, 'x');
  ASSERT_EQ(::write(scratch.Descriptor(), bytes.data(), bytes.size()), 8192);
  flusher.Written(8191);
  flusher.Written(8192);  // exactly one stretch
  EXPECT_TRUE(AwaitFlushes(flusher, 1));
  // Reports that go backwards or stand still ask for nothing more.
  flusher.Written(100);
  flusher.Written(8192);
  EXPECT_EQ(flusher.Stop(), FileError::kNone);
  EXPECT_EQ(flusher.Flushes(), 1u);
}

#if !defined(_WIN32)
// A pipe cannot be flushed (EINVAL), which stands for a disk that fails a
// flush; Windows flushes a pipe's buffers without complaint.
struct Pipe {
  int ends[2] = {-1, -1};
  Pipe() { EXPECT_EQ(::pipe(ends), 0); }
  ~Pipe() {
    ::close(ends[0]);
    ::close(ends[1]);
  }
};

TEST(FlushBehind, ABackgroundFailureIsKeptForStop) {
  Pipe pipe;
  FlushBehind flusher(pipe.ends[1], 16);
  flusher.Written(16);
  ASSERT_TRUE(AwaitFlushes(flusher, 1));
  // Nothing is left for Stop to flush: only the kept failure can answer.
  EXPECT_EQ(flusher.Stop(), FileError::kIO);
  EXPECT_EQ(flusher.Flushes(), 1u);
  EXPECT_EQ(flusher.Stop(), FileError::kIO) << "later calls answer the same";
}

TEST(FlushBehind, StopReportsItsOwnFailedFlush) {
  Pipe pipe;
  FlushBehind flusher(pipe.ends[1], 1 << 20);
  flusher.Written(10);
  EXPECT_EQ(flusher.Stop(), FileError::kIO);
  EXPECT_EQ(flusher.Flushes(), 1u);
}
#endif

TEST(FlushBehind, EndsWithoutStopAndTakesAZeroStretchAsOne) {
  ScratchFile scratch;
  ASSERT_NE(scratch.file, nullptr);
  {
    FlushBehind flusher(scratch.Descriptor(), 1 << 20);
    flusher.Written(5);
  }  // the destructor stops the thread
  FlushBehind flusher(scratch.Descriptor(), 0);
  flusher.Written(1);
  EXPECT_TRUE(AwaitFlushes(flusher, 1));
  EXPECT_EQ(flusher.Stop(), FileError::kNone);
}

}  // namespace
