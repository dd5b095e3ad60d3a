#pragma once
#include <cstdint>

namespace reelwick {

// Result of the CDVFrame queries: 0 on success, a value whose low 16 bits are
// all ones on failure. Callers test the low 16 bits only.
using DVStatus = std::int32_t;
constexpr DVStatus kDVStatusOk = 0;
constexpr DVStatus kDVStatusFailed = -1;

// Display format categories of GetDisplayFormat.
enum DVDisplayCategory : std::int32_t {
  kDVDisplay4x3 = 0,             // 4:3 full frame
  kDVDisplay16x9Letterbox = 1,   // 16:9 (or wider) letterbox
  kDVDisplay16x9Wide = 2,        // 16:9 full frame (anamorphic)
  kDVDisplay14x9Letterbox = 3,   // 14:9 letterbox
  kDVDisplay14x9FullFrame = 4,   // 14:9 full frame
};

// A five-byte DV pack: the kind in the header byte, then PC1..PC4 read as one
// little-endian number (PC1 in the low byte).
struct DVPack {
  std::uint8_t header;
  std::uint32_t data;
};

// Reads what a DV frame records about itself and QuickTime does not report:
// recording date and time (subcode), display format (VAUX source control) and
// the 24p pull-down marking. Built on the stack over a frame in memory (a
// media sample); never copies or owns the bytes.
//
// A frame is only read when it is at least as long as its system needs (10
// DIF sequences for 525 lines, 12 for 625 lines); shorter frames fail every
// query before any pack is touched.
class CDVFrame {
 public:
  static constexpr std::int32_t kDIFBlockSize = 80;
  static constexpr std::int32_t kSequenceSize = 150 * kDIFBlockSize;  // 12000
  static constexpr std::int32_t kVAUXPackCount = 45;

  CDVFrame(const std::uint8_t* frameData, std::int32_t frameSize);
  virtual ~CDVFrame();

  CDVFrame(const CDVFrame&) = delete;
  CDVFrame& operator=(const CDVFrame&) = delete;

  // 12 when the frame's system flag says 625 lines, else 10. A frame too
  // short to hold the flag counts as 525-line (and fails the size check).
  std::int32_t SequenceCount() const;
  // True when the frame holds all of its sequences.
  bool IsComplete() const;

  // Raw access; only meaningful for s < SequenceCount() of a complete frame.
  const std::uint8_t* Sequence(std::int32_t s) const;
  struct SubcodePair {
    const std::uint8_t* first;
    const std::uint8_t* second;
  };
  SubcodePair SubcodeBlocks(const std::uint8_t* sequence) const;
  const std::uint8_t* VAUXArea(const std::uint8_t* sequence) const;
  // Pack a (0..44) of a VAUX area; an index out of range reads as an empty
  // pack (header 0xFF).
  DVPack VAUXPack(const std::uint8_t* vaux, std::int32_t a) const;

  DVStatus GetRecordingTime(std::int32_t* hours, std::int32_t* minutes,
                            std::int32_t* seconds);
  DVStatus GetRecordingDate(std::int32_t* day, std::int32_t* month, std::int32_t* year);
  DVStatus GetDisplayFormat(std::int32_t* category) const;
  bool FindPulldownPack(bool* advanced) const;
  std::uint32_t GetPulldownPhase() const;

 private:
  struct Vote {
    std::int32_t a;
    std::int32_t b;
    std::int32_t c;
    std::int32_t count;
  };
  static constexpr std::int32_t kVoteEntries = 10;

  // Subcode pack k (0..11) of a sequence: six in each of its two blocks.
  DVPack SubcodePack(const std::uint8_t* sequence, std::int32_t k) const;
  static void ResetVotes(Vote* votes);
  // Counts one value; a value that finds no entry once all are in use is
  // dropped.
  static void CastVote(Vote* votes, std::int32_t& entries, std::int32_t a, std::int32_t b,
                       std::int32_t c);
  // The winner, or nullptr when it was seen fewer than twice or in fewer
  // than a fifth of the packs.
  static const Vote* Winner(const Vote* votes, std::int32_t entries, std::int32_t total);
  // The first pull-down pack of a complete frame; false when there is none.
  bool FindPulldown(DVPack* pack) const;

  const std::uint8_t* frameData_;
  std::int32_t frameSize_;
  Vote timeVotes_[kVoteEntries];
  Vote dateVotes_[kVoteEntries];
};

}  // namespace reelwick
