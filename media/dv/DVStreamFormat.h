#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "media/engine/Result.h"

// What a raw DV stream (a .dv file: DV frames back to back, no container)
// says about itself, read from its first frame. The DIF structure follows the
// public DV documents: IEC 61834 for consumer DV, SMPTE 314M for DVCPRO and
// DVCPRO50, SMPTE 370M for DVCPRO HD.
namespace media::dv {

// A DIF block is the unit of a DV frame; 150 of them make a DIF sequence.
inline constexpr std::uint32_t kDIFBlockSize = 80;
inline constexpr std::uint32_t kDIFSequenceSize = 12000;
// The largest frame of any kind we know (DVCPRO HD 1080i, 625-line system):
// nothing is ever read in one piece beyond this.
inline constexpr std::uint32_t kMaxFrameSize = 576000;
// What ParseDVStreamFormat wants to see of a stream: its first frame and the
// first blocks of the next one.
inline constexpr std::uint32_t kProbeSize = kMaxFrameSize + 8 * kDIFBlockSize;

enum class DVSystem : std::uint8_t {
  k525Line,  // 525/60: 29.97 Hz family, 10 DIF sequences per channel
  k625Line,  // 625/50: 25 Hz family, 12 DIF sequences per channel
};

enum class DVVideoKind : std::uint8_t {
  kDV25,             // consumer DV (IEC 61834), 25 Mbit/s
  kDVCPRO25,         // DVCPRO (SMPTE 314M), 25 Mbit/s, 4:1:1 on both systems
  kDVCPRO50,         // DVCPRO50 (SMPTE 314M), 50 Mbit/s, 4:2:2
  kDVCPROHD1080i,    // DVCPRO HD (SMPTE 370M), 1080 lines interlaced
  kDVCPROHD720p,     // DVCPRO HD (SMPTE 370M), 720 lines progressive
};

// The audio the AAUX source pack describes.
struct DVAudioFormat {
  std::uint32_t sampleRate = 0;    // 48000, 44100 or 32000
  std::uint16_t channels = 0;      // 2, 4 or 8 (pairs of the stream's audio)
  std::uint16_t sampleSize = 16;   // bits per sample as the audio decodes
  std::uint8_t quantization = 16;  // as recorded: 16 (linear) or 12 (nonlinear)

  friend bool operator==(const DVAudioFormat&, const DVAudioFormat&) = default;
};

struct DVStreamFormat {
  DVSystem system = DVSystem::k525Line;
  DVVideoKind kind = DVVideoKind::kDV25;
  // The four-character code of the video: 'dvc ', 'dvcp', 'dvpp', 'dv5n',
  // 'dv5p', 'dvh6', 'dvh5', 'dvhp' or 'dvhq'.
  std::uint32_t codec = 0;
  std::uint32_t frameSize = 0;            // bytes of one DV frame
  std::uint8_t sequencesPerChannel = 0;   // 10 or 12
  std::uint8_t channelCount = 0;          // DIF channels: 1, 2 or 4
  std::uint16_t encodedWidth = 0;         // the picture as coded
  std::uint16_t encodedHeight = 0;
  std::uint16_t displayWidth = 0;         // the picture as shown (HD is
  std::uint16_t displayHeight = 0;        // coded with squeezed pixels)
  // Media timing: 2997 units a second on the 525-line system (a frame lasts
  // 100, a 720p frame 50), 25 on the 625-line system (a frame lasts 1; 720p
  // at 50 frames a second uses 50).
  std::int32_t timeScale = 0;
  std::int32_t frameDuration = 0;
  std::optional<DVAudioFormat> audio;
};

// True when the bytes begin with the header DIF block of a frame's first
// sequence. Cheap enough to try on any file.
bool StartsWithDVFrame(std::span<const std::uint8_t> bytes);

// The first offset up to `within`, a multiple of kDIFSequenceSize, at
// which a DV frame starts in `bytes` (StartsWithDVFrame there); none when
// there is none.
std::optional<std::size_t> FindDVFrameStart(std::span<const std::uint8_t> bytes, std::size_t within);

// Reads the format from the first min(file size, kProbeSize) bytes of a
// stream.
//  - not a DV frame at all: err::kNotAMovieFile;
//  - a DV header but a kind we do not know, a first frame whose structure
//    does not hold together, less than one whole frame, or a second frame
//    that does not start where the first one's size says: err::kInvalidMovie.
Result ParseDVStreamFormat(std::span<const std::uint8_t> head, DVStreamFormat& out);

// Reads the audio format of one whole frame (nullopt when it carries none).
// The frame must be `format.frameSize` bytes.
std::optional<DVAudioFormat> ReadDVAudioFormat(std::span<const std::uint8_t> frame,
                                               const DVStreamFormat& format);

// Samples per channel the audio of one whole frame holds: the minimum for
// its system and rate plus the excess its source pack records (1600 or 1602
// at 48 kHz on the 525-line system, 1920 on the 625-line one). nullopt
// without audio, and for 720-line frames, whose audio layout differs.
std::optional<std::uint32_t> ReadDVAudioSampleCount(std::span<const std::uint8_t> frame,
                                                    const DVStreamFormat& format);

}  // namespace media::dv
