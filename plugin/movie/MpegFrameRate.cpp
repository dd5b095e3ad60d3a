/*
 * Finds an MPEG file's frame rate by scanning its raw bytes for a sequence header and looking up
 * four bits of it in a table. FindSequenceHeader gives an absolute file position and Probe reads
 * the header again from there. Each failure on the way ends in kDefaultRate, so the caller cannot
 * tell a fallback from a rate of 30 that was found.
 */
#include "plugin/movie/MpegFrameRate.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "platform/tessel/File.h"

namespace reelwick {
namespace {

// Blocks overlap by 24 bytes, so a start code that straddles one block's end
// lies whole in the next.
constexpr std::uint32_t kBlockSize = 1024;
constexpr std::uint64_t kBlockStep = 1000;
// Bounds where a block may start, not where it ends: the last one starts at 99000 and reaches byte
// 100023.
constexpr std::uint64_t kSearchLimit = 100000;
constexpr std::uint32_t kHeaderBytes = 10;
constexpr std::uint32_t kRateByte = 7;

struct Rate {
  std::int32_t rate;
  std::int32_t frameDuration;
};

constexpr Rate kDefaultRate{30, 1};

// Index: the low four bits of byte 7 of the sequence header.
constexpr std::array<Rate, 9> kRates{{
    kDefaultRate,  // 0 is forbidden
    {23976, 1000},
    {24, 1},
    {25, 1},
    {2997, 100},
    {30, 1},
    {50, 1},
    {5994, 100},
    {60, 1},
}};

bool IsSequenceHeader(const unsigned char* p) { return p[0] == 0 && p[1] == 0 && p[2] == 1 && p[3] == 0xB3; }

// Where the first sequence header starts, or false when none was seen.
bool FindSequenceHeader(Tessel::File& file, std::uint64_t* position) {
  const std::uint64_t size = file.SizeOnDisk();
  std::array<unsigned char, kBlockSize> block{};
  for (std::uint64_t offset = 0; offset < kSearchLimit && offset < size; offset += kBlockStep) {
    const auto wanted = static_cast<std::uint32_t>(std::min<std::uint64_t>(kBlockSize, size - offset));
    std::uint32_t length = 0;
    if (!file.SetFilePointer(offset) || !file.Read(block.data(), wanted, &length)) return false;
    // Written as a sum because length is unsigned: length - 4 would wrap for a block shorter than
    // four bytes.
    for (std::uint32_t p = 0; p + 4 <= length; ++p) {
      if (IsSequenceHeader(block.data() + p)) {
        *position = offset + p;
        return true;
      }
    }
    if (length < kBlockSize) return false;
  }
  return false;
}

Rate Probe(std::u16string_view path) {
  Tessel::File file;
  if (!file.Open(path, Tessel::File::kRead)) return kDefaultRate;
  std::uint64_t position = 0;
  if (!FindSequenceHeader(file, &position)) return kDefaultRate;
  // Read afresh from its own start, since a code found at byte 1020 of a block has no later header
  // bytes in that buffer.
  std::array<unsigned char, kHeaderBytes> header{};
  std::uint32_t length = 0;
  if (!file.SetFilePointer(position) || !file.Read(header.data(), kHeaderBytes, &length) || length <= kRateByte) {
    return kDefaultRate;
  }
  // A byte of 0x14 gives code 4, which is 2997 and 100; codes 9 to 15 lie past the table.
  const unsigned code = header[kRateByte] & 0x0F;
  return code < kRates.size() ? kRates[code] : kDefaultRate;
}

}  // namespace

void ProbeMpegFrameRate(std::u16string_view path, std::int32_t* rate, std::int32_t* frameDuration) {
  const Rate found = Probe(path);
  if (rate != nullptr) *rate = found.rate;
  if (frameDuration != nullptr) *frameDuration = found.frameDuration;
}

}  // namespace reelwick
