// How many bits a component the pictures of a description decode to, read
// from configuration boxes and frame headers built here bit by bit: the
// cases a writer produces (8-bit and high profiles, parameter sets in the
// box or in the stream, emulation prevention bytes, cut samples). Real
// files of every code are held against ffprobe in tests/frames and
// tests/components.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "media/components/CodecCatalog.h"
#include "media/video/PictureDepth.h"

namespace reelwick::videotest {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Bits written most significant first, with H.264's Exp-Golomb codes.
class BitWriter {
 public:
  void Bits(std::uint32_t value, int count) {
    for (int i = count - 1; i >= 0; --i) Bit((value >> i) & 1);
  }
  void Ue(std::uint32_t value) {
    const std::uint32_t code = value + 1;
    int length = 0;
    while ((code >> length) > 1) ++length;
    Bits(0, length);
    Bits(code, length + 1);
  }
  // The payload with a stop bit, emulation prevention bytes put in where
  // two zeros are followed by a byte of 3 or less, as encoders do.
  Bytes Finish() {
    Bit(1);
    while (filled_ != 0) Bit(0);
    Bytes out;
    int zeros = 0;
    for (const std::uint8_t byte : bytes_) {
      if (zeros >= 2 && byte <= 3) {
        out.push_back(3);
        zeros = 0;
      }
      out.push_back(byte);
      zeros = byte == 0 ? zeros + 1 : 0;
    }
    return out;
  }

 private:
  void Bit(std::uint32_t bit) {
    if (filled_ == 0) bytes_.push_back(0);
    bytes_.back() = static_cast<std::uint8_t>(bytes_.back() | (bit << (7 - filled_)));
    filled_ = (filled_ + 1) % 8;
  }
  Bytes bytes_;
  int filled_ = 0;
};

struct Sps {
  std::uint32_t profile = 100;
  std::uint32_t id = 0;
  std::uint32_t chromaFormat = 1;
  std::uint32_t lumaOver8 = 0;
  std::uint32_t chromaOver8 = 0;
};

// A sequence parameter set NAL unit, header byte first, up to the fields
// that are read (the rest of a real one follows; nothing reads it).
Bytes SpsUnit(const Sps& sps) {
  BitWriter w;
  w.Bits(sps.profile, 8);
  w.Bits(0, 8);   // constraint flags
  w.Bits(0, 8);   // level: two zero bytes in a row, so the next may need escaping
  w.Ue(sps.id);
  const std::uint32_t high[] = {100, 110, 122, 244, 44, 83, 86, 118, 128, 138, 139, 134, 135};
  if (std::find(std::begin(high), std::end(high), sps.profile) != std::end(high)) {
    w.Ue(sps.chromaFormat);
    if (sps.chromaFormat == 3) w.Bits(0, 1);
    w.Ue(sps.lumaOver8);
    w.Ue(sps.chromaOver8);
  }
  w.Ue(4);  // log2 of the largest frame number, less 4
  Bytes unit = {0x67};
  const Bytes payload = w.Finish();
  unit.insert(unit.end(), payload.begin(), payload.end());
  return unit;
}

Bytes AvcC(const Bytes& sps) {
  Bytes out = {1, 100, 0, 30, 0xFF, 0xE1, static_cast<std::uint8_t>(sps.size() >> 8),
               static_cast<std::uint8_t>(sps.size())};
  out.insert(out.end(), sps.begin(), sps.end());
  out.insert(out.end(), {1, 0, 4, 0x68, 0xEE, 0x3C, 0x80});  // one picture parameter set
  return out;
}

Bytes Box(const char* type, const Bytes& payload) {
  const auto size = static_cast<std::uint32_t>(payload.size() + 8);
  Bytes out = {static_cast<std::uint8_t>(size >> 24), static_cast<std::uint8_t>(size >> 16),
               static_cast<std::uint8_t>(size >> 8), static_cast<std::uint8_t>(size)};
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

// A stored image description of 64x48 at depth 24 with extension boxes.
Bytes Description(const char* codec, const std::vector<Bytes>& boxes = {}) {
  Bytes out(86, 0);
  std::copy(codec, codec + 4, out.begin() + 4);
  out[33] = 64;
  out[35] = 48;
  out[83] = 24;
  out[84] = 0xFF, out[85] = 0xFF;
  for (const Bytes& box : boxes) out.insert(out.end(), box.begin(), box.end());
  const auto size = static_cast<std::uint32_t>(out.size());
  for (int i = 0; i < 4; ++i) out[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(size >> (24 - 8 * i));
  return out;
}

Bytes StartCoded(const std::vector<Bytes>& units) {
  Bytes out;
  for (const Bytes& unit : units) {
    out.insert(out.end(), {0, 0, 0, 1});
    out.insert(out.end(), unit.begin(), unit.end());
  }
  return out;
}

Bytes LengthPrefixed(const std::vector<Bytes>& units) {
  Bytes out;
  for (const Bytes& unit : units) {
    const auto size = static_cast<std::uint32_t>(unit.size());
    out.insert(out.end(), {static_cast<std::uint8_t>(size >> 24), static_cast<std::uint8_t>(size >> 16),
                           static_cast<std::uint8_t>(size >> 8), static_cast<std::uint8_t>(size)});
    out.insert(out.end(), unit.begin(), unit.end());
  }
  return out;
}

// A slice, whatever it holds: not a parameter set.
const Bytes kSlice = {0x65, 0x88, 0x84, 0x00, 0x33};

// A DNxHD frame header prefix with its bit depth code in byte 0x21.
Bytes DnxHeader(std::uint8_t depthCode, std::uint8_t third = 2) {
  Bytes out(0x40, 0);
  out[2] = third;
  out[3] = 0x80;
  out[4] = 1;
  out[0x21] = static_cast<std::uint8_t>(depthCode << 5);
  return out;
}

TEST(PictureDepth, FromTheDescriptionAndTheFirstSample) {
  struct Case {
    const char* name;
    Bytes description;
    int described;  // 0: the first sample must tell
    Bytes sample;
    int fromSample;
  };
  const Sps high10{100, 0, 1, 2, 2};
  const Case cases[] = {
      {"baseline in avcC", Description("avc1", {Box("avcC", AvcC(SpsUnit({66, 0, 1, 0, 0})))}), 8, {}, 8},
      {"high 8-bit", Description("avc1", {Box("avcC", AvcC(SpsUnit({100, 0, 1, 0, 0})))}), 8, {}, 8},
      {"high 10", Description("avc1", {Box("avcC", AvcC(SpsUnit(high10)))}), 10, {}, 10},
      {"4:2:2 with only chroma at 10", Description("avc1", {Box("avcC", AvcC(SpsUnit({122, 0, 2, 0, 2})))}), 10, {},
       10},
      {"4:4:4 predictive at 12, separate planes flag read",
       Description("avc1", {Box("avcC", AvcC(SpsUnit({244, 0, 3, 4, 4})))}), 12, {}, 12},
      // An id of 63 puts 00 00 02 after the level: escaped as 00 00 03 02.
      {"escaped bytes taken out", Description("avc1", {Box("avcC", AvcC(SpsUnit({110, 63, 1, 2, 2})))}), 10, {},
       10},
      {"a depth past 14 bits is no depth", Description("avc1", {Box("avcC", AvcC(SpsUnit({100, 0, 1, 7, 0})))}), 0,
       {}, 8},
      {"avcC cut inside its parameter set",
       Description("avc1", {Box("avcC", Bytes{1, 100, 0, 30, 0xFF, 0xE1, 0, 20, 0x67, 100})}), 0,
       StartCoded({SpsUnit(high10), kSlice}), 10},
      {"avc3: parameter sets behind start codes", Description("avc3"), 0, StartCoded({kSlice, SpsUnit(high10)}),
       10},
      {"avc3: three-byte start codes", Description("avc3"), 0,
       [] {
         Bytes sample = {0, 0, 1, 0x09, 0xF0, 0, 0, 1};
         const Bytes sps = SpsUnit({122, 0, 2, 2, 2});
         sample.insert(sample.end(), sps.begin(), sps.end());
         return sample;
       }(),
       10},
      {"length-prefixed parameter set in the sample", Description("avc1"), 0,
       LengthPrefixed({Bytes{0x09, 0xF0}, SpsUnit({122, 0, 2, 2, 2}), kSlice}), 10},
      {"sample cut inside its parameter set", Description("avc1"), 0,
       [&high10] {
         Bytes sample = LengthPrefixed({SpsUnit(high10)});
         sample[3] = 200;  // says more than there is
         return sample;
       }(),
       10},
      {"no parameter set anywhere: 8 bits", Description("avc1"), 0, LengthPrefixed({kSlice}), 8},
      {"AVC-Intra without one is 10-bit", Description("ai12"), 0, {}, 10},
      {"AVC-Intra says its own depth where it can", Description("ai5q"), 0, StartCoded({SpsUnit({100, 0, 1, 0, 0})}),
       8},
      {"HEVC Main 10", Description("hvc1", {Box("hvcC", [] {
                                           Bytes c(23, 0);
                                           c[0] = 1, c[17] = 0xF8 | 2, c[18] = 0xF8 | 2;
                                           return c;
                                         }())}),
       10, {}, 10},
      {"HEVC Main", Description("hev1", {Box("hvcC", [] {
                                          Bytes c(23, 0);
                                          c[0] = 1, c[17] = 0xF8, c[18] = 0xF8;
                                          return c;
                                        }())}),
       8, {}, 8},
      {"HEVC 12-bit chroma", Description("hvc1", {Box("hvcC", [] {
                                               Bytes c(23, 0);
                                               c[17] = 0xF8 | 2, c[18] = 0xF8 | 4;
                                               return c;
                                             }())}),
       12, {}, 12},
      {"HEVC without its box", Description("hvc1"), 8, {}, 8},
      {"VP9 box at 10 bits", Description("vp09", {Box("vpcC", Bytes{1, 0, 0, 0, 2, 31, 0xA2, 1, 1, 1, 0, 0})}), 10,
       {}, 10},
      {"VP9 box at 8 bits", Description("vp09", {Box("vpcC", Bytes{1, 0, 0, 0, 0, 31, 0x82, 1, 1, 1, 0, 0})}), 8, {},
       8},
      {"VP9 without its box: profile 2 frame", Description("vp09"), 0, Bytes{0x90, 0x49, 0x83}, 10},
      {"VP9 without its box: profile 0 frame", Description("vp09"), 0, Bytes{0x82, 0x49, 0x83}, 8},
      {"AV1 high bit depth", Description("av01", {Box("av1C", Bytes{0x81, 0x08, 0x4C, 0})}), 10, {}, 10},
      {"AV1 twelve bits", Description("av01", {Box("av1C", Bytes{0x81, 0x48, 0x6C, 0})}), 12, {}, 12},
      {"AV1 eight bits", Description("av01", {Box("av1C", Bytes{0x81, 0x08, 0x0C, 0})}), 8, {}, 8},
      {"DNxHR at 8 bits", Description("AVdh"), 0, DnxHeader(1), 8},
      {"DNxHD at 10 bits", Description("AVdn"), 0, DnxHeader(2), 10},
      {"DNxHR at 12 bits", Description("AVdh"), 0, DnxHeader(3), 12},
      {"DNxHR header cut short", Description("AVdh"), 0,
       [] {
         Bytes header = DnxHeader(2);
         header.resize(0x21);
         return header;
       }(),
       8},
      {"not a DNxHD header", Description("AVdh"), 0, DnxHeader(2, 3), 8},
      {"no sample at all", Description("AVdn"), 0, {}, 8},
      {"ProRes 422", Description("apcn"), 10, {}, 10},
      {"ProRes 4444 XQ", Description("ap4x"), 12, {}, 12},
      {"v210", Description("v210"), 10, {}, 10},
      {"v410", Description("v410"), 10, {}, 10},
      {"BOXX 10-bit", Description("bxy2"), 10, {}, 10},
      {"10-bit RGB", Description("r210"), 10, {}, 10},
      {"64-bit ARGB", Description("b64a"), 16, {}, 16},
      {"16-bit grey", Description("b16g"), 16, {}, 16},
      {"8-bit 4:2:2", Description("yuv2"), 8, {}, 8},
      {"MPEG-2 4:2:2", Description("xd5c"), 8, {}, 8},
      {"an unknown code", Description("zzzz"), 8, {}, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(media::video::DescribedComponentBits(c.description), c.described);
    EXPECT_EQ(media::video::SampleNeeded(c.description), c.described == 0);
    EXPECT_EQ(media::video::SampleComponentBits(c.description, c.sample), c.fromSample);
  }
}

// A code whose pictures can be deeper than 8 bits must offer 64-bit ARGB,
// or the deep colour rules never hear of it.
TEST(PictureDepth, EveryDeepCodeOffersSixtyFourBitArgb) {
  for (const media::CodecCatalogEntry& entry : media::CodecCatalog()) {
    const char code[5] = {static_cast<char>(entry.codecType >> 24), static_cast<char>(entry.codecType >> 16),
                          static_cast<char>(entry.codecType >> 8), static_cast<char>(entry.codecType), 0};
    SCOPED_TRACE(code);
    if (media::video::DescribedComponentBits(Description(code)) > 8) {
      EXPECT_TRUE(entry.deep);
    }
  }
  for (const char* code : {"avc1", "ai12", "hvc1", "vp09", "av01", "AVdn", "AVdh"}) {
    SCOPED_TRACE(code);
    const media::CodecCatalogEntry* entry = media::FindCatalogEntry(
        (std::uint32_t{static_cast<unsigned char>(code[0])} << 24) |
        (std::uint32_t{static_cast<unsigned char>(code[1])} << 16) |
        (std::uint32_t{static_cast<unsigned char>(code[2])} << 8) | static_cast<unsigned char>(code[3]));
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->deep);
  }
}

}  // namespace
}  // namespace reelwick::videotest
