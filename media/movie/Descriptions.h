#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "media/engine/Result.h"
#include "media/movie/UserData.h"

namespace media {

// Sample descriptions as the engine hands them to callers: the standard
// fields in native byte order (the toolbox's in-memory layout), everything
// after them (extension boxes, a timecode source reference) exactly as
// stored. These sizes are the standard parts of each kind.
constexpr std::size_t kDescriptionHeaderSize = 16;   // size, format, reserved, data reference index
constexpr std::size_t kImageDescriptionSize = 86;
constexpr std::size_t kSoundDescriptionSize = 36;    // version 0
constexpr std::size_t kSoundDescriptionV1Size = 52;
constexpr std::size_t kSoundDescriptionV2Size = 72;
constexpr std::size_t kTimeCodeDescriptionSize = 34;

// How many leading bytes of a stored description of `mediaType` are
// standard fields (the rest is extensions). For a palettized picture the
// colour table that follows the image description's fields counts too.
std::size_t StandardDescriptionSize(std::uint32_t mediaType, std::span<const std::uint8_t> stored);
// The colour table a stored image description carries right after its
// fixed fields, as stored (seed, flags, last index, then four 16-bit words
// an entry: value, red, green, blue); empty when it carries none. Only a
// picture of 1, 2, 4 or 8 bits (the depth's low five bits) whose colour
// table id is 0 has one, as the mov readers of QuickTime and the ffmpeg
// command take it; a grey Cinepak picture never has one. The table ends
// where the description does when it says more entries than fit.
std::span<const std::uint8_t> ImageColorTable(std::span<const std::uint8_t> stored);
// Stored (big-endian) to in-memory form and back. Both keep the length.
std::vector<std::uint8_t> ToNativeDescription(std::uint32_t mediaType, std::span<const std::uint8_t> stored);
std::vector<std::uint8_t> ToStoredDescription(std::uint32_t mediaType, std::span<const std::uint8_t> native);

// The extension boxes of a stored description, in order, as (type,
// payload) pairs; extensions that overrun the description end the list.
struct DescriptionExtension {
  std::uint32_t type = 0;
  std::span<const std::uint8_t> payload;
};
std::vector<DescriptionExtension> DescriptionExtensions(std::uint32_t mediaType, std::span<const std::uint8_t> stored);
// The `index`-th (1-based) extension of `type`, looking into 'wave' for
// sound; false when there is none.
bool FindDescriptionExtension(std::uint32_t mediaType, std::span<const std::uint8_t> stored, std::uint32_t type,
                              std::int32_t index, std::span<const std::uint8_t>& payload);

// The 40-byte stream description of sound, in native byte order.
struct StreamDescription {
  double sampleRate = 0;
  std::uint32_t formatId = 0;
  std::uint32_t formatFlags = 0;
  std::uint32_t bytesPerPacket = 0;
  std::uint32_t framesPerPacket = 0;
  std::uint32_t bytesPerFrame = 0;
  std::uint32_t channelsPerFrame = 0;
  std::uint32_t bitsPerChannel = 0;
  std::uint32_t reserved = 0;
};
static_assert(sizeof(StreamDescription) == 40);

constexpr std::uint32_t kAudioFormatFlagIsFloat = 0x1;
constexpr std::uint32_t kAudioFormatFlagIsBigEndian = 0x2;
constexpr std::uint32_t kAudioFormatFlagIsSignedInteger = 0x4;
constexpr std::uint32_t kAudioFormatFlagIsPacked = 0x8;
constexpr std::uint32_t kAudioFormatFlagIsNonInterleaved = 0x20;

// Reads the stream description of a stored version 0, 1 or 2 sound
// description. Uncompressed formats ('twos', 'sowt', 'raw ', 'in24',
// 'in32', 'fl32', 'fl64', 'lpcm') come out as 'lpcm' with their flags;
// compressed ones keep their format ('mp4a' becomes 'aac '). The channel
// count and rate are the codec configuration's where it states them.
// err::kInvalidSampleDescription for a description too short for its
// version or with no channels or rate. With the media's time scale, a rate
// above 65535 Hz that a version 0 or 1 field could not hold comes from it
// (ReadSoundDescription).
Result ReadStreamDescription(std::span<const std::uint8_t> stored, StreamDescription& out,
                             std::uint32_t mediaTimeScale = 0);

// The channel layout, in the in-memory form: tag, bitmap, description
// count (32 bits each, native order), then per description label, flags
// and three float coordinates. From the description's 'chan' box; without
// one, the layout the codec configuration states (AAC, AC-3, E-AC-3, ALAC,
// Opus), in the order the sound decoder delivers the channels; otherwise
// mono or stereo for one or two channels, and channels in stored order
// (DiscreteInOrder) for more.
Result ReadChannelLayout(std::span<const std::uint8_t> stored, std::vector<std::uint8_t>& out);

// Pixel aspect of a stored image description: its 'pasp' extension, else
// the usual spacing for the DV formats, else 1:1.
void ReadPixelAspect(std::span<const std::uint8_t> stored, std::uint32_t& horizontal, std::uint32_t& vertical);

// A timecode definition as a 'tmcd' description states it.
struct TimeCodeDefinition {
  std::int32_t flags = 0;  // 1 drop frame, 2 24-hour maximum, 4 negative times, 8 counter
  std::int32_t timeScale = 0;
  std::int32_t frameDuration = 0;
  std::uint8_t framesPerSecond = 0;
};
constexpr std::int32_t kTimeCodeDropFrame = 0x1;
constexpr std::int32_t kTimeCode24HourMax = 0x2;
constexpr std::int32_t kTimeCodeNegTimesOK = 0x4;
constexpr std::int32_t kTimeCodeCounter = 0x8;

// err::kInvalidSampleDescription when the description is shorter than 34 bytes.
Result ReadTimeCodeDescription(std::span<const std::uint8_t> stored, TimeCodeDefinition& definition,
                               UserData* sourceReference);

}  // namespace media
