// Run by the 32-bit Windows host under Wine: every pinned field of every
// host record, written through the record's own member and found, byte for
// byte, at the offset the host's documentation gives; nothing else in the
// record changes, and pointer fields are four bytes. The compile-time pins
// say the compiler agrees; this says the running 32-bit program does.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

namespace layouttest {

struct PinnedField {
  std::string name;
  std::size_t offset;
  std::size_t size;
  std::size_t recordSize;
  bool pointer;
  // Writes `pattern` through the member of a record that lives in `bytes`
  // and reports where the member is relative to the record.
  std::ptrdiff_t (*writeThroughMember)(unsigned char* bytes, unsigned char pattern);
};

struct PinnedSize {
  std::string name;
  std::size_t expected;
  std::size_t actual;
};

inline std::vector<PinnedField>& Fields() {
  static std::vector<PinnedField> fields;
  return fields;
}
inline std::vector<PinnedSize>& Sizes() {
  static std::vector<PinnedSize> sizes;
  return sizes;
}

inline bool Add(PinnedField field) {
  Fields().push_back(std::move(field));
  return true;
}
inline bool AddSize(PinnedSize size) {
  Sizes().push_back(std::move(size));
  return true;
}

}  // namespace layouttest

#define REELWICK_PIN_JOIN2(a, b) a##b
#define REELWICK_PIN_JOIN(a, b) REELWICK_PIN_JOIN2(a, b)
#define REELWICK_PIN_RECORDER(Record, field, offset)                                                              \
  [[maybe_unused]] inline const bool REELWICK_PIN_JOIN(kPinned, __COUNTER__) = ::layouttest::Add(                \
      {#Record "." #field, (offset), sizeof(Record::field), sizeof(Record),                                     \
       std::is_pointer_v<decltype(Record::field)>, [](unsigned char* bytes, unsigned char pattern) {             \
         Record* record = reinterpret_cast<Record*>(bytes);                                                      \
         unsigned char* member = reinterpret_cast<unsigned char*>(&record->field);                               \
         std::memset(member, pattern, sizeof(Record::field));                                                    \
         return member - bytes;                                                                                  \
       }})
#define REELWICK_PIN_SIZE_RECORDER(Record, size) \
  [[maybe_unused]] inline const bool REELWICK_PIN_JOIN(kPinnedSize, __COUNTER__) = \
      ::layouttest::AddSize({#Record, (size), sizeof(Record)})

#include "AllHostRecords.h"

namespace {

TEST(RuntimeLayoutTest, TheProgramIsThirtyTwoBit) {
  EXPECT_EQ(sizeof(void*), 4u);
  EXPECT_EQ(sizeof(void (*)()), 4u);
}

TEST(RuntimeLayoutTest, EveryPinnedFieldSitsAtItsOffset) {
  const auto& fields = layouttest::Fields();
  // Each header's pins, all of them: a header dropped from the list shows.
  ASSERT_GE(fields.size(), 100u);
  for (const auto& field : fields) {
    SCOPED_TRACE(field.name);
    std::vector<unsigned char> bytes(field.recordSize + 16, 0x00);
    // Odd on purpose: records are packed and the host may place them anywhere.
    unsigned char* record = bytes.data() + 1;
    const std::ptrdiff_t at = field.writeThroughMember(record, 0xA5);
    EXPECT_EQ(at, static_cast<std::ptrdiff_t>(field.offset));
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      const bool inside = i >= 1 + field.offset && i < 1 + field.offset + field.size;
      ASSERT_EQ(bytes[i], inside ? 0xA5 : 0x00) << "byte " << static_cast<std::ptrdiff_t>(i) - 1;
    }
    if (field.pointer) {
      EXPECT_EQ(field.size, 4u);
    }
  }
}

TEST(RuntimeLayoutTest, EveryPinnedRecordHasItsSize) {
  const auto& sizes = layouttest::Sizes();
  ASSERT_GE(sizes.size(), 10u);
  for (const auto& size : sizes) {
    EXPECT_EQ(size.actual, size.expected) << size.name;
  }
}

}  // namespace
