#pragma once
#include <cstdint>
#include <vector>

namespace media {

// One QuickTime image codec type the engine can serve through libavcodec.
struct CodecCatalogEntry {
  std::uint32_t codecType = 0;  // the components' subtype
  const char* name = "";        // the name the codec list shows
  int avCodecId = 0;            // AVCodecID
  // The decoded picture carries more than 8 bits per component, so the
  // decompressor can produce 64-bit ARGB ('b64a').
  bool deep = false;
  // The picture is Y'CbCr 4:2:2, so '2vuy' is produced without conversion.
  bool yuv422 = false;
};

// Every codec type the engine knows, in the order its components are
// registered. Whether a decompressor and a compressor exist for a type is
// decided at start-up from what libavcodec offers.
const std::vector<CodecCatalogEntry>& CodecCatalog();

// The catalog entry of a codec type, or null when the engine does not know
// the type.
const CodecCatalogEntry* FindCatalogEntry(std::uint32_t codecType);

// The pixel formats a codec component of this entry lists in its 'cpix'
// resource, in order of preference.
std::vector<std::uint32_t> CatalogPixelFormats(const CodecCatalogEntry& entry);

}  // namespace media
