// The DV codec codes, the DV pixel aspect ratios and the layout of the DV
// information record.
#include <cstddef>
#include <cstdint>

#include <gtest/gtest.h>

#include "platform/framewell/PixelAspectRatio.h"
#include "plugin/dv/DVCodec.h"
#include "plugin/hostsdk/DVInfoRecord.h"
#include "plugin/hostsdk/FourCC.h"

namespace reelwick {
namespace {

TEST(DVCodec, OnlyTheThreeDVFormatsCount) {
  struct Case {
    const char* code;
    bool dv;
  };
  const Case cases[] = {
      {"dvc ", true},  {"dvcp", true},  {"dvpp", true},  {"dv5n", false}, {"dvh5", false},
      {"dvc\0", false}, {"DVC ", false}, {"avc1", false}, {"2vuy", false}, {"cvd ", false},
  };
  for (const Case& c : cases) {
    const std::uint32_t fourcc = (static_cast<std::uint32_t>(static_cast<unsigned char>(c.code[0])) << 24) |
                                 (static_cast<std::uint32_t>(static_cast<unsigned char>(c.code[1])) << 16) |
                                 (static_cast<std::uint32_t>(static_cast<unsigned char>(c.code[2])) << 8) |
                                 static_cast<std::uint32_t>(static_cast<unsigned char>(c.code[3]));
    EXPECT_EQ(IsDVCodec(fourcc), c.dv) << QTFourCCText(fourcc);
  }
  // Byte order matters: the first character is the most significant byte.
  EXPECT_FALSE(IsDVCodec(HostFourCC("dvcp")));
}

TEST(DVPixelAspect, OneValuePerNameAndWideIsFourThirdsOfNormal) {
  const FW::PixelAspectRatio* all[] = {&FW::kPixelAspectRatio_DVNTSC, &FW::kPixelAspectRatio_DVNTSCWide,
                                       &FW::kPixelAspectRatio_DVPAL, &FW::kPixelAspectRatio_DVPALWide};
  for (const auto* ratio : all) {
    EXPECT_NE(ratio->GetNumerator(), 0u);
    EXPECT_NE(ratio->GetDenominator(), 0u);
  }
  // Pairwise distinct as ratios, not just as numbers.
  for (int i = 0; i < 4; ++i) {
    for (int j = i + 1; j < 4; ++j) {
      EXPECT_NE(std::uint64_t{all[i]->GetNumerator()} * all[j]->GetDenominator(),
                std::uint64_t{all[j]->GetNumerator()} * all[i]->GetDenominator())
          << i << " and " << j;
    }
  }
  // The 16:9 picture squeezes the same 720 samples into a frame 4/3 wider.
  const auto wideIsFourThirds = [](const FW::PixelAspectRatio& normal, const FW::PixelAspectRatio& wide) {
    return std::uint64_t{wide.GetNumerator()} * normal.GetDenominator() * 3 ==
           std::uint64_t{normal.GetNumerator()} * wide.GetDenominator() * 4;
  };
  EXPECT_TRUE(wideIsFourThirds(FW::kPixelAspectRatio_DVNTSC, FW::kPixelAspectRatio_DVNTSCWide));
  EXPECT_TRUE(wideIsFourThirds(FW::kPixelAspectRatio_DVPAL, FW::kPixelAspectRatio_DVPALWide));
  // 525-line pixels are narrower than square, 625-line ones wider.
  EXPECT_LT(FW::kPixelAspectRatio_DVNTSC.GetNumerator(), FW::kPixelAspectRatio_DVNTSC.GetDenominator());
  EXPECT_GT(FW::kPixelAspectRatio_DVPAL.GetNumerator(), FW::kPixelAspectRatio_DVPAL.GetDenominator());
  // Displayed at 720 samples a line, each must give close to 4:3 over the
  // active 704: 704 * ratio / lines ~ 4/3 (480 and 576 lines).
  const double ntsc = 704.0 * FW::kPixelAspectRatio_DVNTSC.GetNumerator() /
                      FW::kPixelAspectRatio_DVNTSC.GetDenominator() / 480.0;
  const double pal = 704.0 * FW::kPixelAspectRatio_DVPAL.GetNumerator() /
                     FW::kPixelAspectRatio_DVPAL.GetDenominator() / 576.0;
  EXPECT_NEAR(ntsc, 4.0 / 3.0, 0.01);
  EXPECT_NEAR(pal, 4.0 / 3.0, 0.01);
}

TEST(DVInfoRecord, LayoutIsTheHostsOnEveryTarget) {
  // No pointers in this record, so the 32-bit offsets hold on every build.
  EXPECT_EQ(offsetof(host::DVInfoRecord, day), 0u);
  EXPECT_EQ(offsetof(host::DVInfoRecord, month), 4u);
  EXPECT_EQ(offsetof(host::DVInfoRecord, year), 8u);
  EXPECT_EQ(offsetof(host::DVInfoRecord, hour), 12u);
  EXPECT_EQ(offsetof(host::DVInfoRecord, minute), 16u);
  EXPECT_EQ(offsetof(host::DVInfoRecord, second), 20u);
  EXPECT_EQ(offsetof(host::DVInfoRecord, reserved), 28u);
  EXPECT_EQ(sizeof(host::DVInfoRecord), 188u);
  EXPECT_EQ(alignof(host::DVInfoRecord), 1u);
}

}  // namespace
}  // namespace reelwick
