#include "media/movie/Descriptions.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "media/movie/Box.h"
#include "media/movie/ByteReader.h"
#include "media/movie/MovieErrors.h"

namespace media {

namespace {

// More channels than anything here decodes or hands on, and a sample rate
// beyond any converter's: what a damaged sound description says.
constexpr std::uint32_t kMostChannels = 64;
constexpr double kHighestRate = 1e7;

// Field widths of each standard layout; 32 marks the image description's
// name, a byte string that is never swapped.
constexpr std::uint8_t kHeaderFields[] = {4, 4, 4, 2, 2};
constexpr std::uint8_t kImageFields[] = {4, 4, 4, 2, 2, 2, 2, 4, 4, 4, 2, 2, 4, 4, 4, 2, 32, 2, 2};
constexpr std::uint8_t kSoundFields[] = {4, 4, 4, 2, 2, 2, 2, 4, 2, 2, 2, 2, 4};
constexpr std::uint8_t kSoundV1Fields[] = {4, 4, 4, 2, 2, 2, 2, 4, 2, 2, 2, 2, 4, 4, 4, 4, 4};
constexpr std::uint8_t kSoundV2Fields[] = {4, 4, 4, 2, 2, 2, 2, 4, 2, 2, 2, 2, 4, 4, 8, 4, 4, 4, 4, 4, 4};
constexpr std::uint8_t kTimeCodeFields[] = {4, 4, 4, 2, 2, 4, 4, 4, 4, 1, 1};

std::span<const std::uint8_t> FieldsFor(std::uint32_t mediaType, std::uint16_t soundVersion) {
  switch (mediaType) {
    case FourCC("vide"):
      return kImageFields;
    case FourCC("soun"):
      if (soundVersion == 1) return kSoundV1Fields;
      if (soundVersion == 2) return kSoundV2Fields;
      return kSoundFields;
    case FourCC("tmcd"):
      return kTimeCodeFields;
    default:
      return kHeaderFields;
  }
}

std::size_t SumOf(std::span<const std::uint8_t> fields) {
  std::size_t total = 0;
  for (auto width : fields) total += width;
  return total;
}

// Swaps each whole field that fits (a no-op on a big-endian machine).
void SwapFields(std::span<const std::uint8_t> fields, std::vector<std::uint8_t>& bytes) {
  if constexpr (std::endian::native == std::endian::big) return;
  std::size_t at = 0;
  for (auto width : fields) {
    if (at + width > bytes.size()) break;
    if (width == 2 || width == 4 || width == 8) std::reverse(bytes.begin() + at, bytes.begin() + at + width);
    at += width;
  }
}

std::uint16_t StoredSoundVersion(std::span<const std::uint8_t> stored) {
  return stored.size() >= 18 ? GetU16(stored.data() + 16) : 0;
}

std::uint16_t NativeSoundVersion(std::span<const std::uint8_t> native) {
  if (native.size() < 18) return 0;
  std::uint16_t version;
  std::memcpy(&version, native.data() + 16, 2);
  return version;
}

template <typename T>
void Append(std::vector<std::uint8_t>& out, T value) {
  std::uint8_t bytes[sizeof(T)];
  std::memcpy(bytes, &value, sizeof(T));
  out.insert(out.end(), bytes, bytes + sizeof(T));
}

// What the MPEG-4 audio decoder configuration inside an 'esds' box says.
struct AudioConfig {
  std::uint32_t objectType = 0;
  std::uint32_t sampleRate = 0;
  std::uint32_t channels = 0;
};

// Descriptor lengths are 7 bits a byte, high bit "more follows".
bool ReadDescriptor(ByteReader& r, std::uint8_t& tag, std::size_t& length) {
  tag = r.U8();
  length = 0;
  for (int i = 0; i < 4; ++i) {
    std::uint8_t b = r.U8();
    length = (length << 7) | (b & 0x7F);
    if (!(b & 0x80)) break;
  }
  return r.Ok() && length <= r.Remaining();
}

bool ReadAudioConfig(std::span<const std::uint8_t> esds, AudioConfig& out) {
  static constexpr std::uint32_t kRates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                             22050, 16000, 12000, 11025, 8000,  7350};
  ByteReader r(esds);
  r.Skip(4);  // version and flags
  std::uint8_t tag = 0;
  std::size_t length = 0;
  if (!ReadDescriptor(r, tag, length) || tag != 3) return false;
  r.Skip(2);
  std::uint8_t flags = r.U8();
  if (flags & 0x80) r.Skip(2);
  if (flags & 0x40) r.Skip(r.U8());
  if (flags & 0x20) r.Skip(2);
  if (!ReadDescriptor(r, tag, length) || tag != 4) return false;
  r.Skip(13);
  if (!ReadDescriptor(r, tag, length) || tag != 5 || length < 2) return false;
  auto config = r.Bytes(length);
  if (!r.Ok()) return false;
  std::uint32_t bits = (std::uint32_t{config[0]} << 8) | config[1];
  out.objectType = bits >> 11;
  std::uint32_t rateIndex = (bits >> 7) & 0x0F;
  if (rateIndex < 13) {
    out.sampleRate = kRates[rateIndex];
    out.channels = (bits >> 3) & 0x0F;
  } else if (rateIndex == 15 && length >= 5) {
    // An explicit 24-bit rate follows the index.
    std::uint64_t wide = (std::uint64_t{config[0]} << 32) | (std::uint64_t{config[1]} << 24) |
                         (std::uint64_t{config[2]} << 16) | (std::uint64_t{config[3]} << 8) | config[4];
    out.sampleRate = static_cast<std::uint32_t>((wide >> 7) & 0xFFFFFF);
    out.channels = static_cast<std::uint32_t>((wide >> 3) & 0x0F);
  }
  return true;
}

}  // namespace

std::size_t StandardDescriptionSize(std::uint32_t mediaType, std::span<const std::uint8_t> stored) {
  return std::min(stored.size(), SumOf(FieldsFor(mediaType, StoredSoundVersion(stored))));
}

std::vector<std::uint8_t> ToNativeDescription(std::uint32_t mediaType, std::span<const std::uint8_t> stored) {
  std::vector<std::uint8_t> out(stored.begin(), stored.end());
  SwapFields(FieldsFor(mediaType, StoredSoundVersion(stored)), out);
  return out;
}

std::vector<std::uint8_t> ToStoredDescription(std::uint32_t mediaType, std::span<const std::uint8_t> native) {
  std::vector<std::uint8_t> out(native.begin(), native.end());
  SwapFields(FieldsFor(mediaType, NativeSoundVersion(native)), out);
  return out;
}

std::vector<DescriptionExtension> DescriptionExtensions(std::uint32_t mediaType,
                                                        std::span<const std::uint8_t> stored) {
  std::vector<DescriptionExtension> out;
  std::size_t start = StandardDescriptionSize(mediaType, stored);
  if (mediaType == FourCC("tmcd")) return out;  // what follows is a source reference, not extensions
  BoxIterator boxes(stored.subspan(start), start);
  Box box;
  while (boxes.Next(box)) out.push_back({box.type, box.payload});
  return out;
}

bool FindDescriptionExtension(std::uint32_t mediaType, std::span<const std::uint8_t> stored, std::uint32_t type,
                              std::int32_t index, std::span<const std::uint8_t>& payload) {
  std::int32_t seen = 0;
  for (const auto& extension : DescriptionExtensions(mediaType, stored)) {
    if (extension.type == type && ++seen == index) {
      payload = extension.payload;
      return true;
    }
    if (mediaType == FourCC("soun") && extension.type == FourCC("wave")) {
      BoxIterator inner(extension.payload, 0);
      Box box;
      while (inner.Next(box)) {
        if (box.type == type && ++seen == index) {
          payload = box.payload;
          return true;
        }
      }
    }
  }
  return false;
}

Result ReadStreamDescription(std::span<const std::uint8_t> stored, StreamDescription& out) {
  out = StreamDescription{};
  ByteReader r(stored);
  r.Skip(4);
  std::uint32_t format = r.U32();
  r.Skip(8);
  std::uint16_t version = r.U16();
  r.Skip(6);
  std::uint32_t channels = r.U16();
  std::uint32_t sampleSize = r.U16();
  r.Skip(4);
  double rate = r.U32() / 65536.0;
  std::uint32_t framesPerPacket = 0, bytesPerPacket = 0, bytesPerFrame = 0;
  std::uint32_t v2Bits = 0, v2Flags = 0;
  if (!r.Ok()) return err::kInvalidSampleDescription;
  if (version == 1) {
    framesPerPacket = r.U32();
    bytesPerPacket = r.U32();
    bytesPerFrame = r.U32();
    r.Skip(4);
  } else if (version == 2) {
    r.Skip(4);
    rate = r.F64();
    channels = r.U32();
    r.Skip(4);
    v2Bits = r.U32();
    v2Flags = r.U32();
    bytesPerPacket = r.U32();
    framesPerPacket = r.U32();
  } else if (version != 0) {
    return err::kInvalidSampleDescription;
  }
  if (!r.Ok() || channels == 0 || !(rate > 0)) return err::kInvalidSampleDescription;
  // Counts and rates no recording has are a damaged description; handed on
  // they would be taken for facts (and sized buffers by).
  if (channels > kMostChannels || !(rate <= kHighestRate)) return err::kInvalidSampleDescription;

  // Little-endian data flagged by an 'enda' box inside 'wave'.
  bool littleEndian = false;
  std::span<const std::uint8_t> enda;
  if (FindDescriptionExtension(FourCC("soun"), stored, FourCC("enda"), 1, enda) && enda.size() >= 2) {
    littleEndian = GetU16(enda.data()) != 0;
  }

  std::uint32_t bits = 0;
  std::uint32_t flags = 0;
  switch (format) {
    case FourCC("twos"):
    case FourCC("NONE"):
      bits = sampleSize;
      flags = kAudioFormatFlagIsSignedInteger | (bits > 8 ? kAudioFormatFlagIsBigEndian : 0);
      break;
    case FourCC("sowt"):
      bits = sampleSize;
      flags = kAudioFormatFlagIsSignedInteger;
      break;
    case FourCC("raw "):
      bits = 8;
      break;
    case FourCC("in24"):
    case FourCC("in32"):
      bits = format == FourCC("in24") ? 24 : 32;
      flags = kAudioFormatFlagIsSignedInteger | (littleEndian ? 0 : kAudioFormatFlagIsBigEndian);
      break;
    case FourCC("fl32"):
    case FourCC("fl64"):
      bits = format == FourCC("fl32") ? 32 : 64;
      flags = kAudioFormatFlagIsFloat | (littleEndian ? 0 : kAudioFormatFlagIsBigEndian);
      break;
    case FourCC("lpcm"):
      bits = v2Bits;
      flags = v2Flags & ~kAudioFormatFlagIsPacked;
      break;
    default:
      break;
  }
  out.sampleRate = rate;
  out.channelsPerFrame = channels;
  if (bits != 0) {
    if (bits % 8 != 0 || bits > 64) return err::kInvalidSampleDescription;
    out.formatId = FourCC("lpcm");
    out.formatFlags = flags | kAudioFormatFlagIsPacked;
    out.bitsPerChannel = bits;
    bool nonInterleaved = (flags & kAudioFormatFlagIsNonInterleaved) != 0;
    out.bytesPerFrame = nonInterleaved ? bits / 8 : channels * (bits / 8);
    out.bytesPerPacket = out.bytesPerFrame;
    out.framesPerPacket = 1;
    return err::kNone;
  }
  if (format == FourCC("mp4a")) {
    // MPEG-4 files put 2 in the channel field whatever the stream holds; the
    // decoder configuration in 'esds' says what it really is.
    out.formatId = FourCC("aac ");
    out.formatFlags = 2;  // AAC low complexity unless the configuration says otherwise
    out.framesPerPacket = 1024;
    std::span<const std::uint8_t> esds;
    AudioConfig config;
    if (FindDescriptionExtension(FourCC("soun"), stored, FourCC("esds"), 1, esds) && ReadAudioConfig(esds, config)) {
      if (config.objectType != 0) out.formatFlags = config.objectType;
      if (config.channels != 0) out.channelsPerFrame = config.channels;
      if (config.sampleRate != 0) out.sampleRate = config.sampleRate;
    }
    return err::kNone;
  }
  out.formatId = format;
  if (format == FourCC("ulaw") || format == FourCC("alaw")) {
    out.bitsPerChannel = 8;
    out.bytesPerFrame = channels;
    out.bytesPerPacket = channels;
    out.framesPerPacket = 1;
    return err::kNone;
  }
  if (format == FourCC("ima4")) {
    out.framesPerPacket = 64;
    out.bytesPerPacket = 34 * channels;
    return err::kNone;
  }
  out.framesPerPacket = framesPerPacket;
  out.bytesPerPacket = version == 1 ? bytesPerPacket * channels : bytesPerPacket;
  out.bytesPerFrame = bytesPerFrame;
  return err::kNone;
}

Result ReadChannelLayout(std::span<const std::uint8_t> stored, std::vector<std::uint8_t>& out) {
  out.clear();
  std::span<const std::uint8_t> chan;
  if (FindDescriptionExtension(FourCC("soun"), stored, FourCC("chan"), 1, chan)) {
    ByteReader r(chan);
    r.Skip(4);
    std::uint32_t tag = r.U32();
    std::uint32_t bitmap = r.U32();
    std::uint32_t count = r.U32();
    if (!r.Ok() || count > r.Remaining() / 20) return err::kInvalidSampleDescription;
    Append(out, tag);
    Append(out, bitmap);
    Append(out, count);
    for (std::uint32_t i = 0; i < count; ++i) {
      Append(out, r.U32());
      Append(out, r.U32());
      for (int k = 0; k < 3; ++k) Append(out, r.F32());
    }
    return err::kNone;
  }
  StreamDescription stream;
  Result result = ReadStreamDescription(stored, stream);
  if (result != err::kNone) return result;
  constexpr std::uint32_t kMono = (100u << 16) | 1;
  constexpr std::uint32_t kStereo = (101u << 16) | 2;
  if (stream.channelsPerFrame > 2) return err::kPropertyNotSupported;
  Append(out, stream.channelsPerFrame == 1 ? kMono : kStereo);
  Append(out, std::uint32_t{0});
  Append(out, std::uint32_t{0});
  return err::kNone;
}

void ReadPixelAspect(std::span<const std::uint8_t> stored, std::uint32_t& horizontal, std::uint32_t& vertical) {
  std::span<const std::uint8_t> pasp;
  if (FindDescriptionExtension(FourCC("vide"), stored, FourCC("pasp"), 1, pasp) && pasp.size() >= 8 &&
      GetU32(pasp.data()) != 0 && GetU32(pasp.data() + 4) != 0) {
    horizontal = GetU32(pasp.data());
    vertical = GetU32(pasp.data() + 4);
    return;
  }
  horizontal = vertical = 1;
  if (stored.size() < kImageDescriptionSize) return;
  std::uint32_t format = GetU32(stored.data() + 4);
  std::uint16_t height = GetU16(stored.data() + 34);
  switch (format) {
    case FourCC("dvc "):
    case FourCC("dvcp"):
    case FourCC("dvpp"):
    case FourCC("dv5n"):
    case FourCC("dv5p"):
      // The format says the line count only loosely; the height decides.
      if (height == 480 || height == 486) {
        horizontal = 10;
        vertical = 11;
      } else {
        horizontal = 59;
        vertical = 54;
      }
      break;
    case FourCC("dvh5"):
    case FourCC("dvhp"):
    case FourCC("dvhq"):
      horizontal = 4;
      vertical = 3;
      break;
    case FourCC("dvh6"):
      horizontal = 3;
      vertical = 2;
      break;
    default:
      break;
  }
}

Result ReadTimeCodeDescription(std::span<const std::uint8_t> stored, TimeCodeDefinition& definition,
                               UserData* sourceReference) {
  if (stored.size() < kTimeCodeDescriptionSize) return err::kInvalidSampleDescription;
  ByteReader r(stored);
  r.Skip(20);
  definition.flags = r.S32();
  definition.timeScale = r.S32();
  definition.frameDuration = r.S32();
  definition.framesPerSecond = r.U8();
  if (sourceReference) *sourceReference = UserData::Parse(stored.subspan(kTimeCodeDescriptionSize));
  return err::kNone;
}

}  // namespace media
