#pragma once
#include <cstdint>

#include "plugin/hostsdk/FourCC.h"

namespace reelwick {

class Reelwick;

// Host pixel formats the importer knows (first character in the least
// significant byte, so the bytes in memory spell the name).
namespace pixfmt {
constexpr std::uint32_t kBGRA = HostFourCC("bgra");   // 8-bit BGRA, every movie
constexpr std::uint32_t kBGRA16 = HostFourCC("Bgra");  // 16-bit BGRA, deep-capable codecs
constexpr std::uint32_t kBGRA32f = HostFourCC("BGra");
constexpr std::uint32_t kARGB = HostFourCC("argb");
constexpr std::uint32_t kARGB16 = HostFourCC("Argb");
constexpr std::uint32_t kARGB32f = HostFourCC("ARgb");
constexpr std::uint32_t kVUYA = HostFourCC("vuya");
constexpr std::uint32_t kVUYA16 = HostFourCC("Vuya");
constexpr std::uint32_t kVUYA32f = HostFourCC("VUya");
constexpr std::uint32_t kUYVY = HostFourCC("uyvy");    // '2vuy' up to 576 lines
constexpr std::uint32_t kUYVY709 = HostFourCC("uyv7");  // '2vuy' above
constexpr std::uint32_t kV210 = HostFourCC("v210");    // 'v210' up to 576 lines
constexpr std::uint32_t kV210HD = HostFourCC("v211");  // 'v210' above
constexpr std::uint32_t kYV12 = HostFourCC("yv12");
constexpr std::uint32_t kYV12Interlaced = HostFourCC("yvi2");
constexpr std::uint32_t kYV12HD = HostFourCC("yv17");
constexpr std::uint32_t kYV12HDInterlaced = HostFourCC("yvi7");
constexpr std::uint32_t kDVNTSC = HostFourCC("dvn2");    // 'dvc '
constexpr std::uint32_t kDVPAL = HostFourCC("dvp2");     // 'dvcp', 'dvpp'
constexpr std::uint32_t kDV50NTSC = HostFourCC("dvn5");  // 'dv5n'
constexpr std::uint32_t kDV50PAL = HostFourCC("dvp5");   // 'dv5p'
constexpr std::uint32_t kDVHD1080i60 = HostFourCC("dvn1");  // 'dvh6'
constexpr std::uint32_t kDVHD1080i50 = HostFourCC("dvp1");  // 'dvh5'
constexpr std::uint32_t kDVHD720p60 = HostFourCC("dvn7");   // 'dvhp' with 525-line frames
constexpr std::uint32_t kDVHD720p50 = HostFourCC("dvp7");   // 'dvhq'; 'dvhp' otherwise
}  // namespace pixfmt

// The host format the importer offers first for a codec: its stored samples'
// own format when the host may take them as they are (allowNative), else
// 16-bit BGRA for a deep-capable codec and 8-bit BGRA for any other. 'dv1n'
// and 'dv1p' have no host format of their own and get BGRA.
std::uint32_t ChooseNativeFormat(const Reelwick& object, bool allowNative, std::uint32_t codec, std::int32_t height,
                                 bool dv525);

// The codec whose stored samples a host format holds; -1 (as an unsigned
// value, 0xFFFFFFFF) for the formats that are not a stored sample's.
std::uint32_t CodecForPixelFormat(std::uint32_t hostFormat);
constexpr std::uint32_t kNoCodecForFormat = 0xFFFFFFFFu;

// The image renderer's code for a host format; 0 for formats it does not
// know.
std::int32_t RendererFormatCode(std::uint32_t hostFormat);

// The DVCPRO HD 720p formats, which the host always takes as stored.
bool IsDV7Format(std::uint32_t hostFormat);

// Selector 27: the `index`-th format offered for the object's movie into +4
// of the record; 301 past the end of the list.
std::int32_t SelGetIndPixelFormat(Reelwick* object, std::int32_t index, void* record);

}  // namespace reelwick
