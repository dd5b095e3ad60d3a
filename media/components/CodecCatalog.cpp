#include "media/components/CodecCatalog.h"

extern "C" {
#include <libavcodec/codec_id.h>
}

#include "media/engine/Result.h"

namespace media {

const std::vector<CodecCatalogEntry>& CodecCatalog() {
  static const std::vector<CodecCatalogEntry> catalog = {
      // DV family: one decoder and encoder for all of them.
      {FourCC("dvc "), "DV - NTSC", AV_CODEC_ID_DVVIDEO, false, false},
      {FourCC("dvcp"), "DV - PAL", AV_CODEC_ID_DVVIDEO, false, false},
      {FourCC("dvpp"), "DVCPRO - PAL", AV_CODEC_ID_DVVIDEO, false, false},
      {FourCC("dv5n"), "DVCPRO50 - NTSC", AV_CODEC_ID_DVVIDEO, false, true},
      {FourCC("dv5p"), "DVCPRO50 - PAL", AV_CODEC_ID_DVVIDEO, false, true},
      {FourCC("dvh5"), "DVCPRO HD 1080i50", AV_CODEC_ID_DVVIDEO, false, true},
      {FourCC("dvh6"), "DVCPRO HD 1080i60", AV_CODEC_ID_DVVIDEO, false, true},
      {FourCC("dvhp"), "DVCPRO HD 720p60", AV_CODEC_ID_DVVIDEO, false, true},
      {FourCC("dvhq"), "DVCPRO HD 720p50", AV_CODEC_ID_DVVIDEO, false, true},
      {FourCC("dv1n"), "DV100 - NTSC", AV_CODEC_ID_DVVIDEO, false, true},
      {FourCC("dv1p"), "DV100 - PAL", AV_CODEC_ID_DVVIDEO, false, true},
      // Uncompressed.
      {FourCC("2vuy"), "Component Y'CbCr 8-bit 4:2:2", AV_CODEC_ID_RAWVIDEO, false, true},
      {FourCC("v210"), "Component Y'CbCr 10-bit 4:2:2", AV_CODEC_ID_V210, true, true},
      {FourCC("raw "), "None", AV_CODEC_ID_RAWVIDEO, false, false},
      {FourCC("r210"), "Uncompressed 10-bit RGB", AV_CODEC_ID_R210, true, false},
      {FourCC("R10k"), "Uncompressed 10-bit RGB (R10k)", AV_CODEC_ID_R10K, true, false},
      {FourCC("R10g"), "Uncompressed 10-bit RGB (R10g)", AV_CODEC_ID_R10K, true, false},
      // ProRes family: 10-bit and 12-bit pictures.
      {FourCC("apco"), "Apple ProRes 422 (Proxy)", AV_CODEC_ID_PRORES, true, true},
      {FourCC("apcs"), "Apple ProRes 422 (LT)", AV_CODEC_ID_PRORES, true, true},
      {FourCC("apcn"), "Apple ProRes 422", AV_CODEC_ID_PRORES, true, true},
      {FourCC("apch"), "Apple ProRes 422 (HQ)", AV_CODEC_ID_PRORES, true, true},
      {FourCC("ap4h"), "Apple ProRes 4444", AV_CODEC_ID_PRORES, true, false},
      {FourCC("ap4x"), "Apple ProRes 4444 XQ", AV_CODEC_ID_PRORES, true, false},
      // Compressed 8-bit.
      {FourCC("avc1"), "H.264", AV_CODEC_ID_H264, false, false},
      // HEVC: parameter sets in the description's 'hvcC' ('hvc1') or in the
      // stream as well ('hev1'); the same decoder reads both. Its Main 10
      // pictures are what phones and cameras record, so the components
      // offer 64-bit ARGB and the deep colour rules decide.
      {FourCC("hvc1"), "HEVC", AV_CODEC_ID_HEVC, true, false},
      {FourCC("hev1"), "HEVC", AV_CODEC_ID_HEVC, true, false},
      // AV1 and VP9 in MPEG-4 files, decoded wherever libavcodec has a
      // decoder for them (the registry leaves out types it has none for).
      {FourCC("av01"), "AV1", AV_CODEC_ID_AV1, false, false},
      {FourCC("vp09"), "VP9", AV_CODEC_ID_VP9, false, false},
      {FourCC("mp4v"), "MPEG-4 Video", AV_CODEC_ID_MPEG4, false, false},
      {FourCC("jpeg"), "Photo - JPEG", AV_CODEC_ID_MJPEG, false, false},
      {FourCC("mjpa"), "Motion JPEG A", AV_CODEC_ID_MJPEG, false, false},
      {FourCC("mjpb"), "Motion JPEG B", AV_CODEC_ID_MJPEGB, false, false},
      {FourCC("png "), "PNG", AV_CODEC_ID_PNG, false, false},
      {FourCC("AVdn"), "Avid DNxHD", AV_CODEC_ID_DNXHD, false, true},
      {FourCC("h263"), "H.263", AV_CODEC_ID_H263, false, false},
      {FourCC("s263"), "H.263 (3GPP)", AV_CODEC_ID_H263, false, false},
      {FourCC("SVQ1"), "Sorenson Video", AV_CODEC_ID_SVQ1, false, false},
      {FourCC("SVQ3"), "Sorenson Video 3", AV_CODEC_ID_SVQ3, false, false},
      {FourCC("cvid"), "Cinepak", AV_CODEC_ID_CINEPAK, false, false},
      {FourCC("rle "), "Animation", AV_CODEC_ID_QTRLE, false, false},
      {FourCC("rpza"), "Video", AV_CODEC_ID_RPZA, false, false},
      {FourCC("smc "), "Graphics", AV_CODEC_ID_SMC, false, false},
  };
  return catalog;
}

const CodecCatalogEntry* FindCatalogEntry(std::uint32_t codecType) {
  for (const auto& entry : CodecCatalog()) {
    if (entry.codecType == codecType) return &entry;
  }
  return nullptr;
}

std::vector<std::uint32_t> CatalogPixelFormats(const CodecCatalogEntry& entry) {
  // 32-bit ARGB is QuickTime's k32ARGBPixelFormat, the code 32.
  std::vector<std::uint32_t> formats;
  if (entry.deep) formats.push_back(FourCC("b64a"));
  if (entry.codecType == FourCC("v210")) formats.push_back(FourCC("v210"));
  if (entry.yuv422) formats.push_back(FourCC("2vuy"));
  formats.push_back(0x00000020);
  formats.push_back(FourCC("BGRA"));
  return formats;
}

}  // namespace media
