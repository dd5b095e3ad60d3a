/*
 * Checks that the compression name lookup agrees with the code that handles the formats: sound
 * types against ParseSoundFormat, image types against the codec catalog. The lookups that read a
 * name go through NameOf, which turns the length-prefixed result into a std::string and can hand
 * back the error code.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "media/audio/SoundFormat.h"
#include "media/components/CodecCatalog.h"
#include "media/components/CompressionName.h"
#include "plugin/quicktime/Components.h"
#include "tests/analysis/SyntheticMovie.h"

namespace reelwick::analysistest {
namespace {

using media::FourCC;

std::string NameOf(std::uint32_t type, qt::OSErr* result = nullptr) {
  qt::Str255 name;
  // A Str255 keeps its length in byte 0. Presetting 255 means a lookup that leaves the buffer
  // untouched yields 255 characters, so the empty name expected for unknown types has to be
  // written by the call.
  name[0] = 0xFF;
  const qt::OSErr answer = qt::GetCompressionName(type, name);
  if (result != nullptr) *result = answer;
  return std::string(reinterpret_cast<const char*>(name + 1), name[0]);
}

// The sound formats the engine reads or decodes, and a few it does not.
const std::uint32_t kKnownSound[] = {
    FourCC("NONE"), FourCC("twos"), FourCC("sowt"), FourCC("raw "), FourCC("in24"), FourCC("in32"),
    FourCC("fl32"), FourCC("fl64"), FourCC("lpcm"), FourCC("ulaw"), FourCC("alaw"), FourCC("ima4"),
    FourCC("alac"), FourCC(".mp3"), 0x6D730055,     FourCC("ac-3"), FourCC("sac3"), FourCC("ec-3"),
    FourCC("dvca"), FourCC("vdva"), FourCC("mp4a"), FourCC("Opus")};
const std::uint32_t kUnknownSound[] = {FourCC("QDM2"), FourCC("MAC3"), FourCC("samr"), 0};

// Every sound format the engine can play has a name, and no format it
// cannot play has one: the names follow what the engine knows.
TEST(CompressionName, SoundFormatsTheEngineKnows) {
  for (std::uint32_t format : kKnownSound) {
    const auto stored = SoundDescription(format, 2, 16, 48000);
    media::audio::SoundFormat parsed;
    // Only kNoCodec counts as not knowing the format; another parse error for this generic stereo
    // 16-bit description would still pass.
    EXPECT_NE(media::audio::ParseSoundFormat(stored, parsed), media::err::kNoCodec) << std::hex << format;
    qt::OSErr result = 1;
    EXPECT_FALSE(NameOf(format, &result).empty()) << std::hex << format;
    EXPECT_EQ(result, qt::noErr);
  }
  for (std::uint32_t format : kUnknownSound) {
    const auto stored = SoundDescription(format, 2, 16, 48000);
    media::audio::SoundFormat parsed;
    EXPECT_EQ(media::audio::ParseSoundFormat(stored, parsed), media::err::kNoCodec) << std::hex << format;
    qt::OSErr result = 1;
    EXPECT_EQ(NameOf(format, &result), "") << std::hex << format;
    EXPECT_EQ(result, qt::noCodecErr);
  }
}

TEST(CompressionName, ImageCodecsAsTheCodecListNamesThem) {
  // Lookup is by codecType alone, so entries that share a type must also share a name.
  for (const media::CodecCatalogEntry& entry : media::CodecCatalog()) {
    EXPECT_EQ(NameOf(entry.codecType), entry.name);
  }
  EXPECT_EQ(NameOf(FourCC("sowt")), "Little-Endian Signed PCM");
  // 'twos' has a name, so paramErr here comes from the null buffer and not from an unknown type.
  EXPECT_EQ(qt::GetCompressionName(FourCC("twos"), nullptr), qt::paramErr);
}

}  // namespace
}  // namespace reelwick::analysistest
