/*
 * Turns stored, big-endian sample descriptions into what callers work with: native-order copies
 * and back, extension boxes, and stream, channel layout, pixel shape and time code facts. The
 * width tables drive the first half, saying both which bytes to swap and where the fixed part
 * ends, which is where the extension search starts. Sound facts come from ReadSoundDescription and
 * are reshaped here, while the pixel shape goes through the extension search. Nothing is kept
 * between calls, but byte order matters: ToStoredDescription takes native bytes, the other public
 * functions stored ones.
 */
#include "media/movie/Descriptions.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "media/movie/Box.h"
#include "media/movie/ByteReader.h"
#include "media/movie/DescriptionExtensions.h"
#include "media/movie/MovieErrors.h"
#include "media/movie/SoundDescription.h"

namespace media {

namespace {

// Label, flags and three coordinates of one channel of a 'chan' box.
constexpr std::size_t kChannelDescriptionSize = 20;

// Field widths of each standard layout; 32 marks the image description's
// name, a byte string that is never swapped.
constexpr std::uint8_t kHeaderFields[] = {4, 4, 4, 2, 2};
// These widths add up to 86 bytes and put the height at offset 34, the depth at 82 and the colour
// table id at 84, where the functions below read them.
constexpr std::uint8_t kImageFields[] = {4, 4, 4, 2, 2, 2, 2, 4, 4, 4, 2, 2, 4, 4, 4, 2, 32, 2, 2};
// The three sound layouts share their first 36 bytes; version 1 adds four 4-byte fields for 52,
// and version 2 reaches 72 with one 8-byte field. A wrong width here would shift the later swaps
// and the start of the extensions.
constexpr std::uint8_t kSoundFields[] = {4, 4, 4, 2, 2, 2, 2, 4, 2, 2, 2, 2, 4};
constexpr std::uint8_t kSoundV1Fields[] = {4, 4, 4, 2, 2, 2, 2, 4, 2, 2, 2, 2, 4, 4, 4, 4, 4};
constexpr std::uint8_t kSoundV2Fields[] = {4, 4, 4, 2, 2, 2, 2, 4, 2, 2, 2, 2, 4, 4, 8, 4, 4, 4, 4, 4, 4};
constexpr std::uint8_t kTimeCodeFields[] = {4, 4, 4, 2, 2, 4, 4, 4, 4, 1, 1};

std::span<const std::uint8_t> FieldsFor(std::uint32_t mediaType, std::uint16_t soundVersion) {
  switch (mediaType) {
    case FourCC("vide"):
      return kImageFields;
    case FourCC("soun"):
      // Any other version, or a description too short to state one, gets the 36-byte layout.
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
    // Reversing twice restores the bytes, so one pass serves both directions. Widths 1 and 32 are
    // stepped over, and what follows the last field (colour table, extensions) stays big-endian.
    if (width == 2 || width == 4 || width == 8) std::reverse(bytes.begin() + at, bytes.begin() + at + width);
    at += width;
  }
}

// The version follows the 16-byte common header. It is read whatever the media type, but FieldsFor
// consults it for 'soun' alone.
std::uint16_t StoredSoundVersion(std::span<const std::uint8_t> stored) {
  return stored.size() >= 18 ? GetU16(stored.data() + 16) : 0;
}

// The same field in machine order. On a little-endian machine a native version 1 read as
// big-endian would come out as 256 and select the wrong widths.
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

}  // namespace

// Clipped to the bytes present, so a description cut short ends at its own length and leaves no
// extensions to search.
std::size_t StandardDescriptionSize(std::uint32_t mediaType, std::span<const std::uint8_t> stored) {
  const std::size_t fixed = std::min(stored.size(), SumOf(FieldsFor(mediaType, StoredSoundVersion(stored))));
  return mediaType == FourCC("vide") ? fixed + ImageColorTable(stored).size() : fixed;
}

std::span<const std::uint8_t> ImageColorTable(std::span<const std::uint8_t> stored) {
  constexpr std::size_t kDepthOffset = 82;
  constexpr std::size_t kTableIdOffset = 84;
  constexpr std::size_t kTableHeaderSize = 8;  // seed, flags, last index
  constexpr std::size_t kEntrySize = 8;
  constexpr std::uint16_t kGrey = 0x20;
  if (stored.size() < kImageDescriptionSize) return {};
  const std::uint16_t depth = GetU16(stored.data() + kDepthOffset);
  // The mask drops the grey flag: depth 40 is 8 bits with grey set. Depths 16, 24 and 32 leave 16,
  // 24 and 0, which have no table.
  const std::uint16_t bits = depth & 0x1F;
  if (bits != 1 && bits != 2 && bits != 4 && bits != 8) return {};
  // Only id 0 means the table is stored here, right after the fixed fields.
  if (GetU16(stored.data() + kTableIdOffset) != 0) return {};
  if ((depth & kGrey) != 0 && GetU32(stored.data() + 4) == FourCC("cvid")) return {};
  const auto rest = stored.subspan(kImageDescriptionSize);
  if (rest.size() < kTableHeaderSize) return rest;
  // The seed is read as the first index, as the ffmpeg command reads it.
  const std::uint32_t first = GetU32(rest.data());
  const std::uint16_t last = GetU16(rest.data() + 6);
  // Indexes 0 to 255 give 8 + 256 * 8 = 2056 bytes. An index above 255, or a last below the first,
  // counts as the header alone, and a table running past the end is cut to what is there.
  std::size_t size = kTableHeaderSize;
  if (first <= 255 && last <= 255 && last >= first) size += (last - first + 1) * kEntrySize;
  return rest.first(std::min(size, rest.size()));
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

// `index` counts from 1, so zero or a negative one finds nothing, and `payload` is left alone when
// there is no match.
bool FindDescriptionExtension(std::uint32_t mediaType, std::span<const std::uint8_t> stored, std::uint32_t type,
                              std::int32_t index, std::span<const std::uint8_t>& payload) {
  std::int32_t seen = 0;
  for (const auto& extension : DescriptionExtensions(mediaType, stored)) {
    if (extension.type == type && ++seen == index) {
      payload = extension.payload;
      return true;
    }
    // Sound extensions may sit one level down inside 'wave', and share the same count in stored
    // order. With one match inside 'wave' and another after it, index 1 is the inner one and index
    // 2 the outer.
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

Result ReadStreamDescription(std::span<const std::uint8_t> stored, StreamDescription& out,
                             std::uint32_t mediaTimeScale) {
  // Cleared before anything can fail, so an error leaves defaults rather than an earlier
  // description.
  out = StreamDescription{};
  SoundDescription sound;
  if (const Result r = ReadSoundDescription(stored, sound, mediaTimeScale); r != err::kNone) return r;
  out.sampleRate = sound.sampleRate;
  out.channelsPerFrame = sound.channels;
  const PcmForm& pcm = sound.pcm;
  // A nonzero sample width marks uncompressed sound, reported as 'lpcm' whatever its stored format
  // code.
  if (pcm.bits != 0) {
    out.formatId = FourCC("lpcm");
    out.formatFlags = kAudioFormatFlagIsPacked;
    if (pcm.isFloat) out.formatFlags |= kAudioFormatFlagIsFloat;
    if (pcm.isSigned && !pcm.isFloat) out.formatFlags |= kAudioFormatFlagIsSignedInteger;
    // Byte order means nothing for single bytes.
    if (pcm.bigEndian && pcm.bits > 8) out.formatFlags |= kAudioFormatFlagIsBigEndian;
    if (pcm.nonInterleaved) out.formatFlags |= kAudioFormatFlagIsNonInterleaved;
    out.bitsPerChannel = pcm.bits;
    // A non-interleaved frame counts one channel's bytes: 16-bit stereo is 4 bytes interleaved and
    // 2 otherwise.
    out.bytesPerFrame = pcm.nonInterleaved ? pcm.bits / 8 : sound.channels * (pcm.bits / 8);
    out.bytesPerPacket = out.bytesPerFrame;
    out.framesPerPacket = 1;
    return err::kNone;
  }
  if (sound.format == FourCC("mp4a")) {
    out.formatId = FourCC("aac ");
    // AAC low complexity unless the configuration says otherwise.
    out.formatFlags = sound.aac.objectType != 0 ? sound.aac.objectType : 2;
    out.framesPerPacket = 1024;
    return err::kNone;
  }
  out.formatId = sound.format;
  if (sound.format == FourCC("ulaw") || sound.format == FourCC("alaw")) {
    // One byte per sample, so a stereo frame, and with it a packet, is 2 bytes.
    out.bitsPerChannel = 8;
    out.bytesPerFrame = sound.channels;
    out.bytesPerPacket = sound.channels;
    out.framesPerPacket = 1;
    return err::kNone;
  }
  if (sound.format == FourCC("ima4")) {
    out.framesPerPacket = 64;
    // Each channel packs 64 frames into 34 bytes, so a stereo packet is 68.
    out.bytesPerPacket = 34 * sound.channels;
    return err::kNone;
  }
  out.framesPerPacket = sound.framesPerPacket;
  // Version 1 states its packet size per channel, so it is multiplied here; other versions are
  // passed on as read.
  out.bytesPerPacket = sound.version == 1 ? sound.bytesPerPacket * sound.channels : sound.bytesPerPacket;
  out.bytesPerFrame = sound.bytesPerFrame;
  return err::kNone;
}

// Builds the layout in native order: tag, bitmap and count, then 20 bytes for each described
// channel. `out` is empty on failure, since nothing is appended until the checks have passed.
Result ReadChannelLayout(std::span<const std::uint8_t> stored, std::vector<std::uint8_t>& out) {
  out.clear();
  SoundDescription sound;
  if (const Result r = ReadSoundDescription(stored, sound); r != err::kNone) return r;
  if (!sound.chan.empty()) {
    ByteReader r(sound.chan);
    r.Skip(4);  // version and flags
    std::uint32_t tag = r.U32();
    std::uint32_t bitmap = r.U32();
    std::uint32_t count = r.U32();
    // Dividing what remains avoids overflow in count * 20 and bounds the loop below: 40 bytes left
    // allow at most 2 descriptions.
    if (!r.Ok() || count > r.Remaining() / kChannelDescriptionSize) return err::kInvalidSampleDescription;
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
  // Without 'chan' the codec configuration states the layout; the decoder
  // delivers its channels in that order.
  const ChannelLayoutStatement& stated = sound.codecLayout;
  if (!stated.labels.empty()) {
    // Labels are written out only when the tag defers to them; any other tag names the layout by
    // itself and goes with a count of 0. Five labels make 12 + 5 * 20 = 112 bytes.
    const bool described = stated.tag == kLayoutTagUseChannelDescriptions;
    Append(out, stated.tag);
    Append(out, std::uint32_t{0});
    Append(out, static_cast<std::uint32_t>(described ? stated.labels.size() : 0));
    if (described) {
      for (std::uint32_t label : stated.labels) {
        Append(out, label);
        Append(out, std::uint32_t{0});
        for (int k = 0; k < 3; ++k) Append(out, 0.0f);
      }
    }
    return err::kNone;
  }
  // Otherwise one or two channels are mono or stereo, and more are
  // channels in stored order: named nowhere, but each still reaches the
  // caller as itself.
  std::uint32_t tag = kLayoutTagDiscreteInOrder | sound.channels;
  if (sound.channels == 1) tag = kLayoutTagMono;
  if (sound.channels == 2) tag = kLayoutTagStereo;
  Append(out, tag);
  Append(out, std::uint32_t{0});
  Append(out, std::uint32_t{0});
  return err::kNone;
}

void ReadPixelAspect(std::span<const std::uint8_t> stored, std::uint32_t& horizontal, std::uint32_t& vertical) {
  std::span<const std::uint8_t> pasp;
  PixelSpacing spacing;
  // The first 'pasp' wins over the format's usual shape. One that is short or holds a zero is
  // treated as absent.
  if (FindDescriptionExtension(FourCC("vide"), stored, FourCC("pasp"), 1, pasp) &&
      ReadPixelAspectBox(pasp, spacing) == err::kNone) {
    horizontal = spacing.horizontal;
    vertical = spacing.vertical;
    return;
  }
  // Square pixels are the answer for unlisted formats and for descriptions too short to hold a
  // height.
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
      // At 4:3, 1440 stored columns show as 1920; at the 3:2 below, 1280 do.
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
  // The reads below go straight into `definition` without asking r.Ok(), so this check is what
  // keeps a short description from altering it.
  if (stored.size() < kTimeCodeDescriptionSize) return err::kInvalidSampleDescription;
  ByteReader r(stored);
  // Passes the 16-byte common header and one 4-byte field before the flags.
  r.Skip(20);
  definition.flags = r.S32();
  definition.timeScale = r.S32();
  definition.frameDuration = r.S32();
  definition.framesPerSecond = r.U8();
  if (sourceReference) *sourceReference = UserData::Parse(stored.subspan(kTimeCodeDescriptionSize));
  return err::kNone;
}

}  // namespace media
