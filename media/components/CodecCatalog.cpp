#include "media/components/CodecCatalog.h"

extern "C" {
#include <libavcodec/codec_id.h>
}

#include "media/engine/Result.h"

namespace media {

// The sample-description codes QuickTime-family writers give their video,
// each with the libavcodec decoder that reads it. The codes are the ones the
// ffmpeg command's own mov reader knows (its tag table is the broadest
// survey of what writers put there), so a file the ffmpeg command decodes is
// one we decode, with the same decoder and the same codec tag. Codes left
// out on purpose: 'WRAW' (a Windows bitmap the host's own importer takes
// under the editor), 'NO16' (its layout depends on a depth field writers
// fill in differently), Dolby Vision's 'dva1', 'dvav', 'dvhe' and 'dvh1'
// (their base layer may be coded in another colour space, and 'dvh1' is
// also an old DVCPRO HD code), and every code whose decoder has no encoder
// to make a test file with ('8BPS', 'WRLE', 'qdrw', 'icod', 'rle1', 'VP31',
// 'Y216', 'avs2', 'vc-1', 'pxlt', 'Shr*', 'nclc', 'DXD*', 'QkBk', 'flic',
// 'HapM', 'BGGR'), and 'vp08', which the ffmpeg command cannot write into
// a QuickTime file either.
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
      // H.264: High 10 and the 4:2:2 and 4:4:4 profiles carry 10 to 14
      // bits, so every H.264 code offers 64-bit ARGB; whether a file's
      // pictures are deep is read from its description (see PictureDepth).
      {FourCC("avc1"), "H.264", AV_CODEC_ID_H264, true, false},
      // HEVC: parameter sets in the description's 'hvcC' ('hvc1') or in the
      // stream as well ('hev1'); the same decoder reads both. Its Main 10
      // pictures are what phones and cameras record, so the components
      // offer 64-bit ARGB and the deep colour rules decide.
      {FourCC("hvc1"), "HEVC", AV_CODEC_ID_HEVC, true, false},
      {FourCC("hev1"), "HEVC", AV_CODEC_ID_HEVC, true, false},
      // AV1 and VP9 in MPEG-4 files, decoded wherever libavcodec has a
      // decoder for them (the registry leaves out types it has none for).
      // Both have 10-bit profiles.
      {FourCC("av01"), "AV1", AV_CODEC_ID_AV1, true, false},
      {FourCC("vp09"), "VP9", AV_CODEC_ID_VP9, true, false},
      {FourCC("mp4v"), "MPEG-4 Video", AV_CODEC_ID_MPEG4, false, false},
      {FourCC("jpeg"), "Photo - JPEG", AV_CODEC_ID_MJPEG, false, false},
      {FourCC("mjpa"), "Motion JPEG A", AV_CODEC_ID_MJPEG, false, false},
      {FourCC("mjpb"), "Motion JPEG B", AV_CODEC_ID_MJPEGB, false, false},
      {FourCC("png "), "PNG", AV_CODEC_ID_PNG, false, false},
      // DNxHD is 8 or 10 bits by compression id, DNxHR LB/SQ/HQ 8 bits and
      // HQX/444 10 or 12: decided per file from the frame header.
      {FourCC("AVdn"), "Avid DNxHD", AV_CODEC_ID_DNXHD, true, true},
      {FourCC("h263"), "H.263", AV_CODEC_ID_H263, false, false},
      {FourCC("s263"), "H.263 (3GPP)", AV_CODEC_ID_H263, false, false},
      {FourCC("SVQ1"), "Sorenson Video", AV_CODEC_ID_SVQ1, false, false},
      {FourCC("SVQ3"), "Sorenson Video 3", AV_CODEC_ID_SVQ3, false, false},
      {FourCC("cvid"), "Cinepak", AV_CODEC_ID_CINEPAK, false, false},
      {FourCC("rle "), "Animation", AV_CODEC_ID_QTRLE, false, false},
      {FourCC("rpza"), "Video", AV_CODEC_ID_RPZA, false, false},
      {FourCC("smc "), "Graphics", AV_CODEC_ID_SMC, false, false},

      // Uncompressed Y'CbCr as libquicktime, older editors and capture cards
      // write it. 'yuv2' has signed chroma; the decoder flips it.
      {FourCC("yuv2"), "Component Video", AV_CODEC_ID_RAWVIDEO, false, true},
      {FourCC("yuvs"), "Y'CbCr 8-bit 4:2:2 (yuvs)", AV_CODEC_ID_RAWVIDEO, false, true},
      {FourCC("bxyv"), "BOXX 8-bit 4:2:2", AV_CODEC_ID_RAWVIDEO, false, true},
      {FourCC("DVOO"), "Digital Voodoo 8-bit 4:2:2", AV_CODEC_ID_RAWVIDEO, false, true},
      {FourCC("v308"), "Component Y'CbCr 8-bit 4:4:4", AV_CODEC_ID_V308, false, false},
      {FourCC("v408"), "Component Y'CbCrA 8-bit 4:4:4:4", AV_CODEC_ID_V408, false, false},
      {FourCC("v410"), "Component Y'CbCr 10-bit 4:4:4", AV_CODEC_ID_V410, true, false},
      {FourCC("bxy2"), "BOXX 10-bit 4:2:2", AV_CODEC_ID_V210, true, true},
      {FourCC("yuv4"), "YUV 4:2:0 (yuv4)", AV_CODEC_ID_YUV4, false, false},
      {FourCC("yv12"), "Planar YUV 4:2:0 (yv12)", AV_CODEC_ID_RAWVIDEO, false, false},
      {FourCC("R420"), "Radius DV YUV PAL", AV_CODEC_ID_RAWVIDEO, false, false},
      {FourCC("R411"), "Radius DV YUV NTSC", AV_CODEC_ID_RAWVIDEO, false, false},
      {FourCC("Y41P"), "YUV 4:1:1 packed (Y41P)", AV_CODEC_ID_Y41P, false, false},
      {FourCC("AVUI"), "Avid Meridien Uncompressed", AV_CODEC_ID_AVUI, false, true},
      // Uncompressed RGB by pixel layout, as Core Video names its buffers.
      {FourCC("b48r"), "48-bit RGB", AV_CODEC_ID_RAWVIDEO, true, false},
      {FourCC("b64a"), "64-bit ARGB", AV_CODEC_ID_RAWVIDEO, true, false},
      {FourCC("b16g"), "16-bit Grayscale", AV_CODEC_ID_RAWVIDEO, true, false},
      {FourCC("BGRA"), "32-bit BGRA", AV_CODEC_ID_RAWVIDEO, false, false},
      {FourCC("RGBA"), "32-bit RGBA", AV_CODEC_ID_RAWVIDEO, false, false},
      {FourCC("ABGR"), "32-bit ABGR", AV_CODEC_ID_RAWVIDEO, false, false},
      {FourCC("24BG"), "24-bit BGR", AV_CODEC_ID_RAWVIDEO, false, false},
      {FourCC("bxbg"), "BOXX 24-bit BGR", AV_CODEC_ID_RAWVIDEO, false, false},
      {FourCC("bxrg"), "BOXX 24-bit RGB", AV_CODEC_ID_RAWVIDEO, false, false},
      {FourCC("L555"), "16-bit RGB 555 little-endian", AV_CODEC_ID_RAWVIDEO, false, false},
      {FourCC("L565"), "16-bit RGB 565 little-endian", AV_CODEC_ID_RAWVIDEO, false, false},
      {FourCC("B565"), "16-bit RGB 565 big-endian", AV_CODEC_ID_RAWVIDEO, false, false},
      {FourCC("AVrp"), "Avid 1:1 10-bit RGB", AV_CODEC_ID_AVRP, true, false},
      {FourCC("SUDS"), "Avid DS Uncompressed", AV_CODEC_ID_AVRP, true, false},

      // DNxHR: resolution-independent DNxHD.
      {FourCC("AVdh"), "Avid DNxHR", AV_CODEC_ID_DNXHD, true, true},

      // H.264 under its other codes: parameter sets in the stream ('avc3',
      // 'avc4'), and the intra-only camera formats, whose samples carry
      // their own parameter sets.
      {FourCC("avc2"), "H.264 (avc2)", AV_CODEC_ID_H264, true, false},
      {FourCC("avc3"), "H.264 (avc3)", AV_CODEC_ID_H264, true, false},
      {FourCC("avc4"), "H.264 (avc4)", AV_CODEC_ID_H264, true, false},
      {FourCC("ai5p"), "AVC-Intra 50M 720p", AV_CODEC_ID_H264, true, false},
      {FourCC("ai5q"), "AVC-Intra 50M 720p25/50", AV_CODEC_ID_H264, true, false},
      {FourCC("ai52"), "AVC-Intra 50M 1080p25/50", AV_CODEC_ID_H264, true, false},
      {FourCC("ai53"), "AVC-Intra 50M 1080p24/30/60", AV_CODEC_ID_H264, true, false},
      {FourCC("ai55"), "AVC-Intra 50M 1080i50", AV_CODEC_ID_H264, true, false},
      {FourCC("ai56"), "AVC-Intra 50M 1080i60", AV_CODEC_ID_H264, true, false},
      {FourCC("ai1p"), "AVC-Intra 100M 720p", AV_CODEC_ID_H264, true, false},
      {FourCC("ai1q"), "AVC-Intra 100M 720p25/50", AV_CODEC_ID_H264, true, false},
      {FourCC("ai12"), "AVC-Intra 100M 1080p25/50", AV_CODEC_ID_H264, true, false},
      {FourCC("ai13"), "AVC-Intra 100M 1080p24/30/60", AV_CODEC_ID_H264, true, false},
      {FourCC("ai15"), "AVC-Intra 100M 1080i50", AV_CODEC_ID_H264, true, false},
      {FourCC("ai16"), "AVC-Intra 100M 1080i60", AV_CODEC_ID_H264, true, false},
      {FourCC("AVin"), "Avid AVC-Intra", AV_CODEC_ID_H264, true, false},
      {FourCC("aivx"), "XAVC Intra", AV_CODEC_ID_H264, true, false},
      {FourCC("xalg"), "XAVC Long GOP", AV_CODEC_ID_H264, true, false},
      {FourCC("avlg"), "AVC-LongG", AV_CODEC_ID_H264, true, false},

      // MPEG-2 as broadcast cameras and editors store it: one picture a
      // sample, 4:2:0 or 4:2:2, always 8 bits.
      {FourCC("m2v1"), "MPEG-2 Video", AV_CODEC_ID_MPEG2VIDEO, false, false},
      {FourCC("mp2v"), "MPEG-2 Video (mp2v)", AV_CODEC_ID_MPEG2VIDEO, false, false},
      {FourCC("hdv1"), "HDV 720p30", AV_CODEC_ID_MPEG2VIDEO, false, false},
      {FourCC("hdv2"), "HDV 1080i60", AV_CODEC_ID_MPEG2VIDEO, false, false},
      {FourCC("hdv3"), "HDV 1080i50", AV_CODEC_ID_MPEG2VIDEO, false, false},
      {FourCC("hdv4"), "HDV 720p24", AV_CODEC_ID_MPEG2VIDEO, false, false},
      {FourCC("hdv5"), "HDV 720p25", AV_CODEC_ID_MPEG2VIDEO, false, false},
      {FourCC("hdv6"), "HDV 1080p24", AV_CODEC_ID_MPEG2VIDEO, false, false},
      {FourCC("hdv7"), "HDV 1080p25", AV_CODEC_ID_MPEG2VIDEO, false, false},
      {FourCC("hdv8"), "HDV 1080p30", AV_CODEC_ID_MPEG2VIDEO, false, false},
      {FourCC("hdv9"), "HDV 720p60", AV_CODEC_ID_MPEG2VIDEO, false, false},
      {FourCC("hdva"), "HDV 720p50", AV_CODEC_ID_MPEG2VIDEO, false, false},
      {FourCC("mx5n"), "IMX 525/60 (50 Mb/s)", AV_CODEC_ID_MPEG2VIDEO, false, false},
      {FourCC("mx5p"), "IMX 625/50 (50 Mb/s)", AV_CODEC_ID_MPEG2VIDEO, false, false},
      {FourCC("mx4n"), "IMX 525/60 (40 Mb/s)", AV_CODEC_ID_MPEG2VIDEO, false, false},
      {FourCC("mx4p"), "IMX 625/50 (40 Mb/s)", AV_CODEC_ID_MPEG2VIDEO, false, false},
      {FourCC("mx3n"), "IMX 525/60 (30 Mb/s)", AV_CODEC_ID_MPEG2VIDEO, false, false},
      {FourCC("mx3p"), "IMX 625/50 (30 Mb/s)", AV_CODEC_ID_MPEG2VIDEO, false, false},
      {FourCC("xd51"), "XDCAM HD422 720p30", AV_CODEC_ID_MPEG2VIDEO, false, false},
      {FourCC("xd54"), "XDCAM HD422 720p24", AV_CODEC_ID_MPEG2VIDEO, false, false},
      {FourCC("xd55"), "XDCAM HD422 720p25", AV_CODEC_ID_MPEG2VIDEO, false, false},
      {FourCC("xd59"), "XDCAM HD422 720p60", AV_CODEC_ID_MPEG2VIDEO, false, false},
      {FourCC("xd5a"), "XDCAM HD422 720p50", AV_CODEC_ID_MPEG2VIDEO, false, false},
      {FourCC("xd5b"), "XDCAM HD422 1080i60", AV_CODEC_ID_MPEG2VIDEO, false, false},
      {FourCC("xd5c"), "XDCAM HD422 1080i50", AV_CODEC_ID_MPEG2VIDEO, false, false},
      {FourCC("xd5d"), "XDCAM HD422 1080p24", AV_CODEC_ID_MPEG2VIDEO, false, false},
      {FourCC("xd5e"), "XDCAM HD422 1080p25", AV_CODEC_ID_MPEG2VIDEO, false, false},
      {FourCC("xd5f"), "XDCAM HD422 1080p30", AV_CODEC_ID_MPEG2VIDEO, false, false},
      {FourCC("xdv1"), "XDCAM EX 720p30", AV_CODEC_ID_MPEG2VIDEO, false, false},
      {FourCC("xdv2"), "XDCAM HD 1080i60", AV_CODEC_ID_MPEG2VIDEO, false, false},
      {FourCC("xdv3"), "XDCAM HD 1080i50", AV_CODEC_ID_MPEG2VIDEO, false, false},
      {FourCC("xdv4"), "XDCAM EX 720p24", AV_CODEC_ID_MPEG2VIDEO, false, false},
      {FourCC("xdv5"), "XDCAM EX 720p25", AV_CODEC_ID_MPEG2VIDEO, false, false},
      {FourCC("xdv6"), "XDCAM HD 1080p24", AV_CODEC_ID_MPEG2VIDEO, false, false},
      {FourCC("xdv7"), "XDCAM HD 1080p25", AV_CODEC_ID_MPEG2VIDEO, false, false},
      {FourCC("xdv8"), "XDCAM HD 1080p30", AV_CODEC_ID_MPEG2VIDEO, false, false},
      {FourCC("xdv9"), "XDCAM EX 720p60", AV_CODEC_ID_MPEG2VIDEO, false, false},
      {FourCC("xdva"), "XDCAM EX 720p50", AV_CODEC_ID_MPEG2VIDEO, false, false},
      {FourCC("xdvb"), "XDCAM EX 1080i60", AV_CODEC_ID_MPEG2VIDEO, false, false},
      {FourCC("xdvc"), "XDCAM EX 1080i50", AV_CODEC_ID_MPEG2VIDEO, false, false},
      {FourCC("xdvd"), "XDCAM EX 1080p24", AV_CODEC_ID_MPEG2VIDEO, false, false},
      {FourCC("xdve"), "XDCAM EX 1080p25", AV_CODEC_ID_MPEG2VIDEO, false, false},
      {FourCC("xdvf"), "XDCAM EX 1080p30", AV_CODEC_ID_MPEG2VIDEO, false, false},
      {FourCC("xdhd"), "XDCAM HD 540p", AV_CODEC_ID_MPEG2VIDEO, false, false},
      {FourCC("xdh2"), "XDCAM HD422 540p", AV_CODEC_ID_MPEG2VIDEO, false, false},
      {FourCC("AVmp"), "Avid IMX", AV_CODEC_ID_MPEG2VIDEO, false, false},
      // MPEG-1 as camcorders and the first editors stored it.
      {FourCC("m1v1"), "MPEG-1 Video", AV_CODEC_ID_MPEG1VIDEO, false, false},
      {FourCC("mp1v"), "MPEG-1 Video (mp1v)", AV_CODEC_ID_MPEG1VIDEO, false, false},
      {FourCC("m1v "), "MPEG-1 Video (m1v)", AV_CODEC_ID_MPEG1VIDEO, false, false},

      // The other DV codes: DVCPRO HD progressive, Avid's and Radius's.
      {FourCC("dvh2"), "DVCPRO HD 1080p25", AV_CODEC_ID_DVVIDEO, false, true},
      {FourCC("dvh3"), "DVCPRO HD 1080p30", AV_CODEC_ID_DVVIDEO, false, true},
      {FourCC("dvh4"), "DVCPRO HD 1080p24", AV_CODEC_ID_DVVIDEO, false, true},
      {FourCC("AVdv"), "Avid DV", AV_CODEC_ID_DVVIDEO, false, false},
      {FourCC("AVd1"), "Avid DV100", AV_CODEC_ID_DVVIDEO, false, true},
      {FourCC("dvl "), "Radius SoftDV NTSC 16:9", AV_CODEC_ID_DVVIDEO, false, false},
      {FourCC("dvlp"), "Radius SoftDV PAL 16:9", AV_CODEC_ID_DVVIDEO, false, false},

      // Other codes of the MPEG-4 Visual, H.263, Sorenson and JPEG decoders.
      {FourCC("DIVX"), "DivX", AV_CODEC_ID_MPEG4, false, false},
      {FourCC("XVID"), "Xvid", AV_CODEC_ID_MPEG4, false, false},
      {FourCC("3IV2"), "3ivx", AV_CODEC_ID_MPEG4, false, false},
      {FourCC("3IVD"), "3ivx DivX Doctor", AV_CODEC_ID_MSMPEG4V3, false, false},
      {FourCC("H263"), "H.263 (H263)", AV_CODEC_ID_H263, false, false},
      {FourCC("svq1"), "Sorenson Video (svq1)", AV_CODEC_ID_SVQ1, false, false},
      {FourCC("svqi"), "Sorenson Video (svqi)", AV_CODEC_ID_SVQ1, false, false},
      {FourCC("AVDJ"), "Avid JFIF", AV_CODEC_ID_MJPEG, false, false},
      {FourCC("AVRn"), "Avid ABVB", AV_CODEC_ID_MJPEG, false, false},
      {FourCC("dmb1"), "OpenDML JPEG", AV_CODEC_ID_MJPEG, false, false},

      // Still-image codecs used for movie frames.
      {FourCC("mjp2"), "JPEG 2000", AV_CODEC_ID_JPEG2000, false, false},
      {FourCC("tiff"), "TIFF", AV_CODEC_ID_TIFF, false, false},
      {FourCC("tga "), "TGA", AV_CODEC_ID_TARGA, false, false},
      {FourCC("sgi "), "SGI", AV_CODEC_ID_SGI, false, false},
      {FourCC("gif "), "GIF", AV_CODEC_ID_GIF, false, false},

      // Hap as VJ tools write it.
      {FourCC("Hap1"), "Hap", AV_CODEC_ID_HAP, false, false},
      {FourCC("Hap5"), "Hap Alpha", AV_CODEC_ID_HAP, false, false},
      {FourCC("HapY"), "Hap Q", AV_CODEC_ID_HAP, false, false},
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
