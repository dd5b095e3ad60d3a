#pragma once
#include <cstdint>
#include <memory>

#include "plugin/dv/ScopedHandle.h"
#include "plugin/quicktime/Types.h"

namespace reelwick {

// Reads a DV media's samples for the votes over its first frames, each
// distinct sample once: a time inside the sample read last is answered from
// its bytes, as when a media's time unit is far shorter than a frame and ten
// consecutive units all fall in the first frame. Used as a DVSampleReader
// (through std::ref); the bytes stay valid until the next read of another
// sample or until the reader goes.
class DVMediaSampleReader {
 public:
  explicit DVMediaSampleReader(qt::Media media) : media_(media) {}
  bool operator()(std::int32_t time, const std::uint8_t** bytes, std::int32_t* size);
  // Samples fetched from the media so far.
  int SamplesRead() const { return samplesRead_; }

 private:
  qt::Media media_;
  std::unique_ptr<dv::ScopedHandle> sample_;
  // The media-time span of the sample held, when one is.
  qt::TimeValue start_ = 0;
  qt::TimeValue duration_ = 0;
  std::int32_t size_ = 0;
  bool held_ = false;
  int samplesRead_ = 0;
};

}  // namespace reelwick
