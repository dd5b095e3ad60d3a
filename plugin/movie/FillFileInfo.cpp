/*
 * Turns the state an object has gathered about its file into the record the host reads.
 * FillFileInfo sets both presence flags first and then runs the picture half and the sound half
 * only for what exists. Sound has to come second, because a split sound sequence may take the
 * picture flag back.
 */
#include "plugin/movie/FillFileInfo.h"

#include "plugin/audio/SampleTypeCode.h"
#include "plugin/entry/Reelwick.h"
#include "plugin/video/DVPulldown.h"

namespace reelwick {

namespace {

constexpr std::uint8_t kBottomFieldFirst = 2;

void FillPicture(const Reelwick& object, const DescribeCall& call, host::FileInfoRecord& info) {
  info.frameRateKnown = (object.videoTrackIndex != 0 && !object.noFrameRate) ? 1 : 0;
  info.width = object.width;
  info.height = object.height;
  info.depth = static_cast<std::int16_t>(object.depth);
  info.alpha = static_cast<std::uint8_t>(object.alphaKind);
  info.noFrameRate = object.noFrameRate ? 1 : 0;
  info.at54 = 1;
  info.posterFrame = call.posterTime;
  if (object.dvPulldownFound && !object.noFrameRate) {
    info.pulldownValid = 1;
    info.pulldown = PulldownCode(object.dvPulldownAdvanced, object.dvPulldownPhase);
  }
  // Without a frame rate, the scale, durations and field order stay as the host set them, and
  // noFrameRate = 1 is what tells it so.
  if (!object.noFrameRate) {
    info.rateScale = object.rateScale;
    info.frameDuration = object.frameDuration;
    info.duration = object.duration;
    if (call.bottomFieldFirst) info.fieldOrder = kBottomFieldFirst;
  }
  info.codec = static_cast<std::uint32_t>(object.depthKey.codec);
  if (object.hasPixelAspect) {
    info.pixelAspectNum = object.pixelAspectNum;
    info.pixelAspectDen = object.pixelAspectDen;
  }
}

void FillSound(const Reelwick& object, const DescribeCall& call, host::FileInfoRecord& info) {
  info.sampleRate = static_cast<float>(object.audioSampleRate);
  info.sampleType = SampleTypeCode(object.audioFormat);
  info.channels = static_cast<std::int32_t>(object.audioFormat.mChannelsPerFrame);
  info.audioFrames = static_cast<std::int64_t>(object.audioSampleCount);
  // Here one channel is described as a sound of its own: for a file of 6 channels, channel index 3
  // clears hasPicture and reports 1 channel in place of 6.
  if (call.splitSequence) {
    // Each sequence but the first is sound alone.
    if (object.audioSingleChannelIndex > 0) info.hasPicture = 0;
    info.channels = 1;
  }
}

}  // namespace

void FillFileInfo(const Reelwick& object, const DescribeCall& call, host::FileInfoRecord& info) {
  info.hasPicture = object.hasVideo ? 1 : 0;
  info.hasSound = object.hasAudio ? 1 : 0;
  if (object.hasVideo) FillPicture(object, call, info);
  if (object.hasAudio) FillSound(object, call, info);
  // Negative means the call has no table to report; 0 counts as a value and is written.
  if (call.frameTable >= 0) info.frameTable = call.frameTable;
}

}  // namespace reelwick
