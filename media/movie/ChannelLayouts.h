#pragma once
#include <cstdint>
#include <span>
#include <vector>

namespace media {

// Channel labels of a layout's descriptions (Core Audio's numbering).
constexpr std::uint32_t kChannelLabelLeft = 1;
constexpr std::uint32_t kChannelLabelRight = 2;
constexpr std::uint32_t kChannelLabelCenter = 3;
constexpr std::uint32_t kChannelLabelLFEScreen = 4;
constexpr std::uint32_t kChannelLabelLeftSurround = 5;
constexpr std::uint32_t kChannelLabelRightSurround = 6;
constexpr std::uint32_t kChannelLabelLeftCenter = 7;
constexpr std::uint32_t kChannelLabelRightCenter = 8;
constexpr std::uint32_t kChannelLabelCenterSurround = 9;
constexpr std::uint32_t kChannelLabelRearSurroundLeft = 33;
constexpr std::uint32_t kChannelLabelRearSurroundRight = 34;

// Layout tags are (number << 16) | channel count.
constexpr std::uint32_t LayoutTag(std::uint32_t number, std::uint32_t channels) { return (number << 16) | channels; }
constexpr std::uint32_t kLayoutTagUseChannelDescriptions = 0;
constexpr std::uint32_t kLayoutTagUseChannelBitmap = 0x10000;
constexpr std::uint32_t kLayoutTagMono = LayoutTag(100, 1);
constexpr std::uint32_t kLayoutTagStereo = LayoutTag(101, 2);
// Channels in stored order with no meaning given.
constexpr std::uint32_t kLayoutTagDiscreteInOrder = LayoutTag(147, 0);

// A layout a codec configuration states: its channels' labels in the order
// the engine delivers them, and the named tag of that order where one
// exists (otherwise kLayoutTagUseChannelDescriptions, and the labels are
// the descriptions).
struct ChannelLayoutStatement {
  std::uint32_t tag = kLayoutTagUseChannelDescriptions;
  std::vector<std::uint32_t> labels;
};

// The named tag whose channels are `labels` in that order, or
// kLayoutTagUseChannelDescriptions.
std::uint32_t LayoutTagForLabels(std::span<const std::uint32_t> labels);

// The layouts the configurations of these codecs state, in each codec's own
// channel order. Empty labels where the configuration names none.
ChannelLayoutStatement AacChannelLayout(std::uint32_t channelConfiguration);
ChannelLayoutStatement Ac3ChannelLayout(std::uint32_t acmod, bool lfe);
ChannelLayoutStatement AlacChannelLayout(std::uint32_t channels);
ChannelLayoutStatement OpusChannelLayout(std::uint8_t mappingFamily, std::uint32_t channels);

}  // namespace media
