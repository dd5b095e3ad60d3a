/*
 * Turns packs at fixed places in a raw DV frame into a recording time, a recording date, a display
 * category or a pull-down marking. Every query first passes IsComplete, then walks the sequences
 * and decodes packs straight from the caller's bytes. Time and date are settled by a vote over the
 * repeated packs, the display format by a count per category, and the pull-down by the first
 * match. The vote tables are members that each time or date call resets, so nothing carries over
 * between calls, but two threads must not run the same query on one object.
 */
#include "plugin/dv/CDVFrame.h"

namespace reelwick {
namespace {

// Offsets inside a DIF sequence: the header block, two subcode blocks, then
// three VAUX blocks.
constexpr std::int32_t kSubcodeBlock0 = 80;
constexpr std::int32_t kSubcodeBlock1 = 160;
constexpr std::int32_t kVAUXOffset = 240;
constexpr std::int32_t kPacksPerSubcodeBlock = 6;
constexpr std::int32_t kSubcodePacksPerSequence = 2 * kPacksPerSubcodeBlock;
constexpr std::int32_t kVAUXPacksPerBlock = 15;

// Where the source control pack sits: odd sequences carry it second in the
// first VAUX block, even ones in the last block.
constexpr std::int32_t kSourceControlOdd = 1;
// VAUXPack maps this index to block 40 / 15 = 2, the third one, and to place 40 % 15 = 10 within
// it.
constexpr std::int32_t kSourceControlEven = 40;

constexpr std::uint8_t kPackRecordingDate = 0x62;
constexpr std::uint8_t kPackRecordingTime = 0x63;
constexpr std::uint8_t kPackSourceControl = 0x61;
constexpr std::uint8_t kPackPulldown = 0x64;
constexpr std::uint8_t kPackEmpty = 0xFF;

// Assembling the value byte by byte works at any address and on any byte order. Each byte is
// widened to unsigned before its shift, since a promoted int shifted by 24 could run into the sign
// bit.
DVPack ReadPack(const std::uint8_t* p) {
  return DVPack{p[0], static_cast<std::uint32_t>(p[1]) | (static_cast<std::uint32_t>(p[2]) << 8) |
                          (static_cast<std::uint32_t>(p[3]) << 16) |
                          (static_cast<std::uint32_t>(p[4]) << 24)};
}

// With data 0x44332211, index 1 gives 0x11 and index 3 gives 0x33. An index outside 1..4 would
// make the shift count invalid.
std::int32_t PC(const DVPack& pack, int index) {  // index 1..4
  return static_cast<std::int32_t>((pack.data >> (8 * (index - 1))) & 0xFF);
}

// The category of a source control pack, or -1 when its combination is not
// one the display vote counts.
std::int32_t DisplayCategory(const DVPack& pack) {
  // The low bits of PC3 choose the table and those of PC2 the entry, so the same entry can differ
  // by system: 2 is 16:9 full frame under system 0 but 14:9 letterbox under system 1.
  const std::int32_t system = PC(pack, 3) & 0x03;
  const std::int32_t select = PC(pack, 2) & 0x07;
  if (system == 0) {
    switch (select) {
      case 0: return kDVDisplay4x3;
      case 1: return kDVDisplay16x9Letterbox;
      case 2: return kDVDisplay16x9Wide;
      default: return -1;
    }
  }
  if (system == 1) {
    switch (select) {
      case 0: return kDVDisplay4x3;
      case 1:
      case 2: return kDVDisplay14x9Letterbox;
      case 3:
      case 4:
      case 5: return kDVDisplay16x9Letterbox;
      case 6: return kDVDisplay14x9FullFrame;
      default: return kDVDisplay16x9Wide;  // 7
    }
  }
  return -1;
}

}  // namespace

// Nothing is validated here: a null pointer or a short size is accepted and makes IsComplete false
// later. The bytes must outlive the object.
CDVFrame::CDVFrame(const std::uint8_t* frameData, std::int32_t frameSize)
    : frameData_(frameData), frameSize_(frameSize) {
  ResetVotes(timeVotes_);
  ResetVotes(dateVotes_);
}

CDVFrame::~CDVFrame() = default;

std::int32_t CDVFrame::SequenceCount() const {
  // The length test keeps the flag read in byte 3 inside the buffer.
  if (frameData_ == nullptr || frameSize_ < 4) return 10;
  return (frameData_[3] & 0x80) != 0 ? 12 : 10;
}

bool CDVFrame::IsComplete() const {
  if (frameData_ == nullptr || frameSize_ < 4) return false;
  // A complete frame has at least 120000 bytes with 10 sequences or 144000 with 12. The division
  // ignores a partial sequence at the end, and extra bytes do no harm.
  return frameSize_ / kSequenceSize >= SequenceCount();
}

// No bounds check: callers must have passed IsComplete and keep s below SequenceCount.
const std::uint8_t* CDVFrame::Sequence(std::int32_t s) const {
  return frameData_ + static_cast<std::intptr_t>(s) * kSequenceSize;
}

CDVFrame::SubcodePair CDVFrame::SubcodeBlocks(const std::uint8_t* sequence) const {
  return SubcodePair{sequence + kSubcodeBlock0, sequence + kSubcodeBlock1};
}

const std::uint8_t* CDVFrame::VAUXArea(const std::uint8_t* sequence) const {
  return sequence + kVAUXOffset;
}

DVPack CDVFrame::VAUXPack(const std::uint8_t* vaux, std::int32_t a) const {
  if (a < 0 || a >= kVAUXPackCount) return DVPack{kPackEmpty, 0xFFFFFFFFu};
  const std::int32_t block = a / kVAUXPacksPerBlock;
  // Three ID bytes come first, then packs of five bytes. The last pack, a = 44, is in block 2 at
  // offset 3 + 5 * 14 = 73 and ends at byte 77 of the block's 80.
  const std::int32_t offset = 3 + 5 * (a % kVAUXPacksPerBlock);
  return ReadPack(vaux + block * kDIFBlockSize + offset);
}

DVPack CDVFrame::SubcodePack(const std::uint8_t* sequence, std::int32_t k) const {
  const SubcodePair blocks = SubcodeBlocks(sequence);
  // Packs 0 to 5 come from the first block and 6 to 11 from the second; k = 7 is read at offset 6
  // + 8 * 1 = 14 of the second.
  const std::uint8_t* block = k < kPacksPerSubcodeBlock ? blocks.first : blocks.second;
  // Each sync block of the subcode is two ID bytes and a parity byte before
  // its pack, after the block's three-byte DIF ID.
  return ReadPack(block + 6 + 8 * (k % kPacksPerSubcodeBlock));
}

void CDVFrame::ResetVotes(Vote* votes) {
  // A count of zero marks an entry as unused, whatever its values are.
  for (std::int32_t i = 0; i < kVoteEntries; ++i) votes[i] = Vote{1, 1, 1, 0};
}

// The caller owns the entry count and must start it at 0 after ResetVotes. Used entries stay
// packed at the front in order of first appearance, which Winner relies on to break ties.
void CDVFrame::CastVote(Vote* votes, std::int32_t& entries, std::int32_t a, std::int32_t b,
                        std::int32_t c) {
  for (std::int32_t i = 0; i < entries; ++i) {
    Vote& vote = votes[i];
    if (vote.count != 0 && vote.a == a && vote.b == b && vote.c == c) {
      ++vote.count;
      return;
    }
  }
  if (entries < kVoteEntries) votes[entries++] = Vote{a, b, c, 1};
}

const CDVFrame::Vote* CDVFrame::Winner(const Vote* votes, std::int32_t entries,
                                       std::int32_t total) {
  const Vote* best = nullptr;
  for (std::int32_t i = 0; i < entries; ++i) {
    // The strict comparison leaves a tie with the value seen first.
    if (best == nullptr || votes[i].count > best->count) best = &votes[i];
  }
  // The total also includes packs whose value was dropped for lack of an entry, so they still
  // raise the bar. The integer division rounds the threshold down: 14 packs need 2 votes, 120 need
  // 24.
  if (best == nullptr || best->count < 2 || best->count < total * 20 / 100) return nullptr;
  return best;
}

DVStatus CDVFrame::GetRecordingTime(std::int32_t* hours, std::int32_t* minutes,
                                    std::int32_t* seconds) {
  if (!IsComplete()) return kDVStatusFailed;
  ResetVotes(timeVotes_);
  std::int32_t total = 0;
  std::int32_t entries = 0;
  const std::int32_t sequences = SequenceCount();
  for (std::int32_t s = 0; s < sequences; ++s) {
    const std::uint8_t* sequence = Sequence(s);
    for (std::int32_t k = 0; k < kSubcodePacksPerSequence; ++k) {
      const DVPack pack = SubcodePack(sequence, k);
      // Packs of other kinds are skipped before the total is raised, so the threshold in Winner
      // depends on time packs alone.
      if (pack.header != kPackRecordingTime) continue;
      ++total;
      // PC1 holds frames, which the record does not keep.
      const std::int32_t pc2 = PC(pack, 2), pc3 = PC(pack, 3), pc4 = PC(pack, 4);
      // The digits are binary-coded decimal, and the masks strip the bits above each tens digit:
      // 0xD9 gives 9 + 10 * 5 = 59 seconds.
      const std::int32_t s2 = (pc2 & 0x0F) + 10 * ((pc2 >> 4) & 7);
      const std::int32_t m = (pc3 & 0x0F) + 10 * ((pc3 >> 4) & 7);
      const std::int32_t h = (pc4 & 0x0F) + 10 * ((pc4 >> 4) & 3);
      CastVote(timeVotes_, entries, h, m, s2);
    }
  }
  const Vote* winner = Winner(timeVotes_, entries, total);
  if (winner == nullptr) return kDVStatusFailed;
  // The fields come back in the order CastVote received them: hours, minutes, seconds. Each output
  // is optional and stays untouched on failure.
  if (hours != nullptr) *hours = winner->a;
  if (minutes != nullptr) *minutes = winner->b;
  if (seconds != nullptr) *seconds = winner->c;
  return kDVStatusOk;
}

DVStatus CDVFrame::GetRecordingDate(std::int32_t* day, std::int32_t* month,
                                    std::int32_t* year) {
  if (!IsComplete()) return kDVStatusFailed;
  ResetVotes(dateVotes_);
  std::int32_t total = 0;
  std::int32_t entries = 0;
  const std::int32_t sequences = SequenceCount();
  for (std::int32_t s = 0; s < sequences; ++s) {
    const std::uint8_t* sequence = Sequence(s);
    for (std::int32_t k = 0; k < kSubcodePacksPerSequence; ++k) {
      const DVPack pack = SubcodePack(sequence, k);
      if (pack.header != kPackRecordingDate) continue;
      const std::int32_t pc2 = PC(pack, 2), pc3 = PC(pack, 3), pc4 = PC(pack, 4);
      // A field of all ones means "not known". The day and month bytes carry
      // reserved bits above their fields, which cameras set, so only the
      // field's own bits are compared.
      if (pc4 == 0xFF || (pc3 & 0x1F) == 0x1F || (pc2 & 0x3F) == 0x3F) continue;
      // Unknown dates were skipped above, so they neither vote nor raise the threshold.
      ++total;
      const std::int32_t d = (pc2 & 0x0F) + 10 * ((pc2 >> 4) & 3);
      const std::int32_t m = (pc3 & 0x0F) + 10 * ((pc3 >> 4) & 1);
      // The year is stored as two digits counted from 2000: 0x07 gives 2007.
      const std::int32_t y = 2000 + 10 * ((pc4 >> 4) & 7) + (pc4 & 0x0F);
      CastVote(dateVotes_, entries, d, m, y);
    }
  }
  const Vote* winner = Winner(dateVotes_, entries, total);
  if (winner == nullptr) return kDVStatusFailed;
  if (day != nullptr) *day = winner->a;
  if (month != nullptr) *month = winner->b;
  if (year != nullptr) *year = winner->c;
  return kDVStatusOk;
}

DVStatus CDVFrame::GetDisplayFormat(std::int32_t* category) const {
  if (!IsComplete()) return kDVStatusFailed;
  // Indexed by DVDisplayCategory, so the enum values 0 to 4 must keep matching these slots and the
  // order of the comparisons below.
  std::int32_t counts[5] = {0, 0, 0, 0, 0};
  const std::int32_t sequences = SequenceCount();
  for (std::int32_t s = 0; s < sequences; ++s) {
    const std::uint8_t* vaux = VAUXArea(Sequence(s));
    const DVPack pack = VAUXPack(vaux, (s % 2) != 0 ? kSourceControlOdd : kSourceControlEven);
    if (pack.header != kPackSourceControl) continue;
    const std::int32_t c = DisplayCategory(pack);
    if (c >= 0) ++counts[c];
  }
  // 4:3 unless a widescreen form is seen more often; 14:9 full frame, the
  // rarest, wins outright when it beats the current choice.
  std::int32_t choice = -1;
  if (counts[0] > 0) choice = 0;
  for (std::int32_t c = 1; c <= 3; ++c) {
    const std::int32_t current = choice < 0 ? 0 : counts[choice];
    // A form must be strictly more frequent to replace the choice, so five 4:3 packs against five
    // 16:9 ones remain 4:3.
    if (counts[c] > 0 && counts[c] > current) choice = c;
  }
  const std::int32_t current = choice < 0 ? 0 : counts[choice];
  if (counts[4] > 0 && counts[4] > current) choice = 4;
  // Reached when no sequence had a usable source control pack. The caller's category is left as it
  // was, which DecideDVPixelAspectRatio depends on.
  if (choice < 0) return kDVStatusFailed;
  if (category != nullptr) *category = choice;
  return kDVStatusOk;
}

bool CDVFrame::FindPulldown(DVPack* found) const {
  if (!IsComplete()) return false;
  const std::int32_t sequences = SequenceCount();
  for (std::int32_t s = 0; s < sequences; ++s) {
    const std::uint8_t* vaux = VAUXArea(Sequence(s));
    for (std::int32_t a = 0; a < kVAUXPackCount; ++a) {
      const DVPack pack = VAUXPack(vaux, a);
      // The header alone is not enough: PC2 must be 0x24 and the high nibble of PC1 must be 0xC or
      // 0x8, or the search goes on.
      if (pack.header != kPackPulldown || PC(pack, 2) != 0x24) continue;
      const std::int32_t nibble = PC(pack, 1) >> 4;
      if (nibble != 0xC && nibble != 0x8) continue;
      *found = pack;
      return true;
    }
  }
  return false;
}

bool CDVFrame::FindPulldownPack(bool* advanced) const {
  if (!IsComplete()) return false;
  // Cleared once the frame is known to be complete, so a frame without the marking reports false;
  // an incomplete frame leaves the output unwritten.
  if (advanced != nullptr) *advanced = false;
  DVPack pack{};
  if (!FindPulldown(&pack)) return false;
  if (advanced != nullptr) *advanced = (PC(pack, 1) >> 4) == 0xC;
  return true;
}

std::uint32_t CDVFrame::GetPulldownPhase() const {
  DVPack pack{};
  // Zero is also what a pack with PC3 equal to 0 yields, so callers that must tell the two apart
  // need FindPulldownPack.
  if (!FindPulldown(&pack)) return 0;
  return static_cast<std::uint32_t>(PC(pack, 3));
}

}  // namespace reelwick
