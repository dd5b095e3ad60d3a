#include "plugin/dv/DVMediaSampleReader.h"

#include "plugin/quicktime/Handles.h"
#include "plugin/quicktime/Media.h"

namespace reelwick {

bool DVMediaSampleReader::operator()(std::int32_t time, const std::uint8_t** bytes, std::int32_t* size) {
  if (held_ && time >= start_ && time - start_ < duration_) {
    *bytes = sample_->bytes();
    *size = size_;
    return true;
  }
  // A fresh block for every sample; the previous one is disposed of when
  // the next read starts, the last one with the reader.
  held_ = false;
  sample_.reset();
  sample_ = std::make_unique<dv::ScopedHandle>(qt::NewHandle(0));
  if (!*sample_) return false;
  ++samplesRead_;
  std::int32_t sampleSize = 0;
  qt::TimeValue sampleTime = 0, duration = 0;
  if (qt::GetMediaSample(media_, sample_->get(), 0, &sampleSize, time, &sampleTime, &duration, nullptr, nullptr, 0,
                         nullptr, nullptr) != qt::noErr) {
    return false;
  }
  if (sampleSize < 0 || sampleSize > qt::GetHandleSize(sample_->get())) return false;
  held_ = duration > 0 && sampleTime <= time;
  start_ = sampleTime;
  duration_ = duration;
  size_ = sampleSize;
  *bytes = sample_->bytes();
  *size = sampleSize;
  return true;
}

}  // namespace reelwick
