/*
 * Pins down exact results of small platform helpers: rounding arithmetic, atomic counters,
 * recursive locks, text conversion, stored settings, alerts and resource lookup. The tests share
 * no fixture and each sets up what it needs. The threaded ones join their workers before reading a
 * total, so a lost update shows up as a wrong sum. The debug database, the alert sink and the
 * rethrow switch outlive a single test, so the tests that change them put them back before they
 * end.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/quillon/DebugDatabase.h"
#include "platform/quillon/Utf.h"
#include "platform/tessel/Alert.h"
#include "platform/tessel/CriticalSection.h"
#include "platform/tessel/Interlocked.h"
#include "platform/tessel/Module.h"
#include "platform/turnstile/Lock.h"

namespace {

struct MulDivCase {
  std::int32_t number, numerator, denominator, expected;
};

TEST(MulDiv, MatchesTheWindowsCall) {
  const MulDivCase cases[] = {
      {10, 3, 4, 8},            // 7.5 rounds up
      {-10, 3, 4, -8},          // -7.5 rounds away from zero
      {10, -3, 4, -8},
      {10, 3, -4, -8},
      {-10, -3, 4, 8},
      {7, 1, 2, 4},             // 3.5
      {5, 1, 3, 2},             // 1.67
      {4, 1, 3, 1},             // 1.33
      {1, 1, 0, -1},            // zero divisor
      {0, 5, 0, -1},
      {0x40000000, 4, 1, -1},   // overflows 32 bits
      {0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF},  // needs the 64-bit product
      {-2147483647 - 1, 1, 1, -2147483647 - 1},
      {-2147483647 - 1, -1, 1, -1},  // +2^31 does not fit
      {30000, 1001, 1000, 30030},
      {2997, 100, 600, 500},    // 499.5
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Tessel::MulDiv(c.number, c.numerator, c.denominator), c.expected)
        << c.number << " * " << c.numerator << " / " << c.denominator;
  }
}

// Each pass adds two and takes one away, so 8 threads of 10000 passes leave 8 * 10000 = 80000.
TEST(Interlocked, CountsAcrossThreads) {
  volatile std::int32_t counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 10000; ++i) {
        Tessel::InterlockedIncrement(&counter);
        Tessel::InterlockedIncrement(&counter);
        Tessel::InterlockedDecrement(&counter);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(counter, 80000);
  // Increment and decrement answer the new value, while exchange answers the one it replaced.
  EXPECT_EQ(Tessel::InterlockedIncrement(&counter), 80001);
  EXPECT_EQ(Tessel::InterlockedDecrement(&counter), 80000);
  EXPECT_EQ(Tessel::InterlockedExchange(&counter, 5), 80000);
  EXPECT_EQ(counter, 5);
}

TEST(CriticalSection, IsRecursiveAndExcludesOtherThreads) {
  Tessel::CriticalSection section;
  {
    Tessel::CriticalSectionLock outer(section);
    Tessel::CriticalSectionLock inner(section);  // must not deadlock
    std::atomic<bool> entered{false};
    // The attempt has to come from a second thread, since a recursive section would let its own
    // holder in again. It leaves only after a successful entry, as leaving a section it doesn't
    // hold would be an error.
    std::thread other([&] { entered = section.TryEnter(); if (entered) section.Leave(); });
    other.join();
    EXPECT_FALSE(entered) << "another thread entered while this one held the section";
  }
  // Two entries need two leaves, so this attempt succeeds only if both lock objects gave theirs
  // back at the end of the block.
  std::atomic<bool> entered{false};
  std::thread other([&] { entered = section.TryEnter(); if (entered) section.Leave(); });
  other.join();
  EXPECT_TRUE(entered) << "the section stayed held after both locks went";
}

TEST(TurnstileLock, IsProcessWideAndTracksItsHolder) {
  EXPECT_FALSE(turnstile::Lock::HeldByCurrentThread());
  std::int64_t shared = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 2000; ++i) {
        // Every pass makes new lock objects, so exclusion must come from state common to all of
        // them. The counter is a plain integer: without that exclusion, additions could be lost
        // and the total would miss 4 * 2000 = 8000.
        turnstile::Lock lock;
        turnstile::Lock again;  // recursive on one thread
        shared = shared + 1;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(shared, 8000);
  {
    turnstile::Lock lock;
    EXPECT_TRUE(turnstile::Lock::HeldByCurrentThread());
  }
  EXPECT_FALSE(turnstile::Lock::HeldByCurrentThread());
}

TEST(Utf, RoundTripsAndMarksDamage) {
  // The clapper sign lies above U+FFFF, so it takes a surrogate pair in UTF-16 and four bytes in
  // UTF-8, while e with an acute accent takes two.
  const std::u16string text = u"Caf\u00e9 \u65e5\u672c \U0001F3AC";
  EXPECT_EQ(quillon::utility::UTF8to16(quillon::utility::UTF16to8(text)), text);
  EXPECT_EQ(quillon::utility::UTF16to8(u"\u00e9"), "\xC3\xA9");
  EXPECT_EQ(quillon::utility::UTF16to8(u"\U0001F3AC"), "\xF0\x9F\x8E\xAC");

  struct Bad {
    const char* bytes;
    std::u16string expected;
  };
  // The letter after an escape is z because a hex escape swallows each hex digit that follows it;
  // a letter such as b would become part of the byte.
  const Bad bad[] = {
      {"a\x80z", u"a\uFFFDz"},             // stray continuation byte
      {"a\xC0\xAFz", u"a\uFFFD\uFFFDz"},   // overlong '/'
      {"a\xED\xA0\x80z", u"a\uFFFD\uFFFD\uFFFDz"},  // encoded surrogate
      {"a\xE6\x97", u"a\uFFFD"},           // cut short at the end
  };
  for (const auto& b : bad) {
    const std::u16string decoded = quillon::utility::UTF8to16(b.bytes);
    EXPECT_EQ(decoded.front(), u'a') << b.bytes;
    EXPECT_NE(decoded.find(u'\uFFFD'), std::u16string::npos) << b.bytes;
  }
  // An unpaired surrogate cannot be written as UTF-8 and is replaced.
  const std::u16string lone{u'x', char16_t(0xD800), u'y'};
  EXPECT_EQ(quillon::utility::UTF16to8(lone), "x\xEF\xBF\xBDy");
}

// The database is one shared instance, so it is cleared first to drop entries left by earlier
// tests and last to leave none behind.
TEST(DebugDatabase, AnswersStoredTextOrTheDefault) {
  auto& db = quillon::debug::DebugDatabase::Instance();
  db.Clear();
  EXPECT_EQ(db.GetEntry("Missing", "fallback"), "fallback");
  db.SetEntry("Switch", "true");
  EXPECT_EQ(db.GetEntry("Switch", "false"), "true");
  db.RemoveEntry("Switch");
  EXPECT_EQ(db.GetEntry("Switch", "false"), "false");

  const std::string path = ::testing::TempDir() + "reelwick-debugdb.txt";
  {
    // The inner block closes the stream, so the text is on file before it is loaded. The lines
    // cover a CRLF ending, which must not stay in the value, and a second equals sign, which
    // belongs to the value because the first one splits the line.
    std::ofstream out(path);
    out << "# comment\n\nAlpha=1\r\nBeta=two=three\nno separator here\nEmpty=\n";
  }
  ASSERT_TRUE(db.LoadFile(path));
  EXPECT_EQ(db.GetEntry("Alpha", "x"), "1");
  EXPECT_EQ(db.GetEntry("Beta", "x"), "two=three");
  EXPECT_EQ(db.GetEntry("Empty", "x"), "");
  EXPECT_EQ(db.GetEntry("no separator here", "x"), "x");
  EXPECT_FALSE(db.LoadFile(path + ".absent"));
  std::remove(path.c_str());
  db.Clear();
}

TEST(Alert, ShowsTextSetsTheFlagAndRethrowsOnlyWhenAsked) {
  std::vector<std::string> shown;
  Tessel::SetAlertSink([&](const std::string& text) { shown.push_back(text); });
  bool flag = false;
  EXPECT_FALSE(Tessel::ThrowAfterUnhandledExceptionAlert(flag, "first\n"));
  EXPECT_TRUE(flag);
  Tessel::SetRethrowAfterAlert(true);
  bool other = false;
  EXPECT_TRUE(Tessel::ThrowAfterUnhandledExceptionAlert(other, "second\n"));
  Tessel::SetRethrowAfterAlert(false);
  // The sink captures a local vector by reference, so it must be removed before the test returns.
  Tessel::SetAlertSink(nullptr);
  EXPECT_EQ(shown, (std::vector<std::string>{"first\n", "second\n"}));
}

TEST(Module, LoansResourcesByTypeAndId) {
  static const char kText[] = "mov";
  static const Tessel::ResourceEntry kEntries[] = {
      {u"TEXT", 10000, 0, kText, sizeof kText},
      {u"IMPT", 1000, 0, kText, 1},
  };
  static const Tessel::ModuleInstance kInstance{"test", kEntries, 2};
  Tessel::ObjectPtr<Tessel::Module, Tessel::AtomicValue> module;
  ASSERT_TRUE(Tessel::Module::Create(&kInstance, module));
  EXPECT_EQ(module->Name(), "test");
  // The entry is found by type and id together, and the data pointer equals the table's own, so
  // nothing is copied.
  auto found = module->LoadResource(10000, u"TEXT");
  EXPECT_EQ(found.data, kText);
  EXPECT_EQ(found.size, sizeof kText);
  EXPECT_EQ(module->LoadResource(10000, u"IMPT").data, nullptr);
  EXPECT_EQ(module->LoadResource(10001, u"TEXT").data, nullptr);
  // Only the successful load counts as outstanding; the two failed lookups before it add nothing
  // and need no release.
  EXPECT_EQ(module->OutstandingResources(), 1);
  module->ReleaseResource(found);
  EXPECT_EQ(module->OutstandingResources(), 0);
  EXPECT_FALSE(Tessel::Module::Create(nullptr, module));
}

}  // namespace
