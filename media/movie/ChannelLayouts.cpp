/*
 * Each codec function turns a configuration number into an ordered list of channel labels, taken
 * from a switch or a fixed table. Stated then looks that order up among the named layouts and
 * returns the tag together with the labels. An order without a name keeps its labels under
 * kLayoutTagUseChannelDescriptions, while a configuration outside the tables gives a default
 * statement with no labels.
 */
#include "media/movie/ChannelLayouts.h"

#include <algorithm>
#include <iterator>

namespace media {
namespace {

constexpr std::uint32_t L = kChannelLabelLeft;
constexpr std::uint32_t R = kChannelLabelRight;
constexpr std::uint32_t C = kChannelLabelCenter;
constexpr std::uint32_t LFE = kChannelLabelLFEScreen;
constexpr std::uint32_t Ls = kChannelLabelLeftSurround;
constexpr std::uint32_t Rs = kChannelLabelRightSurround;
constexpr std::uint32_t Lc = kChannelLabelLeftCenter;
constexpr std::uint32_t Rc = kChannelLabelRightCenter;
constexpr std::uint32_t Cs = kChannelLabelCenterSurround;
constexpr std::uint32_t Rls = kChannelLabelRearSurroundLeft;
constexpr std::uint32_t Rrs = kChannelLabelRearSurroundRight;

// The low 16 bits of the tag equal the number of labels in each row below: LayoutTag(121, 6) is
// 0x790006 and lists six.
struct NamedLayout {
  std::uint32_t tag;
  std::vector<std::uint32_t> labels;
};

// Built on the first call and kept for the life of the program, so the returned reference stays
// valid. No two rows list the same order, which is why LayoutTagForLabels can stop at its first
// match.
const std::vector<NamedLayout>& NamedLayouts() {
  static const std::vector<NamedLayout> layouts = {
      {kLayoutTagMono, {C}},
      {kLayoutTagStereo, {L, R}},
      {LayoutTag(113, 3), {L, R, C}},               // MPEG 3.0 A
      {LayoutTag(114, 3), {C, L, R}},               // MPEG 3.0 B
      {LayoutTag(115, 4), {L, R, C, Cs}},           // MPEG 4.0 A
      {LayoutTag(116, 4), {C, L, R, Cs}},           // MPEG 4.0 B
      {LayoutTag(117, 5), {L, R, C, Ls, Rs}},       // MPEG 5.0 A
      {LayoutTag(118, 5), {L, R, Ls, Rs, C}},       // MPEG 5.0 B
      {LayoutTag(119, 5), {L, C, R, Ls, Rs}},       // MPEG 5.0 C
      {LayoutTag(120, 5), {C, L, R, Ls, Rs}},       // MPEG 5.0 D
      {LayoutTag(121, 6), {L, R, C, LFE, Ls, Rs}},  // MPEG 5.1 A
      {LayoutTag(122, 6), {L, R, Ls, Rs, C, LFE}},  // MPEG 5.1 B
      {LayoutTag(123, 6), {L, C, R, Ls, Rs, LFE}},  // MPEG 5.1 C
      {LayoutTag(124, 6), {C, L, R, Ls, Rs, LFE}},  // MPEG 5.1 D
      {LayoutTag(125, 7), {L, R, C, LFE, Ls, Rs, Cs}},           // MPEG 6.1 A
      {LayoutTag(126, 8), {L, R, C, LFE, Ls, Rs, Lc, Rc}},       // MPEG 7.1 A
      {LayoutTag(127, 8), {C, Lc, Rc, L, R, Ls, Rs, LFE}},       // MPEG 7.1 B
  };
  return layouts;
}

ChannelLayoutStatement Stated(std::vector<std::uint32_t> labels) {
  ChannelLayoutStatement out;
  // The tag is looked up before the labels are moved out; the other way round the search would see
  // a moved-from vector.
  out.tag = LayoutTagForLabels(labels);
  out.labels = std::move(labels);
  return out;
}

}  // namespace

std::uint32_t LayoutTagForLabels(std::span<const std::uint32_t> labels) {
  for (const NamedLayout& layout : NamedLayouts()) {
    // Giving both ends compares lengths as well as labels, so {L, R} does not match the row {L, R,
    // C}, and an empty list matches no row.
    if (std::equal(labels.begin(), labels.end(), layout.labels.begin(), layout.labels.end())) return layout.tag;
  }
  return kLayoutTagUseChannelDescriptions;
}

// The number is not always the channel count: configuration 7 lists eight channels and gets
// LayoutTag(127, 8), while 6 lists six and gets LayoutTag(124, 6).
ChannelLayoutStatement AacChannelLayout(std::uint32_t channelConfiguration) {
  switch (channelConfiguration) {
    case 1: return Stated({C});
    case 2: return Stated({L, R});
    case 3: return Stated({C, L, R});
    case 4: return Stated({C, L, R, Cs});
    case 5: return Stated({C, L, R, Ls, Rs});
    case 6: return Stated({C, L, R, Ls, Rs, LFE});
    case 7: return Stated({C, Lc, Rc, L, R, Ls, Rs, LFE});
    default: return {};  // a program config element, which the engine does not read
  }
}

ChannelLayoutStatement Ac3ChannelLayout(std::uint32_t acmod, bool lfe) {
  // The bit stream's own order, the low-frequency channel last. Dual mono
  // is two programmes, heard as left and right.
  static const std::vector<std::uint32_t> kModes[8] = {
      {L, R}, {C}, {L, R}, {L, C, R}, {L, R, Cs}, {L, C, R, Cs}, {L, R, Ls, Rs}, {L, C, R, Ls, Rs},
  };
  if (acmod >= std::size(kModes)) return {};
  // A copy, because the table is shared by every call and the low-frequency label is appended.
  // Mode 7 with it becomes {L, C, R, Ls, Rs, LFE}, LayoutTag(123, 6); mode 2 with it becomes {L,
  // R, LFE}, which has no named tag.
  std::vector<std::uint32_t> labels = kModes[acmod];
  if (lfe) labels.push_back(LFE);
  return Stated(std::move(labels));
}

ChannelLayoutStatement AlacChannelLayout(std::uint32_t channels) {
  static const std::vector<std::uint32_t> kLayouts[8] = {
      {C}, {L, R}, {C, L, R}, {C, L, R, Cs}, {C, L, R, Ls, Rs}, {C, L, R, Ls, Rs, LFE},
      {C, L, R, Ls, Rs, Cs, LFE}, {C, Lc, Rc, L, R, Ls, Rs, LFE},
  };
  // Zero must be refused here, since channels - 1 would wrap to a huge index. Seven channels pass
  // but match no named row, so they keep their labels with the descriptions tag.
  if (channels == 0 || channels > std::size(kLayouts)) return {};
  return Stated(kLayouts[channels - 1]);
}

ChannelLayoutStatement OpusChannelLayout(std::uint8_t mappingFamily, std::uint32_t channels) {
  // Family 0 is mono or stereo; family 1 orders channels as Vorbis does.
  static const std::vector<std::uint32_t> kVorbisOrder[8] = {
      {C}, {L, R}, {L, C, R}, {L, R, Ls, Rs}, {L, C, R, Ls, Rs}, {L, C, R, Ls, Rs, LFE},
      {L, C, R, Ls, Rs, Cs, LFE}, {L, C, R, Ls, Rs, Rls, Rrs, LFE},
  };
  // Family 0 shares the first two rows of the table, so it needs only the tighter limit of two
  // channels. In family 1, six channels give LayoutTag(123, 6), while four have no named tag.
  if (channels == 0 || (mappingFamily == 0 && channels > 2) || mappingFamily > 1 ||
      channels > std::size(kVorbisOrder)) {
    return {};
  }
  return Stated(kVorbisOrder[channels - 1]);
}

}  // namespace media
