/*
 * Turns a media's timing and its sample descriptions into localized report messages. Values are
 * read and corrected first, then rendered into local strings, and last handed to
 * FormatReportMessage, which inserts them by position. Text arguments travel as raw pointers, so
 * those strings must outlive that call. A description that cannot be read as its type gives null
 * instead of a block.
 */
#include "plugin/analysis/DescribeTracks.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "plugin/analysis/FormatReportMessage.h"
#include "plugin/analysis/NumberToText.h"
#include "plugin/analysis/ReportMessages.h"
#include "plugin/analysis/ReportText.h"
#include "plugin/audio/SoundDescription.h"
#include "plugin/quicktime/Components.h"
#include "plugin/quicktime/Descriptions.h"
#include "plugin/quicktime/Media.h"
#include "plugin/quicktime/Movies.h"

namespace reelwick {
namespace {

std::string QualityText(std::uint32_t quality) { return NumberToText(QualityNumber(quality), 2); }

// The length-prefixed name of a description, bounded by its field.
std::string PascalText(const unsigned char (&name)[32]) {
  // The first byte is the length. Capping it at 31 keeps a damaged length, say 200, from reading
  // past the 32-byte field.
  const std::size_t length = std::min<std::size_t>(name[0], sizeof name - 1);
  return std::string(reinterpret_cast<const char*>(name + 1), length);
}

std::string CodeText(qt::OSType code) {
  std::string text(4, ' ');
  // Takes the most significant byte first, so 0x74776F73 reads "twos".
  for (int i = 0; i < 4; ++i) text[static_cast<std::size_t>(i)] = static_cast<char>((code >> (24 - 8 * i)) & 0xFF);
  return text;
}

// What a sound description states about its samples. Version 1 and 2
// descriptions keep fixed placeholders in the version 0 fields (16 bits, two
// channels, a rate of 1 Hz in version 2), so the stream description the
// toolbox derives from the whole description is asked first.
struct SoundFacts {
  std::int32_t bits = 0;
  std::int32_t channels = 0;
  double rate = 0;
};

SoundFacts FactsOf(qt::Handle description, const qt::SoundDescription& fields) {
  // The rate field is 16.16 fixed point: 0xAC440000 shifted right by 16 is 44100, and a fraction
  // is dropped.
  SoundFacts facts{fields.sampleSize, fields.numChannels, static_cast<double>(fields.sampleRate >> 16)};
  qt::AudioStreamBasicDescription stream;
  if (qt::QTSoundDescriptionGetProperty(description, qt::kQTPropertyClass_SoundDescription,
                                        qt::kQTSoundDescriptionPropertyID_AudioStreamBasicDescription, sizeof stream,
                                        &stream, nullptr) != qt::noErr) {
    return facts;
  }
  // A zero here means the stream description does not state the value, as compressed formats do
  // for bits per channel, so the field's own value stays.
  if (stream.mBitsPerChannel != 0) facts.bits = static_cast<std::int32_t>(stream.mBitsPerChannel);
  if (stream.mChannelsPerFrame != 0) facts.channels = static_cast<std::int32_t>(stream.mChannelsPerFrame);
  if (std::isfinite(stream.mSampleRate) && stream.mSampleRate > 0) facts.rate = stream.mSampleRate;
  return facts;
}

}  // namespace

// These bounds are separate from the steps of QualityNumber, so a quality of 200 is Low while its
// number is 1.
const char* QualityKey(std::uint32_t quality) {
  if (quality < 128) return report::kLeast;
  if (quality < 384) return report::kLow;
  if (quality < 640) return report::kNormal;
  if (quality < 796) return report::kHigh;
  return report::kMost;
}

std::int32_t QualityNumber(std::uint32_t quality) {
  // Works in hundredths and cuts down to a whole number: 0 gives 1, 512 gives (200 + 100) / 100 =
  // 3, and 1023 gives 5. The product is 64-bit because a large quality times 400 would overflow 32
  // bits.
  return static_cast<std::int32_t>((std::int64_t{quality} * 400 / 1023 + 100) / 100);
}

host::HostHandle DescribeVideoTrack(qt::Media media, qt::Movie movie, std::int32_t ordinal,
                                    std::int32_t descriptionCount, std::int32_t sampleCount, std::uint32_t flags,
                                    const host::MemoryServices* memory, const RateRecord& rate) {
  std::int64_t scale = qt::GetMediaTimeScale(media);
  if (scale == 0) scale = 1;
  std::int64_t length = qt::GetMediaDuration(media);
  const std::int64_t movieDuration = qt::GetMovieDuration(movie);
  // The two durations can be compared only when both count in the same units; with different
  // scales the media's length is kept.
  if (scale == qt::GetMovieTimeScale(movie) && movieDuration < length) length = movieDuration;
  // The length is the divisor of the average rate, so an empty media counts as one unit long.
  if (length == 0) length = 1;
  // Samples per second: 150 samples over 3000 units at scale 600 give 30, plus the 0.005. This
  // needs the length in the media's own scale, so it comes before the conversion below, which
  // changes a copy.
  const double frameRate = static_cast<double>(scale) * sampleCount / static_cast<double>(length) + 0.005;
  const std::string rateText = NumberToText(frameRate, 2);
  // The time placeholder counts in the report rate's scale, and the media
  // may count in another: a raw DV stream's frames last 1/25 in its media,
  // while the movie (and so the rate) counts 800 a second. Shown as it is,
  // 150 frames read as 150/32 of a frame; converted, they read 6 seconds.
  qt::TimeRecord shown{length, static_cast<qt::TimeScale>(scale), nullptr};
  if (rate.scale > 0 && rate.scale != scale) qt::ConvertTimeScale(&shown, rate.scale);
  // ExpandTemplate narrows a time argument to 32 bits; clamping first makes an overlong track show
  // the largest value instead of a wrapped one.
  const auto shownLength = static_cast<std::int32_t>(
      std::clamp<qt::TimeValue64>(shown.value, 0, std::numeric_limits<std::int32_t>::max()));
  // The localized template picks arguments by digit: 0 is the ordinal, 1 the length, 2 the rate, 3
  // the description count. Changing this order changes what existing translations print.
  return FormatReportMessage(memory, report::kVideoHeader, rate, flags,
                             {ordinal, static_cast<TemplateArgument>(shownLength),
                              TemplateText(rateText.c_str()), descriptionCount});
}

host::HostHandle DescribeVideoData(qt::Handle imageDescription, std::int32_t index,
                                   const host::MemoryServices* memory, const RateRecord& rate) {
  const auto* image = qt::DescriptionAs<qt::ImageDescription>(imageDescription);
  if (image == nullptr) return nullptr;
  const std::string name = PascalText(image->name);
  const std::string spatial = QualityText(image->spatialQuality);
  host::HostHandle block =
      FormatReportMessage(memory, report::kVideoItem, rate, 0,
                          {index, image->width, image->height, TemplateText(name.c_str()),
                           TemplateText(QualityKey(image->spatialQuality)), TemplateText(spatial.c_str())});
  // The temporal line is a second message joined to the first, so it is built only when there is a
  // block to join; a temporal quality of 0 leaves it out.
  if (block != nullptr && image->temporalQuality != 0) {
    const std::string temporal = QualityText(image->temporalQuality);
    AppendTextBlock(block,
                    FormatReportMessage(memory, report::kTemporal, rate, 0,
                                        {TemplateText(QualityKey(image->temporalQuality)),
                                         TemplateText(temporal.c_str())}),
                    memory);
  }
  return block;
}

host::HostHandle DescribeAudioData(qt::Media media, qt::Handle soundDescription, std::int32_t index,
                                   const host::MemoryServices* memory, const RateRecord& rate) {
  const auto* sound = qt::DescriptionAs<qt::SoundDescription>(soundDescription);
  if (sound == nullptr) return nullptr;
  SoundFacts facts = FactsOf(soundDescription, *sound);
  // The description's rate goes in as the starting value, so the facts must be gathered before the
  // media is consulted.
  facts.rate = SoundRateOfMedia(media, soundDescription, facts.rate);
  const std::string rateText = NumberToText(facts.rate, 4);
  qt::Str255 compressor = {};
  std::string name;
  // The result is a Pascal string: byte 0 holds the length and the characters follow, without
  // relying on a terminator.
  if (qt::GetCompressionName(sound->dataFormat, compressor) == qt::noErr) {
    name.assign(reinterpret_cast<const char*>(compressor + 1), compressor[0]);
  }
  // Covers both a failed look-up and an empty answer, so the message still identifies the format
  // by its four-character code.
  if (name.empty()) name = CodeText(sound->dataFormat);
  if (sound->dataFormat == qt::FourCC("twos") || sound->dataFormat == qt::FourCC("sowt")) {
    // The two codes are big-endian and little-endian PCM. No separator is added here, so any space
    // before the suffix has to be part of the localized text.
    name += LocalizedText(report::kUncompressed);
  }
  // More than one channel reads as stereo, so six channels do too; 0 or 1 reads as mono.
  return FormatReportMessage(memory, report::kAudioItem, rate, 0,
                             {index, facts.bits, TemplateText(facts.channels > 1 ? report::kStereo : report::kMono),
                              TemplateText(rateText.c_str()), TemplateText(name.c_str())});
}

}  // namespace reelwick
