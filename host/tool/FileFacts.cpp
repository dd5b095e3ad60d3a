/*
 * Collects what is known of a media file from two sources, the plug-in's answers to a host and the
 * media engine's own reading, and writes it out as JSON, as a labelled listing or as one line.
 * AskHost completes a HostAnswers that already holds the description's result; GatherFacts turns
 * that into FileFacts, then opens the movie and adds container, codec, colour and channel details.
 * The host's facts stand when the engine can't open the file. The output functions just read the
 * finished facts, and take a clock with rateScale above 0 as the sign of a known frame rate.
 */
#include "host/tool/FileFacts.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iomanip>
#include <memory>
#include <numbers>
#include <numeric>
#include <ostream>
#include <sstream>

#include "host/GuardBytes.h"
#include "host/tool/ToolSupport.h"
#include "media/audio/SoundFormat.h"
#include "media/components/CodecCatalog.h"
#include "media/components/CompressionName.h"
#include "media/movie/ChannelLayouts.h"
#include "media/movie/DescriptionExtensions.h"
#include "media/movie/Descriptions.h"
#include "media/movie/MovieSource.h"
#include "media/video/PictureColor.h"
#include "media/video/TrackPictures.h"
#include "plugin/hostsdk/Selectors.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
}

namespace reelwick::tool {
namespace {

using media::FourCC;

// The description's answer codes that still describe the file: 18 and 19
// hand over one sound channel a sequence.
bool Described(std::int32_t result) { return result == 0 || result == 18 || result == 19; }

constexpr std::int32_t kLastSequence = 19;

// The short names of channel labels (Core Audio's numbering), as editors
// print them.
const char* LabelName(std::uint32_t label) {
  // A label without a short name gives null, and SoundFormatFacts then writes its number, so 37
  // comes out as "#37".
  switch (label) {
    case 1: return "L";
    case 2: return "R";
    case 3: return "C";
    case 4: return "LFE";
    case 5: return "Ls";
    case 6: return "Rs";
    case 7: return "Lc";
    case 8: return "Rc";
    case 9: return "Cs";
    case 10: return "Lsd";
    case 11: return "Rsd";
    case 33: return "Rls";
    case 34: return "Rrs";
    case 35: return "Lw";
    case 36: return "Rw";
    case 38: return "Lt";
    case 39: return "Rt";
    case 42: return "M";
    default: return nullptr;
  }
}

// The channels of the named layouts the sound readers state (the MPEG
// family and mono and stereo), in their order.
std::vector<std::uint32_t> LabelsOfTag(std::uint32_t tag) {
  // These numbers must stay the ones LabelName and LayoutName use, as the lists returned here are
  // looked up in both.
  constexpr std::uint32_t L = 1, R = 2, C = 3, LFE = 4, Ls = 5, Rs = 6, Lc = 7, Rc = 8, Cs = 9;
  // The order within a list is the order of the channels in the sound, so tags 121 and 124 hold
  // the same six speakers in different places. The second number of a tag is its channel count and
  // matches the length of its list; a tag not listed gives an empty list, and no layout is then
  // reported.
  switch (tag) {
    case media::kLayoutTagMono: return {C};
    case media::kLayoutTagStereo: return {L, R};
    case media::LayoutTag(113, 3): return {L, R, C};
    case media::LayoutTag(114, 3): return {C, L, R};
    case media::LayoutTag(115, 4): return {L, R, C, Cs};
    case media::LayoutTag(116, 4): return {C, L, R, Cs};
    case media::LayoutTag(117, 5): return {L, R, C, Ls, Rs};
    case media::LayoutTag(118, 5): return {L, R, Ls, Rs, C};
    case media::LayoutTag(119, 5): return {L, C, R, Ls, Rs};
    case media::LayoutTag(120, 5): return {C, L, R, Ls, Rs};
    case media::LayoutTag(121, 6): return {L, R, C, LFE, Ls, Rs};
    case media::LayoutTag(122, 6): return {L, R, Ls, Rs, C, LFE};
    case media::LayoutTag(123, 6): return {L, C, R, Ls, Rs, LFE};
    case media::LayoutTag(124, 6): return {C, L, R, Ls, Rs, LFE};
    case media::LayoutTag(125, 7): return {L, R, C, LFE, Ls, Rs, Cs};
    case media::LayoutTag(126, 8): return {L, R, C, LFE, Ls, Rs, Lc, Rc};
    case media::LayoutTag(127, 8): return {C, Lc, Rc, L, R, Ls, Rs, LFE};
    default: return {};
  }
}

// The labels of the in-memory layout ReadChannelLayout gives: tag,
// bitmap, description count, then 20 bytes a description.
std::vector<std::uint32_t> LayoutLabels(const std::vector<std::uint8_t>& layout) {
  // Copies the four bytes out because a byte buffer promises no alignment for a 32-bit read. It
  // checks no bounds, so the size must be tested before each use.
  auto word = [&](std::size_t at) {
    std::uint32_t v = 0;
    std::memcpy(&v, layout.data() + at, 4);
    return v;
  };
  // The three header words take 12 bytes; past this test the words at 0, 4 and 8 can be read.
  if (layout.size() < 12) return {};
  const std::uint32_t tag = word(0);
  if (tag == media::kLayoutTagUseChannelDescriptions) {
    std::vector<std::uint32_t> labels;
    const std::uint32_t count = word(8);
    // The count comes from the data, so the buffer's size limits the loop as well: two
    // descriptions need 12 + 20 * 2 = 52 bytes, and with 51 the second is left out. The label is
    // the first word of a description.
    for (std::uint32_t i = 0; i < count && 12 + 20 * (i + 1) <= layout.size(); ++i) labels.push_back(word(12 + 20 * i));
    return labels;
  }
  if (tag == media::kLayoutTagUseChannelBitmap) {
    std::vector<std::uint32_t> labels;
    // Bit n of the bitmap stands for label n + 1, so 0x3 gives labels 1 and 2, left and right, and
    // 0x3F gives the six labels of 5.1. Channels come out in ascending bit order.
    for (std::uint32_t bit = 0; bit < 18; ++bit) {
      if (word(4) & (1u << bit)) labels.push_back(bit + 1);
    }
    return labels;
  }
  return LabelsOfTag(tag);
}

// ffmpeg's name of a set of channels, whatever their order.
std::string LayoutName(std::vector<std::uint32_t> labels) {
  // Sorting the by-value copy makes the order irrelevant here and leaves the caller's list, which
  // still gives the channel order, as it was.
  std::sort(labels.begin(), labels.end());
  struct Named {
    std::vector<std::uint32_t> labels;
    const char* name;
  };
  // Each list must be written in ascending order, since it is compared whole with the sorted
  // labels. Tag 127's C Lc Rc L R Ls Rs LFE sorts to 1 to 8 and so finds "7.1(wide)".
  static const Named kNamed[] = {
      {{3}, "mono"},
      {{1, 2}, "stereo"},
      {{1, 2, 3}, "3.0"},
      {{1, 2, 4}, "2.1"},
      {{1, 2, 3, 9}, "4.0"},
      {{1, 2, 5, 6}, "quad"},
      {{1, 2, 3, 5, 6}, "5.0"},
      {{1, 2, 3, 4, 5, 6}, "5.1"},
      {{1, 2, 3, 4, 5, 6, 9}, "6.1"},
      {{1, 2, 3, 4, 5, 6, 7, 8}, "7.1(wide)"},
      {{1, 2, 3, 4, 5, 6, 33, 34}, "7.1"},
  };
  for (const Named& named : kNamed) {
    if (named.labels == labels) return named.name;
  }
  // A set without a name gives an empty string; the channel labels are still shown in that case.
  return {};
}

// Puts together ffmpeg's name of a linear PCM coding, such as "pcm_s24be" for big-endian 24-bit
// integers. The 8-bit codings have no byte order and so no suffix. kNone gives an empty name,
// which SoundFormatFacts takes as the sign to look the codec up by its id.
std::string PcmName(media::audio::SampleCoding coding, bool bigEndian) {
  using media::audio::SampleCoding;
  const char* order = bigEndian ? "be" : "le";
  switch (coding) {
    case SampleCoding::kSigned8: return "pcm_s8";
    case SampleCoding::kUnsigned8: return "pcm_u8";
    case SampleCoding::kInt16: return std::string("pcm_s16") + order;
    case SampleCoding::kInt24: return std::string("pcm_s24") + order;
    case SampleCoding::kInt32: return std::string("pcm_s32") + order;
    case SampleCoding::kFloat32: return std::string("pcm_f32") + order;
    case SampleCoding::kFloat64: return std::string("pcm_f64") + order;
    case SampleCoding::kNone: break;
  }
  return {};
}

// The size of one PCM sample in bits. The 0 for kNone makes PrintFacts leave the bits out.
int BitsOf(media::audio::SampleCoding coding) {
  using media::audio::SampleCoding;
  switch (coding) {
    case SampleCoding::kSigned8:
    case SampleCoding::kUnsigned8: return 8;
    case SampleCoding::kInt16: return 16;
    case SampleCoding::kInt24: return 24;
    case SampleCoding::kInt32:
    case SampleCoding::kFloat32: return 32;
    case SampleCoding::kFloat64: return 64;
    case SampleCoding::kNone: break;
  }
  return 0;
}

// Names the container from the file's structure and major brand. The structure is tested first, so
// a file not built of boxes is called a DV stream whatever its brand field holds; no brand at all
// counts as QuickTime, and a brand matched by none of the tests, such as "isom", falls through to
// MPEG-4.
void Container(const media::Movie& movie, FileFacts& facts) {
  const std::uint32_t brand = movie.fileInfo.majorBrand;
  facts.majorBrand = brand;
  // The mask drops the brand's last character, so that "3gp4" and "3gp6" both match "3gp " masked
  // the same way.
  const std::uint32_t family = brand & 0xFFFFFF00u;
  if (!movie.fileInfo.boxStructured) {
    facts.formatName = "dv";
    facts.formatLongName = "DV stream";
  } else if (brand == 0 || brand == FourCC("qt  ")) {
    facts.formatName = "mov";
    facts.formatLongName = "QuickTime movie";
  } else if (family == (FourCC("3gp ") & 0xFFFFFF00u)) {
    facts.formatName = "3gp";
    facts.formatLongName = "3GPP";
  } else if (family == (FourCC("3g2 ") & 0xFFFFFF00u)) {
    facts.formatName = "3g2";
    facts.formatLongName = "3GPP2";
  } else if (brand == FourCC("M4A ") || brand == FourCC("M4B ")) {
    facts.formatName = "m4a";
    facts.formatLongName = "MPEG-4 audio";
  } else if (brand == FourCC("M4V ")) {
    facts.formatName = "m4v";
    facts.formatLongName = "MPEG-4 video";
  } else {
    facts.formatName = "mp4";
    facts.formatLongName = "MPEG-4";
  }
}

// The track the plug-in takes its picture from: the first enabled video
// track; its sound from the first enabled, audible sound track.
const media::Track* PictureTrack(const media::Movie& movie) {
  // The first match in the movie's track order wins. The pointer is borrowed from the movie, and
  // null means there is no such track.
  for (const auto& track : movie.tracks) {
    if (track->enabled && track->media.handlerType == FourCC("vide")) return track.get();
  }
  return nullptr;
}

// Collects the enabled sound tracks whose volume isn't 0, in the movie's order, so that the front
// one is the track whose format is reported. The pointers belong to the movie and must not outlive
// it.
std::vector<const media::Track*> SoundTracks(const media::Movie& movie) {
  std::vector<const media::Track*> tracks;
  for (const auto& track : movie.tracks) {
    if (track->enabled && track->volume != 0 && track->media.handlerType == FourCC("soun")) tracks.push_back(track.get());
  }
  return tracks;
}

// Gives a view into the track's own bytes, not a copy, so the track must stay alive while it is
// used. A track without descriptions gives an empty span, which is passed on to the parsers as it
// is.
std::span<const std::uint8_t> FirstDescription(const media::Track& track) {
  if (track.media.descriptions.empty()) return {};
  return track.media.descriptions.front();
}

// Degrees counter-clockwise the picture is turned when shown, as
// av_display_rotation_get reads a display matrix: -90 is a phone held
// upright, its picture turned a quarter clockwise.
int RotationOf(const media::Matrix& matrix) {
  // The matrix entries are 16.16 fixed point: 65536 stands for 1.0.
  const double a = matrix.m[0][0] / 65536.0, b = matrix.m[0][1] / 65536.0;
  const double c = matrix.m[1][0] / 65536.0, d = matrix.m[1][1] / 65536.0;
  // Dividing by the length of each column takes scaling out of the angle, so a picture that is
  // also stretched still gives its true turn. A column of zeros has no direction, and would divide
  // by zero, hence the early 0.
  const double scaleX = std::hypot(a, c), scaleY = std::hypot(b, d);
  if (scaleX == 0 || scaleY == 0) return 0;
  // For a quarter turn clockwise a is 0 and b is 1: atan2(1, 0) is 90 degrees, and the minus sign
  // makes it -90. Rounding absorbs the small errors of the fixed-point values.
  const int degrees = static_cast<int>(std::lround(-std::atan2(b / scaleY, a / scaleX) * 180.0 / std::numbers::pi));
  return degrees == 0 ? 0 : degrees;
}

// Gives ffmpeg's two-letter field orders, the first letter for the field stored first and the
// second for the one shown first. Interlaced fields with an unlisted detail are still reported as
// "interlaced", so the result is never empty and PictureFacts doesn't replace it by the frame's
// flags.
std::string FieldOrderName(const media::FieldInfo& fields) {
  if (fields.count == media::kFieldCountProgressive) return "progressive";
  switch (fields.detail) {
    case media::kFieldDetailTopStoredTopShown: return "tt";
    case media::kFieldDetailBottomStoredBottomShown: return "bb";
    case media::kFieldDetailTopStoredBottomShown: return "tb";
    case media::kFieldDetailBottomStoredTopShown: return "bt";
    default: return "interlaced";
  }
}

// Fills the video facts in two stages: first what the sample description and the track's matrix
// state, then what a decoded picture shows. The order matters, because a picture that can't be
// decoded ends the function early, and the codec, rotation, field order and gamma found before
// that are kept, as is the size GatherFacts took from the host.
void PictureFacts(const media::Movie& movie, const media::Track& track, VideoFacts& video) {
  const std::span<const std::uint8_t> stored = FirstDescription(track);
  video.codecTag = track.media.DescriptionFormat(1);
  if (const media::CodecCatalogEntry* entry = media::FindCatalogEntry(video.codecTag)) {
    video.codecName = avcodec_get_name(static_cast<AVCodecID>(entry->avCodecId));
  }
  if (const char* name = media::CompressionName(video.codecTag)) video.codecLongName = name;
  video.rotation = RotationOf(movie.DisplayMatrix(track));

  std::span<const std::uint8_t> payload;
  media::FieldInfo fields;
  if (media::FindDescriptionExtension(FourCC("vide"), stored, FourCC("fiel"), 1, payload) &&
      media::ReadFieldInfoBox(payload, fields) == media::err::kNone) {
    video.fieldOrder = FieldOrderName(fields);
  }
  const media::video::DescribedColor described = media::video::ReadDescribedColor(stored);
  // Gamma is 16.16 fixed point too: 144179 / 65536 is about 2.2. A value of 0 leaves the fact
  // unset, printed as "no gamma tag".
  if (described.gamma > 0) video.gamma = described.gamma / 65536.0;

  // The first picture, decoded as the engine decodes it for the host: its
  // size, pixel format and colour are what every frame of the track has.
  media::video::PictureOptions options;
  // One picture is all that's needed, so decoding ahead or starting more threads would be wasted
  // work.
  options.decodeAhead = false;
  options.codecThreads = 1;
  std::unique_ptr<media::video::TrackPictures> pictures;
  media::video::Picture picture;
  if (media::video::TrackPictures::Open(track, options, pictures) != media::err::kNone ||
      pictures->PictureOfSample(1, picture) != media::err::kNone || !picture) {
    return;
  }
  const AVFrame& frame = *picture;
  // The decoded size replaces the one the host was told, which stays available as frameWidth and
  // frameHeight.
  video.width = frame.width;
  video.height = frame.height;
  const auto format = static_cast<AVPixelFormat>(frame.format);
  const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(format);
  if (const char* name = av_get_pix_fmt_name(format)) video.pixelFormat = name;
  if (descriptor != nullptr) {
    // The depth is that of the format's first component, so 10-bit 4:2:2 gives 10, not the bits of
    // a whole pixel.
    video.bitDepth = descriptor->comp[0].depth;
    video.alpha = (descriptor->flags & AV_PIX_FMT_FLAG_ALPHA) != 0;
  }
  // RGB pictures need no matrix to be converted, so their colour space stays empty and their range
  // is given as full. A format without a descriptor takes the other branch.
  const bool rgb = descriptor != nullptr && (descriptor->flags & AV_PIX_FMT_FLAG_RGB) != 0;
  if (rgb) {
    video.colorRange = "pc";
  } else {
    // The matrix and range the engine converts the picture with.
    const media::video::YCbCrCoding coding = media::video::ChooseCoding(described, frame);
    if (const char* name = av_color_space_name(coding.matrix)) video.colorSpace = name;
    video.colorRange = coding.fullRange ? "pc" : "tv";
  }
  // A code in the file's colour extension goes before the decoder's, but just when it says
  // something: without the extension, or with the unspecified code, the frame's own value is used.
  // Transfer and primaries are decided apart, so one may come from the file and the other from the
  // frame.
  auto stated = [&](std::uint16_t code) { return described.hasColorExtension && code != media::kColorCodeUnspecified; };
  const auto transfer = stated(described.transfer) ? static_cast<AVColorTransferCharacteristic>(described.transfer)
                                                   : frame.color_trc;
  const auto primaries = stated(described.primaries) ? static_cast<AVColorPrimaries>(described.primaries)
                                                     : frame.color_primaries;
  // Leaving out the unspecified value keeps the text empty, which drops the JSON key and makes
  // PrintFacts write "unstated" rather than a name that looks like an answer.
  if (transfer != AVCOL_TRC_UNSPECIFIED) {
    if (const char* name = av_color_transfer_name(transfer)) video.colorTransfer = name;
  }
  if (primaries != AVCOL_PRI_UNSPECIFIED) {
    if (const char* name = av_color_primaries_name(primaries)) video.colorPrimaries = name;
  }
  // The frame's flags are a fallback for descriptions that gave no field order. They can't tell
  // stored from shown order, so this yields "tt" or "bb" and not the mixed forms.
  if (video.fieldOrder.empty()) {
    video.fieldOrder = !frame.interlaced_frame ? "progressive" : frame.top_field_first ? "tt" : "bb";
  }
}

// Describes the sound by its first track, then counts the others that match it. The list must not
// be empty, and sound.channels must already hold the host's channel count, as the layout is
// checked against it.
void SoundFormatFacts(const std::vector<const media::Track*>& tracks, SoundFacts& sound) {
  const media::Track& track = *tracks.front();
  const std::span<const std::uint8_t> stored = FirstDescription(track);
  sound.codecTag = track.media.DescriptionFormat(1);
  if (const char* name = media::CompressionName(sound.codecTag)) sound.codecLongName = name;
  media::audio::SoundFormat format;
  if (media::audio::ParseSoundFormat(stored, format) == media::err::kNone) {
    sound.codecName = PcmName(format.coding, format.bigEndian);
    sound.bitsPerSample = BitsOf(format.coding);
    // An empty PCM name means the coding isn't linear PCM, so the name comes from ffmpeg's codec
    // id. An id of 0 is no codec and leaves the name empty.
    if (sound.codecName.empty() && format.codecId != 0) {
      sound.codecName = avcodec_get_name(static_cast<AVCodecID>(format.codecId));
      // The bits a sample of the coding has where it has a fixed number
      // (8 for mu-law and A-law, 4 for IMA), 0 for the others.
      sound.bitsPerSample = av_get_bits_per_sample(static_cast<AVCodecID>(format.codecId));
    }
    // DV's sound is 16-bit linear or 12-bit non-linear samples laid in the
    // frames, not a compressed stream.
    if (format.codecId == AV_CODEC_ID_DVAUDIO) sound.bitsPerSample = format.bitsPerCodedSample;
  }
  // Further tracks of the same coding reach the host as more channels.
  media::StreamDescription first;
  // The first track counts even if its description can't be read; there is then nothing to compare
  // the others with.
  sound.tracks = 1;
  if (media::ReadStreamDescription(stored, first) == media::err::kNone) {
    // A track whose description can't be read, or whose flags or bits a channel differ from the
    // first's, is passed over without ending the count: with tracks of 24, 16 and 24 bits and
    // equal flags the result is 2.
    for (std::size_t i = 1; i < tracks.size(); ++i) {
      media::StreamDescription other;
      if (media::ReadStreamDescription(FirstDescription(*tracks[i]), other) == media::err::kNone &&
          other.formatFlags == first.formatFlags && other.bitsPerChannel == first.bitsPerChannel) {
        ++sound.tracks;
      }
    }
  }
  std::vector<std::uint8_t> layout;
  // The layout read here describes the first track alone, so with several tracks it would name too
  // few channels and is left out.
  if (sound.tracks == 1 && media::ReadChannelLayout(stored, layout) == media::err::kNone) {
    const std::vector<std::uint32_t> labels = LayoutLabels(layout);
    // A layout whose length disagrees with the channel count is dropped whole, since its labels
    // could not be matched to channels: six labels on a two-channel sound show neither name nor
    // labels.
    if (!labels.empty() && labels.size() == static_cast<std::size_t>(sound.channels)) {
      sound.channelLayout = LayoutName(labels);
      for (std::uint32_t label : labels) {
        const char* name = LabelName(label);
        sound.channelLabels.push_back(name != nullptr ? name : "#" + std::to_string(label));
      }
    }
  }
}

// Writes a number with at most the given digits and no trailing zeros: 29.97003 with 3 digits is
// "29.970" and becomes "29.97", while 25 goes from "25.000" to "25". The test for a point keeps
// the zeros of a whole number such as "100" when no digits are asked for.
std::string Fixed(double value, int digits) {
  std::ostringstream text;
  text << std::fixed << std::setprecision(digits) << value;
  std::string out = text.str();
  if (out.find('.') != std::string::npos) {
    while (!out.empty() && out.back() == '0') out.pop_back();
    if (!out.empty() && out.back() == '.') out.pop_back();
  }
  return out;
}

std::string CodeQuoted(std::uint32_t code) { return "'" + CodeText(code) + "'"; }

}  // namespace

// Reduces a rate to lowest terms: 2500 over 100 has the divisor 100 and gives "25/1", and 30000
// over 1001 stays as it is. A zero or negative part gives "0/0", which also keeps the divisor from
// being 0.
std::string RateFraction(std::int64_t scale, std::int64_t duration) {
  if (scale <= 0 || duration <= 0) return "0/0";
  const std::int64_t divisor = std::gcd(scale, duration);
  return std::to_string(scale / divisor) + "/" + std::to_string(duration / divisor);
}

FrameClock ClockOf(const host::FileInfoRecord& info, const host::TimecodeRecord& timecode,
                   std::int32_t timecodeResult) {
  FrameClock clock;
  // All of these must hold before the rate is used, which also rules out a division by 0. With
  // 30000 units a second, 1001 a frame and a duration of 300300, there are 300 frames; a partial
  // frame at the end is not counted.
  if (info.hasPicture && info.frameRateKnown && info.rateScale > 0 && info.frameDuration > 0) {
    clock.rateScale = info.rateScale;
    clock.frameDuration = info.frameDuration;
    clock.frames = info.duration / info.frameDuration;
  } else if (info.hasPicture) {
    clock.frames = 1;  // a picture without a frame rate is one still picture
  }
  // This counting follows the picture's rate and stays in force unless a start timecode is read
  // below.
  clock.counting = CountingForRate(clock.rateScale, clock.frameDuration);
  const std::string start = BoundedText(timecode.startText, sizeof timecode.startText);
  if ((timecodeResult == 0 || timecodeResult == 12) && !start.empty()) {
    // Labels at the timecode's own rate; a ';' anywhere (the plug-in
    // writes every separator of a drop-frame start so) says it drops.
    TimecodeCounting counting = CountingForRate(timecode.startTimeScale, timecode.startFrameDuration);
    // A timecode record without a usable rate of its own borrows the picture's counting.
    if (timecode.startTimeScale <= 0 || timecode.startFrameDuration <= 0) counting = clock.counting;
    // Cleared so that the start text alone decides about dropping, not the default for the rate.
    counting.dropFrame = false;
    std::int64_t label = 0;
    std::string why;
    // Counting, label and flag change together, and just when the text parses; otherwise the
    // picture's counting stays. Once replaced, the counting serves lengths as well as the start,
    // so a duration is written in the same style as the timecode.
    if (ParseTimecodeText(start, counting, label, why)) {
      clock.counting = counting;
      clock.startLabel = label;
      clock.hasTimecode = true;
    }
  }
  return clock;
}

// Asks the plug-in for the timecode and, where sound comes one channel a sequence, for the number
// of sequences. The caller must have filled describeResult and info from its own description call
// first: the one decides whether sequences are counted, the other which of them is chosen again at
// the end.
void AskHost(refhost::HostSession& session, void* object, const std::u16string& path, HostAnswers& answers) {
  // Zeroed, as a host hands it, with guard bytes after it.
  refhost::Guarded<host::TimecodeRecord> timecode("the timecode record");
  timecode->object = object;
  answers.timecodeResult = session.Call(sel::SelGetTimecode, nullptr, timecode.Get());
  answers.timecode = *timecode;
  answers.sequences = 1;
  if (answers.describeResult != 18 && answers.describeResult != 19) return;
  // One channel a sequence: the host learns how many there are by asking
  // for each in turn until the plug-in says it gave the last.
  host::PathRecord pathRecord{};
  pathRecord.path = path.c_str();
  // The limit ends the loop even if the plug-in never stops answering 18.
  for (std::int32_t sequence = 0; sequence < 64; ++sequence) {
    refhost::Guarded<host::FileInfoRecord> record("the file information record");
    record->object = object;
    record->sequence = sequence;
    const std::int32_t result = session.Call(sel::SelGetInfo, &pathRecord, record.Get());
    // For two channels, sequence 0 answers 18 and sequence 1 answers 19: the count is set to 2
    // before the loop is left.
    answers.sequences = sequence + 1;
    if (result != 18) break;
  }
  if (answers.sequences < 1) answers.sequences = 1;
  // Each call chose its sequence's channel for the object's sound; the
  // one the description asked for is chosen again.
  refhost::Guarded<host::FileInfoRecord> again("the file information record");
  again->object = object;
  again->sequence = answers.info.sequence;
  session.Call(sel::SelGetInfo, &pathRecord, again.Get());
}

// Joins the host's answers and the engine's reading into one FileFacts. A failed description
// returns it with nothing filled in. The host's part comes first because the later steps build on
// it: hasPicture and hasSound choose what is looked up in the movie, and the channel count is
// needed to accept a layout.
FileFacts GatherFacts(const std::string& path, const HostAnswers& answers) {
  FileFacts facts;
  const host::FileInfoRecord& info = answers.info;
  if (!Described(answers.describeResult)) return facts;
  facts.hasPicture = info.hasPicture != 0;
  facts.hasSound = info.hasSound != 0;
  facts.clock = ClockOf(info, answers.timecode, answers.timecodeResult);
  if (facts.clock.hasTimecode) facts.timecode = TimecodeText(facts.clock.startLabel, facts.clock.counting);
  if (answers.timecodeResult == 0 || answers.timecodeResult == 12) {
    facts.reelName = BoundedText(answers.timecode.reelName, sizeof answers.timecode.reelName);
    if (!facts.clock.hasTimecode) {
      // A text the plug-in reports that is no timecode is still shown.
      facts.timecode = BoundedText(answers.timecode.startText, sizeof answers.timecode.startText);
    }
  }
  if (facts.hasPicture) {
    facts.video.frameWidth = info.width;
    facts.video.frameHeight = info.height;
    facts.video.width = info.width;
    facts.video.height = info.height;
    facts.video.frameRateKnown = facts.clock.rateScale > 0;
    // Either part being 0 means no aspect was given, and the fact keeps its initial value.
    // Otherwise 1440 over 1080 is reduced by 360 to 4:3.
    if (info.pixelAspectNum != 0 && info.pixelAspectDen != 0) {
      const std::uint32_t divisor = std::gcd(info.pixelAspectNum, info.pixelAspectDen);
      facts.video.aspectNum = info.pixelAspectNum / divisor;
      facts.video.aspectDen = info.pixelAspectDen / divisor;
    }
    if (facts.video.frameRateKnown) {
      // The duration is in units of the rate scale: 300300 / 30000 is 10.01 seconds.
      facts.duration = static_cast<double>(info.duration) / info.rateScale;
    }
  }
  if (facts.hasSound) {
    facts.sound.sampleRate = static_cast<std::int64_t>(info.sampleRate);
    facts.sound.samples = info.audioFrames;
    // With one channel a sequence, the number of sequences is the real channel count, while the
    // record speaks of a single sequence.
    facts.sound.channels = answers.sequences > 1 ? answers.sequences : info.channels;
    // Sound sets the length just when there is no picture; 480000 samples at 48000 Hz last 10
    // seconds.
    if (!facts.hasPicture && facts.sound.sampleRate > 0) {
      facts.duration = static_cast<double>(facts.sound.samples) / static_cast<double>(facts.sound.sampleRate);
    }
  }

  std::unique_ptr<media::Movie> movie;
  facts.engineResult = media::OpenMovie(path, 0, movie);
  // The engine's code is kept in the facts, so a caller can tell a failed opening from a file that
  // has little to report.
  if (facts.engineResult != media::err::kNone || !movie) return facts;
  Container(*movie, facts);
  if (facts.hasPicture) {
    const media::Track* track = PictureTrack(*movie);
    if (track != nullptr) PictureFacts(*movie, *track, facts.video);
    // A picture the plug-in gives no frame rate is one still picture,
    // shown for as long as the movie lasts.
    if (!facts.video.frameRateKnown && movie->TimeScale() > 0) {
      // Lengths are divided by the movie's time scale, so 3000 units at 600 a second are 5
      // seconds. The movie's own length stands in if no enabled video track is found.
      const std::int64_t length = track != nullptr ? track->Duration() : movie->Duration();
      facts.duration = static_cast<double>(length) / movie->TimeScale();
    }
  }
  if (facts.hasSound) {
    const std::vector<const media::Track*> tracks = SoundTracks(*movie);
    if (!tracks.empty()) SoundFormatFacts(tracks, facts.sound);
  }
  return facts;
}

// Writes the facts under keys much like ffprobe's. A key that depends on an unknown fact is mostly
// left out rather than given a made-up value, so a reader must expect the format, rate, colour and
// layout keys to be missing.
void FactsJson(const FileFacts& facts, Json& out) {
  if (!facts.formatName.empty()) {
    out["format_name"] = facts.formatName;
    out["format_long_name"] = facts.formatLongName;
    if (facts.majorBrand != 0) out["major_brand"] = HostText(CodeText(facts.majorBrand));
  }
  out["duration"] = facts.duration;
  const FrameClock& clock = facts.clock;
  if (facts.hasPicture && clock.rateScale > 0) out["duration_timecode"] = TimecodeText(clock.frames, clock.counting);
  if (facts.hasPicture) out["nb_frames"] = clock.frames;
  if (!facts.timecode.empty()) out["timecode"] = HostText(facts.timecode);
  if (!facts.reelName.empty()) out["reel_name"] = HostText(facts.reelName);
  if (facts.hasPicture) {
    const VideoFacts& v = facts.video;
    Json video;
    video["codec_name"] = v.codecName;
    video["codec_long_name"] = v.codecLongName;
    video["codec_tag_string"] = HostText(CodeText(v.codecTag));
    video["width"] = v.width;
    video["height"] = v.height;
    video["frame_width"] = v.frameWidth;
    video["frame_height"] = v.frameHeight;
    if (clock.rateScale > 0) {
      video["r_frame_rate"] = RateFraction(clock.rateScale, clock.frameDuration);
      video["frame_rate"] = static_cast<double>(clock.rateScale) / static_cast<double>(clock.frameDuration);
    }
    video["nb_frames"] = clock.frames;
    video["duration"] = facts.duration;
    video["sample_aspect_ratio"] = std::to_string(v.aspectNum) + ":" + std::to_string(v.aspectDen);
    // The shape as shown is the size times the pixel aspect: 1440x1080 with 4:3 pixels gives 5760
    // by 3240, divided by 360 to 16:9. The products are made in 64 bits so that large sizes can't
    // overflow, and sizes of 0 are kept out.
    if (v.width > 0 && v.height > 0) {
      const std::uint64_t across = static_cast<std::uint64_t>(v.width) * v.aspectNum;
      const std::uint64_t down = static_cast<std::uint64_t>(v.height) * v.aspectDen;
      const std::uint64_t divisor = std::gcd(across, down);
      video["display_aspect_ratio"] = std::to_string(across / divisor) + ":" + std::to_string(down / divisor);
    }
    video["rotation"] = v.rotation;
    if (!v.pixelFormat.empty()) video["pix_fmt"] = v.pixelFormat;
    if (v.bitDepth > 0) video["bits_per_raw_sample"] = v.bitDepth;
    video["alpha"] = v.alpha;
    if (!v.colorSpace.empty()) video["color_space"] = v.colorSpace;
    if (!v.colorRange.empty()) video["color_range"] = v.colorRange;
    if (!v.colorTransfer.empty()) video["color_transfer"] = v.colorTransfer;
    if (!v.colorPrimaries.empty()) video["color_primaries"] = v.colorPrimaries;
    if (v.gamma > 0) video["gamma"] = v.gamma;
    if (!v.fieldOrder.empty()) video["field_order"] = v.fieldOrder;
    out["video"] = video;
  }
  if (facts.hasSound) {
    const SoundFacts& s = facts.sound;
    Json sound;
    sound["codec_name"] = s.codecName;
    sound["codec_long_name"] = s.codecLongName;
    sound["codec_tag_string"] = HostText(CodeText(s.codecTag));
    sound["bits_per_sample"] = s.bitsPerSample;
    sound["channels"] = s.channels;
    if (!s.channelLayout.empty()) sound["channel_layout"] = s.channelLayout;
    if (!s.channelLabels.empty()) {
      std::string labels;
      for (const std::string& label : s.channelLabels) labels += (labels.empty() ? "" : " ") + label;
      sound["channel_labels"] = labels;
    }
    sound["sample_rate"] = s.sampleRate;
    sound["sample_frames"] = s.samples;
    // This is the sound's own length, which can differ from the file's duration above when there
    // is a picture. An unknown rate gives 0 instead of a division by zero.
    sound["duration"] = s.sampleRate > 0 ? static_cast<double>(s.samples) / static_cast<double>(s.sampleRate) : 0.0;
    out["audio"] = sound;
  }
}

void PrintFacts(const FileFacts& facts, std::ostream& out) {
  // The label and its colon are padded to 14 columns, so the values line up below each other; a
  // longer label would push its value to the right.
  auto line = [&](const char* label, const std::string& text) {
    out << std::left << std::setw(14) << (std::string(label) + ":") << text << "\n";
  };
  if (!facts.formatName.empty()) {
    std::string text = facts.formatLongName + " (" + facts.formatName;
    if (facts.majorBrand != 0) text += ", brand " + CodeQuoted(facts.majorBrand);
    line("container", text + ")");
  }
  const FrameClock& clock = facts.clock;
  std::string duration = Fixed(facts.duration, 6) + " s";
  if (facts.hasPicture && clock.rateScale > 0) duration += ", " + TimecodeText(clock.frames, clock.counting);
  if (facts.hasPicture) duration += ", " + std::to_string(clock.frames) + " frame" + (clock.frames == 1 ? "" : "s");
  line("duration", duration);
  // The reel name shares the timecode's line, and gets a line of its own when there is no
  // timecode.
  if (!facts.timecode.empty()) {
    line("timecode", facts.timecode + (facts.reelName.empty() ? "" : ", reel " + facts.reelName));
  } else if (!facts.reelName.empty()) {
    line("reel", facts.reelName);
  }
  if (facts.hasPicture) {
    const VideoFacts& v = facts.video;
    std::string picture = std::to_string(v.width) + "x" + std::to_string(v.height);
    if (!v.codecLongName.empty()) picture += ", " + v.codecLongName;
    picture += " (" + (v.codecName.empty() ? std::string() : v.codecName + ", ") + CodeQuoted(v.codecTag) + ")";
    if (v.bitDepth > 0) picture += ", " + std::to_string(v.bitDepth) + " bits";
    if (!v.pixelFormat.empty()) picture += " " + v.pixelFormat;
    if (v.alpha) picture += " with alpha";
    line("picture", picture);
    if (clock.rateScale > 0) {
      line("frame rate", Fixed(static_cast<double>(clock.rateScale) / static_cast<double>(clock.frameDuration), 3) +
                             " fps (" + RateFraction(clock.rateScale, clock.frameDuration) + ")");
    } else {
      line("frame rate", "none (a still picture)");
    }
    line("pixel aspect", std::to_string(v.aspectNum) + ":" + std::to_string(v.aspectDen));
    // Negative degrees are clockwise, so -90 is shown as "90 degrees clockwise" and 90 as "90
    // degrees counter-clockwise".
    std::string shown = v.rotation == 0 ? "not turned" : v.rotation < 0 ? std::to_string(-v.rotation) + " degrees clockwise"
                                                                        : std::to_string(v.rotation) +
                                                                              " degrees counter-clockwise";
    line("rotation", shown + ", frames of " + std::to_string(v.frameWidth) + "x" + std::to_string(v.frameHeight));
    std::string colour;
    if (!v.colorSpace.empty()) colour += "matrix " + v.colorSpace + ", ";
    if (!v.colorRange.empty()) colour += (v.colorRange == "pc" ? "full range" : "video range") + std::string(", ");
    colour += "transfer " + (v.colorTransfer.empty() ? std::string("unstated") : v.colorTransfer);
    colour += ", primaries " + (v.colorPrimaries.empty() ? std::string("unstated") : v.colorPrimaries);
    colour += v.gamma > 0 ? ", gamma " + Fixed(v.gamma, 3) : ", no gamma tag";
    line("colour", colour);
    if (!v.fieldOrder.empty()) line("field order", v.fieldOrder);
  } else {
    line("picture", "none");
  }
  if (facts.hasSound) {
    const SoundFacts& s = facts.sound;
    std::string sound = s.codecLongName.empty() ? CodeQuoted(s.codecTag) : s.codecLongName;
    sound += " (" + (s.codecName.empty() ? std::string() : s.codecName + ", ") + CodeQuoted(s.codecTag) + ")";
    if (s.bitsPerSample > 0) sound += ", " + std::to_string(s.bitsPerSample) + " bits";
    sound += ", " + std::to_string(s.channels) + " channel" + (s.channels == 1 ? "" : "s");
    // Name and labels may be present singly or together: both give "(5.1: L R C LFE Ls Rs)", and a
    // set of speakers without a name gives the labels alone, without the colon.
    if (!s.channelLayout.empty() || !s.channelLabels.empty()) {
      std::string labels;
      for (const std::string& label : s.channelLabels) labels += (labels.empty() ? "" : " ") + label;
      sound += " (" + s.channelLayout + (s.channelLayout.empty() || labels.empty() ? "" : ": ") + labels + ")";
    }
    if (s.tracks > 1) sound += " from " + std::to_string(s.tracks) + " tracks";
    sound += ", " + std::to_string(s.sampleRate) + " Hz, " + std::to_string(s.samples) + " samples";
    line("sound", sound);
  } else {
    line("sound", "none");
  }
}

// Puts the main facts on one line, such as "1920x1080 'codec name', 25 fps, 10 s (250 frames),
// 48000 Hz stereo", without the quotes. Parts that aren't known are skipped, and a codec without a
// long name is given by its four-character code.
std::string SummaryLine(const FileFacts& facts) {
  std::string text;
  const FrameClock& clock = facts.clock;
  if (facts.hasPicture) {
    const VideoFacts& v = facts.video;
    text += std::to_string(v.width) + "x" + std::to_string(v.height) + " " +
            (v.codecLongName.empty() ? CodeText(v.codecTag) : v.codecLongName);
    if (clock.rateScale > 0) {
      text += ", " + Fixed(static_cast<double>(clock.rateScale) / static_cast<double>(clock.frameDuration), 3) + " fps";
    }
  }
  // Without a picture the text is still empty here, so the duration comes first and no comma leads
  // the line.
  text += (text.empty() ? "" : ", ") + Fixed(facts.duration, 3) + " s";
  if (facts.hasPicture && clock.rateScale > 0) {
    text += " (" + std::to_string(clock.frames) + " frames)";
  }
  if (!facts.timecode.empty()) text += ", TC " + facts.timecode;
  if (facts.hasSound) {
    // The layout's name already tells the number of channels; a sound without one gets the bare
    // count, such as "2 ch".
    text += ", " + std::to_string(facts.sound.sampleRate) + " Hz " +
            (facts.sound.channelLayout.empty() ? std::to_string(facts.sound.channels) + " ch" : facts.sound.channelLayout);
  }
  return text;
}

}  // namespace reelwick::tool
