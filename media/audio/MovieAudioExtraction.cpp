#include "media/audio/MovieAudioExtraction.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "media/audio/TrackDecoder.h"
#include "media/movie/Movie.h"
#include "media/movie/MovieErrors.h"
#include "media/movie/WideInt.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

namespace media {
namespace {
std::atomic<bool> gStalledFills{false};
}  // namespace

namespace testing {
void SetStalledFills(bool stalled) { gStalledFills.store(stalled); }
}  // namespace testing

namespace {

constexpr std::int64_t kBlockFrames = 8192;    // frames produced per pass over the tracks
constexpr std::int64_t kResampleInput = 1024;  // track frames fed to a resampler at a time
constexpr std::uint32_t kMaxChannels = 1024;

std::int64_t Scale(std::int64_t value, double to, double from) {
  return static_cast<std::int64_t>(std::llround(static_cast<double>(value) * to / from));
}

struct SwrFree {
  void operator()(SwrContext* s) const { swr_free(&s); }
};

}  // namespace

struct MovieAudioExtraction::Source {
  Track* track = nullptr;
  std::unique_ptr<audio::TrackDecoder> decoder;
  std::uint32_t firstChannel = 0;
  std::uint32_t channels = 0;
  // A track at another rate than the extraction's goes through its own
  // resampler; nextOut is the extraction-rate frame (of the media, before
  // edits) it delivers next, nextIn the track frame it reads next.
  std::unique_ptr<SwrContext, SwrFree> resampler;
  double resamplerRate = 0;
  std::int64_t nextOut = -1;
  std::int64_t nextIn = 0;
  std::vector<std::vector<float>> input;
  std::vector<std::vector<float>> pending;  // resampled, not yet delivered
};

MovieAudioExtraction::~MovieAudioExtraction() = default;

Result MovieAudioExtraction::Begin(Movie* movie, std::uint32_t /*flags*/,
                                   std::unique_ptr<MovieAudioExtraction>& out) {
  out.reset();
  if (movie == nullptr) return err::kInvalidMovie;
  std::unique_ptr<MovieAudioExtraction> extraction(new MovieAudioExtraction());
  extraction->movie_ = movie;
  for (const auto& track : movie->tracks) {
    // Muted tracks play nothing, and the importer leaves them out of its
    // channel count as well.
    if (!track->enabled || track->volume == 0 || track->media.handlerType != FourCC("soun")) continue;
    auto source = std::make_unique<Source>();
    source->track = track.get();
    if (const Result r = audio::TrackDecoder::Open(track->media, source->decoder); r != err::kNone) return r;
    source->channels = source->decoder->Channels();
    source->firstChannel = extraction->sourceChannels_;
    extraction->sourceChannels_ += source->channels;
    extraction->sources_.push_back(std::move(source));
  }
  if (extraction->sources_.empty()) return err::kInvalidTrack;
  out = std::move(extraction);
  return err::kNone;
}

ExtractionFormat MovieAudioExtraction::Format() const {
  if (formatSet_) return format_;
  // Unless told otherwise: the first sound track's rate (the rate callers
  // count positions in when they describe a movie by its first sound
  // track; the other tracks are resampled to it), as many channels as the
  // widest track (all of them when they stay discrete), float, one buffer
  // per channel.
  ExtractionFormat format;
  std::uint32_t widest = 0;
  format.sampleRate = sources_.front()->decoder->SampleRate();
  for (const auto& source : sources_) widest = std::max(widest, source->channels);
  format.formatId = kExtractionFormatLinearPCM;
  format.formatFlags = kExtractionFlagIsFloat | kExtractionFlagIsPacked | kExtractionFlagIsNonInterleaved;
  format.bytesPerPacket = 4;
  format.framesPerPacket = 1;
  format.bytesPerFrame = 4;
  format.channelsPerFrame = discrete_ ? sourceChannels_ : widest;
  format.bitsPerChannel = 32;
  return format;
}

Result MovieAudioExtraction::SetFormat(const ExtractionFormat& format) {
  if (format.formatId != kExtractionFormatLinearPCM || (format.formatFlags & kExtractionFlagIsFloat) == 0 ||
      (format.formatFlags & kExtractionFlagIsBigEndian) != 0 || format.bitsPerChannel != 32 ||
      format.channelsPerFrame == 0 || format.channelsPerFrame > kMaxChannels || !(format.sampleRate >= 1.0) ||
      !std::isfinite(format.sampleRate) || format.sampleRate > 1e7) {
    return err::kParam;
  }
  const double oldRate = Format().sampleRate;
  format_ = format;
  formatSet_ = true;
  if (format.sampleRate != oldRate) current_ = Scale(current_, format.sampleRate, oldRate);
  return err::kNone;
}

Result MovieAudioExtraction::Layout(std::vector<std::uint8_t>& out) const {
  if (layout_.empty()) return err::kPropertyNotSupported;
  out = layout_;
  return err::kNone;
}

Result MovieAudioExtraction::SetLayout(std::span<const std::uint8_t> layout) {
  // Tag, bitmap, count, then 20 bytes per description.
  if (layout.size() < 12) return err::kParam;
  std::uint32_t count = 0;
  std::memcpy(&count, layout.data() + 8, sizeof count);
  if (count > kMaxChannels || layout.size() < 12 + static_cast<std::size_t>(count) * 20) return err::kParam;
  layout_.assign(layout.begin(), layout.end());
  return err::kNone;
}

std::int64_t MovieAudioExtraction::CurrentTime(std::int32_t scale) const {
  const double rate = Format().sampleRate;
  if (scale <= 0 || static_cast<double>(scale) == rate) return current_;
  return Scale(current_, scale, rate);
}

Result MovieAudioExtraction::SetCurrentTime(std::int64_t value, std::int32_t scale) {
  if (value < 0 || scale < 1) return err::kParam;
  const double rate = Format().sampleRate;
  current_ = static_cast<double>(scale) == rate ? value : Scale(value, rate, scale);
  return err::kNone;
}

std::int64_t MovieAudioExtraction::PlayedOutEnd(const Source& source, const Edit& edit, std::int64_t spanStart,
                                                std::int64_t spanEnd) const {
  // Empty edits, dwells and edits at other rates play no sound of their own.
  if (edit.mediaTime < 0 || edit.rate != 0x10000 || edit.trackDuration <= 0) return spanEnd;
  const Media& media = source.track->media;
  const std::int64_t movieScale = movie_->TimeScale();
  if (media.timeScale <= 0 || movieScale <= 0) return spanEnd;
  // The media time the edit ends at, as a whole part and a remainder over
  // the movie's scale: exactly, so that an edit ending on a sample's start
  // does not count as ending inside the sample before.
  const auto reach = static_cast<Wide>(edit.trackDuration) * media.timeScale;
  const std::int64_t whole = edit.mediaTime + static_cast<std::int64_t>(reach / movieScale);
  const bool exact = reach % movieScale == 0;
  SampleEntry sample;
  if (!media.samples.SampleAtTime(whole, sample)) return spanEnd;
  const std::int64_t sampleEnd = sample.decodeTime + sample.duration;
  if (exact && whole == sample.decodeTime) return spanEnd;  // it ends where this sample starts
  // In the media's last sample the edit says where the recording ends: what
  // follows is the encoder's padding, which writers cut with the edit.
  if (sample.number >= media.samples.SampleCount()) return spanEnd;
  audio::TrackDecoder& decoder = *source.decoder;
  const double trackRate = decoder.SampleRate();
  const std::int64_t played =
      Scale(decoder.MediaTimeToFrame(sampleEnd) - decoder.MediaTimeToFrame(edit.mediaTime), Format().sampleRate,
            trackRate);
  return std::max(spanEnd, spanStart + played);
}

std::int64_t MovieAudioExtraction::TrackEnd(const Source& source) const {
  const double rate = Format().sampleRate;
  const Track& track = *source.track;
  if (!track.hasEditList) {
    // From the media's own duration: exact in its scale, and no need to
    // count the frames of packets whose length varies.
    return Scale(track.media.Duration(), rate, static_cast<double>(track.media.timeScale));
  }
  const std::int64_t end = Scale(track.Duration(), rate, movie_->TimeScale());
  if (track.edits.empty()) return end;
  // A last edit that ends inside a sample the media goes on after (a trim
  // that kept the media) plays that sample out, as other readers (ffmpeg)
  // deliver it, rather than cutting it and leaving silence where a host
  // asks for sound up to its next video frame.
  const Edit& last = track.edits.back();
  const std::int64_t lastStart = Scale(track.Duration() - last.trackDuration, rate, movie_->TimeScale());
  return PlayedOutEnd(source, last, lastStart, end);
}

std::int64_t MovieAudioExtraction::EndFrame() const {
  std::int64_t end = 0;
  for (const auto& source : sources_) end = std::max(end, TrackEnd(*source));
  return end;
}

Result MovieAudioExtraction::ReadMedia(Source& source, std::int64_t mediaFrame, std::int64_t count,
                                       float* const* out) {
  const double rate = Format().sampleRate;
  const double trackRate = source.decoder->SampleRate();
  if (trackRate == rate) return source.decoder->Read(mediaFrame, count, out);

  const auto channels = static_cast<int>(source.channels);
  if (!source.resampler || source.resamplerRate != rate || source.nextOut != mediaFrame) {
    // A jump (or a new rate) starts the resampler afresh at the track frame
    // under the wanted one.
    AVChannelLayout layout;
    av_channel_layout_default(&layout, channels);
    SwrContext* context = nullptr;
    const int made = swr_alloc_set_opts2(&context, &layout, AV_SAMPLE_FMT_FLTP, static_cast<int>(std::lround(rate)),
                                         &layout, AV_SAMPLE_FMT_FLTP, static_cast<int>(std::lround(trackRate)), 0,
                                         nullptr);
    av_channel_layout_uninit(&layout);
    source.resampler.reset(context);
    if (made < 0 || context == nullptr || swr_init(context) < 0) {
      source.resampler.reset();
      return err::kMemFull;
    }
    source.resamplerRate = rate;
    source.nextOut = mediaFrame;
    source.nextIn = static_cast<std::int64_t>(std::floor(static_cast<double>(mediaFrame) * trackRate / rate));
    source.pending.assign(source.channels, {});
    source.input.assign(source.channels, std::vector<float>(kResampleInput));
  }
  while (static_cast<std::int64_t>(source.pending[0].size()) < count) {
    std::vector<float*> in(source.channels);
    for (std::uint32_t c = 0; c < source.channels; ++c) in[c] = source.input[c].data();
    if (const Result r = source.decoder->Read(source.nextIn, kResampleInput, in.data()); r != err::kNone) return r;
    source.nextIn += kResampleInput;
    const int room = swr_get_out_samples(source.resampler.get(), static_cast<int>(kResampleInput));
    if (room < 0) return err::kParam;
    std::vector<std::vector<float>> converted(source.channels, std::vector<float>(static_cast<std::size_t>(room)));
    std::vector<std::uint8_t*> outPointers(source.channels);
    std::vector<const std::uint8_t*> inPointers(source.channels);
    for (std::uint32_t c = 0; c < source.channels; ++c) {
      outPointers[c] = reinterpret_cast<std::uint8_t*>(converted[c].data());
      inPointers[c] = reinterpret_cast<const std::uint8_t*>(in[c]);
    }
    const int got = swr_convert(source.resampler.get(), outPointers.data(), room, inPointers.data(),
                                static_cast<int>(kResampleInput));
    if (got < 0) return err::kParam;
    for (std::uint32_t c = 0; c < source.channels; ++c)
      source.pending[c].insert(source.pending[c].end(), converted[c].begin(), converted[c].begin() + got);
  }
  for (std::uint32_t c = 0; c < source.channels; ++c) {
    std::memcpy(out[c], source.pending[c].data(), static_cast<std::size_t>(count) * sizeof(float));
    source.pending[c].erase(source.pending[c].begin(), source.pending[c].begin() + count);
  }
  source.nextOut = mediaFrame + count;
  return err::kNone;
}

Result MovieAudioExtraction::Produce(Source& source, std::int64_t start, std::int64_t count, float* const* out) {
  for (std::uint32_t c = 0; c < source.channels; ++c) std::fill(out[c], out[c] + count, 0.0f);
  const double rate = Format().sampleRate;
  const double trackRate = source.decoder->SampleRate();
  std::vector<float*> shifted(source.channels);
  auto readSpan = [&](std::int64_t spanStart, std::int64_t spanEnd, std::int64_t mediaFrame) -> Result {
    const std::int64_t a = std::max(spanStart, start);
    const std::int64_t b = std::min(spanEnd, start + count);
    if (a >= b) return err::kNone;
    for (std::uint32_t c = 0; c < source.channels; ++c) shifted[c] = out[c] + (a - start);
    return ReadMedia(source, mediaFrame + (a - spanStart), b - a, shifted.data());
  };

  const Track& track = *source.track;
  if (!track.hasEditList) return readSpan(0, TrackEnd(source), 0);

  const std::int64_t movieScale = movie_->TimeScale();
  std::int64_t editStart = 0;
  for (std::size_t k = 0; k < track.edits.size(); ++k) {
    const Edit& edit = track.edits[k];
    const std::int64_t editEnd = editStart + edit.trackDuration;
    const std::int64_t spanStart = Scale(editStart, rate, static_cast<double>(movieScale));
    std::int64_t spanEnd = Scale(editEnd, rate, static_cast<double>(movieScale));
    if (k + 1 == track.edits.size()) spanEnd = PlayedOutEnd(source, edit, spanStart, spanEnd);
    editStart = editEnd;
    if (spanEnd <= start) continue;
    if (spanStart >= start + count) break;
    // Empty edits are silence; so are dwell edits and edits at other rates,
    // which hold or stretch pictures but have no meaning for sound here.
    if (edit.mediaTime < 0 || edit.rate != 0x10000) continue;
    const std::int64_t mediaFrame =
        Scale(source.decoder->MediaTimeToFrame(edit.mediaTime), rate, trackRate);
    if (const Result r = readSpan(spanStart, spanEnd, mediaFrame); r != err::kNone) return r;
  }
  return err::kNone;
}

Result MovieAudioExtraction::Fill(std::uint32_t& frames, std::span<ExtractionBuffer> buffers, std::uint32_t& flags) {
  const std::uint32_t wanted = frames;
  frames = 0;
  flags = 0;
  if (buffers.empty()) return err::kParam;
  std::int64_t capacity = wanted;
  for (const ExtractionBuffer& buffer : buffers) {
    if (buffer.channels == 0 || buffer.data == nullptr) return err::kParam;
    capacity = std::min<std::int64_t>(capacity, buffer.byteSize / (4ull * buffer.channels));
  }
  if (gStalledFills.load()) return err::kNone;
  const ExtractionFormat format = Format();
  const std::int64_t end = EndFrame();
  const std::int64_t total = std::clamp<std::int64_t>(end - current_, 0, capacity);

  scratch_.resize(sourceChannels_);
  std::vector<float*> pointers(sourceChannels_);
  Result result = err::kNone;
  std::int64_t done = 0;
  while (done < total) {
    const std::int64_t block = std::min(kBlockFrames, total - done);
    for (std::uint32_t c = 0; c < sourceChannels_; ++c) {
      scratch_[c].resize(static_cast<std::size_t>(block));
      pointers[c] = scratch_[c].data();
    }
    for (const auto& source : sources_) {
      result = Produce(*source, current_ + done, block, pointers.data() + source->firstChannel);
      if (result != err::kNone) break;
    }
    if (result != err::kNone) break;

    std::uint32_t outChannel = 0;
    for (ExtractionBuffer& buffer : buffers) {
      auto* data = static_cast<float*>(buffer.data);
      for (std::uint32_t k = 0; k < buffer.channels; ++k, ++outChannel) {
        float* dst = data + static_cast<std::size_t>(done) * buffer.channels + k;
        const std::size_t stride = buffer.channels;
        if (outChannel >= format.channelsPerFrame) {
          for (std::int64_t i = 0; i < block; ++i) dst[i * stride] = 0.0f;
        } else if (discrete_) {
          const float* src = outChannel < sourceChannels_ ? scratch_[outChannel].data() : nullptr;
          for (std::int64_t i = 0; i < block; ++i) dst[i * stride] = src ? src[i] : 0.0f;
        } else {
          for (std::int64_t i = 0; i < block; ++i) dst[i * stride] = 0.0f;
          for (const auto& source : sources_) {
            std::uint32_t from = 0;
            if (source->channels == 1) from = source->firstChannel;
            else if (outChannel < source->channels) from = source->firstChannel + outChannel;
            else continue;
            const float* src = scratch_[from].data();
            for (std::int64_t i = 0; i < block; ++i) dst[i * stride] += src[i];
          }
        }
      }
    }
    done += block;
  }
  for (ExtractionBuffer& buffer : buffers)
    buffer.byteSize = static_cast<std::uint32_t>(done * 4 * buffer.channels);
  current_ += done;
  frames = static_cast<std::uint32_t>(done);
  if (current_ >= end) flags |= kExtractionComplete;
  return result;
}

std::uint64_t MovieAudioExtraction::PacketsDecoded() const {
  std::uint64_t n = 0;
  for (const auto& source : sources_) n += source->decoder->PacketsDecoded();
  return n;
}

std::uint64_t MovieAudioExtraction::Seeks() const {
  std::uint64_t n = 0;
  for (const auto& source : sources_) n += source->decoder->Seeks();
  return n;
}

}  // namespace media
