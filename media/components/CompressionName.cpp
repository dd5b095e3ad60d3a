#include "media/components/CompressionName.h"

#include "media/components/CodecCatalog.h"
#include "media/engine/Result.h"

namespace media {
namespace {

struct SoundFormatName {
  std::uint32_t format;
  const char* name;
};

// Every data format a stored sound description may carry that the engine
// reads (the uncompressed ones) or hands to a decoder; the names say what a
// user would call the coding, the way an editor's details panel shows it.
constexpr SoundFormatName kSoundFormatNames[] = {
    {FourCC("NONE"), "Uncompressed PCM"},
    {FourCC("twos"), "Big-Endian Signed PCM"},
    {FourCC("sowt"), "Little-Endian Signed PCM"},
    {FourCC("in24"), "24-bit Integer PCM"},
    {FourCC("in32"), "32-bit Integer PCM"},
    {FourCC("fl32"), "32-bit Floating Point PCM"},
    {FourCC("fl64"), "64-bit Floating Point PCM"},
    {FourCC("lpcm"), "Linear PCM"},
    {FourCC("ulaw"), "mu-Law 2:1"},
    {FourCC("alaw"), "A-Law 2:1"},
    {FourCC("ima4"), "IMA 4:1"},
    {FourCC("alac"), "Apple Lossless"},
    {FourCC(".mp3"), "MPEG Layer 3"},
    {0x6D730055, "MPEG Layer 3"},  // 'ms' 0x0055, layer 3 under its wave format number
    {FourCC("ac-3"), "AC-3"},
    {FourCC("sac3"), "AC-3"},
    {FourCC("ec-3"), "Enhanced AC-3"},
    {FourCC("Opus"), "Opus"},
    {FourCC("dvca"), "DV Audio"},
    {FourCC("vdva"), "DV Audio"},
    {FourCC("mp4a"), "MPEG-4 Audio"},
};

}  // namespace

const char* CompressionName(std::uint32_t type) {
  if (const CodecCatalogEntry* codec = FindCatalogEntry(type)) return codec->name;
  for (const SoundFormatName& entry : kSoundFormatNames) {
    if (entry.format == type) return entry.name;
  }
  return nullptr;
}

}  // namespace media
