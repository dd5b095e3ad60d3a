#include "media/video/TrackPictures.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "media/movie/MovieErrors.h"
#include "media/movie/Track.h"

extern "C" {
#include <libavcodec/codec_id.h>
}
#include "media/video/DecodeAhead.h"
#include "media/video/JpegFields.h"
#include "media/video/StoredSamples.h"
#include "media/video/VideoCodecSetup.h"
#include "media/video/VideoDecoder.h"

namespace media::video {
namespace {

constexpr int kMaxCodecThreads = 8;

int CodecThreads(int asked) {
  if (asked > 0) return std::min(asked, kMaxCodecThreads);
  const unsigned machine = std::thread::hardware_concurrency();
  return static_cast<int>(std::clamp<unsigned>(machine, 1, kMaxCodecThreads));
}

// Where decoding must start for sample `wanted` to come out as it does in
// a decode from the first sample: the sync sample before it, or the one
// before that when the picture is shown before its sync sample (a leading
// picture of an open GOP, or a RASL picture after a CRA, which refers to
// pictures of the previous GOP). Never before the first sample of the run
// that shares the description: another decoder made the samples before it.
std::uint32_t RestartPoint(const SampleTable& table, std::uint32_t wanted, std::uint32_t runFirst) {
  std::uint32_t start = table.PreviousSync(wanted);
  if (start < runFirst) return runFirst;
  if (start > runFirst && table.DisplayTimeOf(wanted) < table.DisplayTimeOf(start)) {
    const std::uint32_t earlier = table.PreviousSync(start - 1);
    start = std::max(earlier, runFirst);
  }
  return start;
}

// One description's decoder, opened on first use; a description that cannot
// be set up keeps its error so every request answers it without retrying.
struct DescriptionDecoder {
  DescriptionDecoder() = default;
  bool tried = false;
  Result openResult = media::err::kNone;
  VideoCodecSetup setup;
  std::unique_ptr<VideoDecoder> decoder;
  bool used = false;  // has been fed since it was opened or flushed
};

// The decoder being fed and how far: samples [start, nextFeed) of the run
// [runFirst, runLast] have gone in.
struct Session {
  bool active = false;
  std::uint32_t description = 0;
  std::uint32_t runFirst = 0;
  std::uint32_t runLast = 0;
  std::uint32_t start = 0;
  std::uint32_t nextFeed = 0;
  bool endSent = false;
  // The sample last handed to the decoder, and the decoder's count of
  // concealed damage when it was last looked at.
  std::uint32_t lastSent = 0;
  std::uint64_t damageSeen = 0;
  // Display time of the latest request it answered: every picture before
  // it has been dropped.
  std::int64_t lastPts = std::numeric_limits<std::int64_t>::min();
  VideoDecoder* decoder = nullptr;
};

}  // namespace

struct TrackPictures::State {
  State(const Track& t, const PictureOptions& o)
      : track(t),
        media(t.media),
        options(o),
        threads(CodecThreads(o.codecThreads)),
        decoders(t.media.descriptions.size()),
        ahead([this](DecodeStep& step) { Step(step); },
              AheadLimits{std::max<std::size_t>(1, o.aheadPictures), static_cast<std::size_t>(o.aheadBytes)}) {}

  Result Decoder(std::uint32_t description, VideoDecoder*& out);
  Result Picture(std::uint32_t wanted, video::Picture& out);
  bool Continues(std::uint32_t wanted, std::uint32_t description, std::int64_t pts) const;
  // Starts the description's decoder again at `start` (0: where `wanted`
  // needs it to start).
  Result Restart(std::uint32_t wanted, std::uint32_t description, VideoDecoder* decoder, std::uint32_t start = 0);
  // One step of the session's decoder; on the worker or the caller, never
  // both (see DecodeAhead).
  void Step(DecodeStep& step);
  Result ReadInto(const SampleEntry& entry, VideoDecoder& decoder);
  // Adjusts a description's decoder set-up to how its samples are stored.
  void FitSetupToSamples(std::uint32_t description, VideoCodecSetup& setup);
  // Replaces the description's decoder with one that decodes on one
  // thread; the session must be started again.
  Result DecodeOnOneThread(std::uint32_t description, VideoDecoder*& out);

  const Track& track;
  const Media& media;
  const PictureOptions options;
  const int threads;
  std::vector<DescriptionDecoder> decoders;
  Session session;
  // The walk: the sample last answered and how many answers in a row were
  // each the next picture shown.
  std::uint32_t lastAnswered = 0;
  std::uint32_t forwardSteps = 0;

  // Samples whose decode concealed damage, as a decoder on one thread
  // tells it packet by packet; the pictures decoded from them are not
  // given either. One entry a sample at most. Written by whichever thread
  // decodes, read by the caller.
  std::mutex damagedLock;
  std::set<std::uint32_t> damagedSamples;
  void NoteDamage();
  bool DamagedBetween(std::uint32_t first, std::uint32_t last);

  std::atomic<std::uint64_t> packetsFed{0};
  // Only the one decoding (caller or worker, never both) reads samples.
  media::ReadAhead readAhead;
  std::atomic<std::uint64_t> fileReads{0};
  std::uint64_t seeks = 0;
  std::uint64_t decodersOpened = 0;
  std::uint64_t decoderSwitches = 0;
  // Last, so it stops its worker before anything the worker uses goes.
  DecodeAhead ahead;
};

Result TrackPictures::State::Decoder(std::uint32_t description, VideoDecoder*& out) {
  out = nullptr;
  if (description == 0 || description > decoders.size()) return media::err::kInvalidSampleDescIndex;
  DescriptionDecoder& slot = decoders[description - 1];
  if (!slot.tried) {
    slot.tried = true;
    slot.openResult = ReadVideoCodecSetup(media.descriptions[description - 1], slot.setup);
    if (slot.openResult == media::err::kNone) FitSetupToSamples(description, slot.setup);
    if (slot.openResult == media::err::kNone) slot.openResult = VideoDecoder::Open(slot.setup, threads, slot.decoder);
    if (slot.openResult == media::err::kNone) ++decodersOpened;
  }
  if (slot.openResult != media::err::kNone) return slot.openResult;
  out = slot.decoder.get();
  return media::err::kNone;
}

void TrackPictures::State::FitSetupToSamples(std::uint32_t description, VideoCodecSetup& setup) {
  if (setup.codecId != AV_CODEC_ID_MJPEG) return;
  // The first sample of the description tells how its images are stored.
  for (std::uint32_t number = 1; number <= media.samples.SampleCount(); ++number) {
    SampleEntry entry;
    if (!media.samples.SampleAt(number, entry)) return;
    if (entry.descriptionIndex != description) {
      std::uint32_t first = 0;
      std::uint32_t last = 0;
      if (!media.samples.DescriptionRunOf(number, first, last)) return;
      number = last;
      continue;
    }
    std::vector<std::uint8_t> bytes;
    if (media.ReadSample(entry, bytes) == media::err::kNone) FitJpegSetup(bytes, setup);
    return;
  }
}

Result TrackPictures::State::DecodeOnOneThread(std::uint32_t description, VideoDecoder*& out) {
  ahead.Stop();
  ahead.Reset();
  session.active = false;
  forwardSteps = 0;
  DescriptionDecoder& slot = decoders[description - 1];
  slot.decoder.reset();
  slot.used = false;
  out = nullptr;
  slot.openResult = VideoDecoder::Open(slot.setup, 1, slot.decoder);
  if (slot.openResult != media::err::kNone) return slot.openResult;
  ++decodersOpened;
  out = slot.decoder.get();
  return media::err::kNone;
}

Result TrackPictures::State::ReadInto(const SampleEntry& entry, VideoDecoder& decoder) {
  // The size comes from the table: check it against the data before
  // allocating anything for it.
  if (const Result readable = media.SampleReadable(entry); readable != media::err::kNone) return readable;
  std::uint8_t* buffer = decoder.NewPacket(entry.size);
  if (buffer == nullptr) return media::err::kMemFull;
  // Through the window: the frames between sync samples are often a few
  // kilobytes each and stored back to back, so a walk makes one read a
  // window rather than one a frame. Larger frames go straight to the file.
  const std::uint64_t before = readAhead.FileReads();
  const Result read = media.ReadSample(entry, std::span<std::uint8_t>(buffer, entry.size), &readAhead);
  fileReads.fetch_add(readAhead.FileReads() - before, std::memory_order_relaxed);
  if (read != media::err::kNone) return read;
  // A stored picture of the wrong size is not decoded into one.
  return CheckStoredSample(decoders[entry.descriptionIndex - 1].setup,
                           std::span<const std::uint8_t>(buffer, entry.size));
}

void TrackPictures::State::NoteDamage() {
  VideoDecoder& decoder = *session.decoder;
  const std::uint64_t reports = decoder.DamageReports();
  if (reports == session.damageSeen) return;
  session.damageSeen = reports;
  // On one thread the decoder decodes each packet as it takes it, so what
  // it concealed belongs to the packet sent last.
  if (decoder.Threads() != 1 || session.lastSent == 0) return;
  std::lock_guard<std::mutex> hold(damagedLock);
  damagedSamples.insert(session.lastSent);
}

bool TrackPictures::State::DamagedBetween(std::uint32_t first, std::uint32_t last) {
  std::lock_guard<std::mutex> hold(damagedLock);
  const auto found = damagedSamples.lower_bound(first);
  return found != damagedSamples.end() && *found <= last;
}

void TrackPictures::State::Step(DecodeStep& step) {
  VideoDecoder& decoder = *session.decoder;
  for (;;) {
    step.fedThrough = session.nextFeed - 1;
    const VideoDecoder::Output output = decoder.Receive(step.picture);
    NoteDamage();
    switch (output) {
      case VideoDecoder::Output::kPicture:
        step.kind = DecodeStep::Kind::kPicture;
        return;
      case VideoDecoder::Output::kEnded:
        step.kind = DecodeStep::Kind::kEnded;
        return;
      case VideoDecoder::Output::kNeedInput:
        break;
    }
    if (session.nextFeed > session.runLast) {
      if (session.endSent) {
        step.kind = DecodeStep::Kind::kEnded;
        return;
      }
      // The run is all in: the pictures the decoder still holds come out.
      decoder.SendEnd();
      session.endSent = true;
      continue;
    }
    const std::uint32_t number = session.nextFeed++;
    SampleEntry entry;
    if (!media.samples.SampleAt(number, entry)) {
      session.nextFeed = session.runLast + 1;
      continue;
    }
    const std::int64_t pts = entry.decodeTime + entry.displayOffset;
    if (const Result r = ReadInto(entry, decoder); r != media::err::kNone) {
      // Its picture is missing; the ones after it may still decode.
      step.kind = DecodeStep::Kind::kReadFailure;
      step.failedPts = pts;
      step.failure = r;
      step.fedThrough = number;
      return;
    }
    NoteDamage();
    session.lastSent = number;
    decoder.SendPacket(pts, entry.decodeTime, entry.sync);
    NoteDamage();
    packetsFed.fetch_add(1, std::memory_order_relaxed);
  }
}

bool TrackPictures::State::Continues(std::uint32_t wanted, std::uint32_t description, std::int64_t pts) const {
  if (!session.active || session.description != description) return false;
  if (wanted < session.runFirst || wanted > session.runLast) return false;
  if (pts <= session.lastPts) return false;  // already passed
  // Ahead of the decoder and reachable from where it started without an
  // earlier sync sample; when its own sync sample lies beyond what was fed,
  // starting there decodes less.
  const std::uint32_t start = RestartPoint(media.samples, wanted, session.runFirst);
  return start >= session.start && start <= ahead.FedThrough() + 1;
}

Result TrackPictures::State::Restart(std::uint32_t wanted, std::uint32_t description, VideoDecoder* decoder,
                                     std::uint32_t start) {
  ahead.Stop();
  ahead.Reset();
  std::uint32_t runFirst = 0;
  std::uint32_t runLast = 0;
  if (!media.samples.DescriptionRunOf(wanted, runFirst, runLast)) return media::err::kInvalidSampleNum;
  if (start == 0) start = RestartPoint(media.samples, wanted, runFirst);
  // Going on into the next description's run from its first sample is the
  // walk continuing, not a jump.
  const bool nextRun = session.active && session.description != description &&
                       session.nextFeed == session.runLast + 1 && start == runFirst && runFirst == session.runLast + 1;
  if (session.active && session.description != description) ++decoderSwitches;
  if (!nextRun) ++seeks;
  DescriptionDecoder& slot = decoders[description - 1];
  if (slot.used) decoder->Flush();
  slot.used = true;
  session = Session{};
  session.active = true;
  session.description = description;
  session.runFirst = runFirst;
  session.runLast = runLast;
  session.start = start;
  session.nextFeed = start;
  session.decoder = decoder;
  session.damageSeen = decoder->DamageReports();
  return media::err::kNone;
}

Result TrackPictures::State::Picture(std::uint32_t wanted, video::Picture& out) {
  out.reset();
  SampleEntry entry;
  if (!media.samples.SampleAt(wanted, entry)) return media::err::kInvalidSampleNum;
  const std::int64_t pts = entry.decodeTime + entry.displayOffset;
  VideoDecoder* decoder = nullptr;
  if (const Result r = Decoder(entry.descriptionIndex, decoder); r != media::err::kNone) {
    forwardSteps = 0;
    return r;
  }
  if (!Continues(wanted, entry.descriptionIndex, pts)) {
    if (const Result r = Restart(wanted, entry.descriptionIndex, decoder); r != media::err::kNone) return r;
  }
  session.lastPts = pts;

  Result result = media::err::kNone;
  for (;;) {
    DecodedPicture found;
    Result failure = media::err::kNone;
    const DecodeAhead::Found how = ahead.Take(pts, wanted, found, failure);
    if (how == DecodeAhead::Found::kNeedDecode) {
      DecodeStep step;
      Step(step);
      ahead.Publish(step);
      continue;
    }
    if (how != DecodeAhead::Found::kReadFailure && session.decoder->Threads() > 1 &&
        session.decoder->DamageReports() > 0) {
      // Frame threads hand out a picture before the thread that decoded it
      // has finished concealing it, so whether it comes out flagged as
      // damaged (or at all, when a thread's error drops the picture its
      // call returns) depends on timing. Once the stream has shown damage,
      // this description decodes on one thread, where the answer is the
      // same on every run; the pictures already given had none.
      if (const Result r = DecodeOnOneThread(entry.descriptionIndex, decoder); r != media::err::kNone) return r;
      if (const Result r = Restart(wanted, entry.descriptionIndex, decoder); r != media::err::kNone) return r;
      session.lastPts = pts;
      continue;
    }
    // A picture predicted from one whose damage was concealed carries that
    // damage on, unflagged: a picture is given only when every sample its
    // decode needed, from its restart point on, decoded whole.
    if (how == DecodeAhead::Found::kPicture && !found.damaged &&
        !DamagedBetween(RestartPoint(media.samples, wanted, session.runFirst), wanted)) {
      out = std::move(found.picture);
      result = media::err::kNone;
      break;
    }
    if (how == DecodeAhead::Found::kReadFailure) {
      result = failure;
      break;
    }
    // A concealed or corrupt picture is not the stored picture: the caller
    // gets the codec's error rather than a picture that is wrong.
    result = err::kCodec;
    // Started at a sync sample that is not a full refresh (an open GOP's
    // I-picture), a decoder may still hold a picture back or conceal it:
    // H.264 drops a picture it decoded before the recovery point was shown
    // when the stream ends there. Once, from the sync sample before, the
    // picture comes out as a decode from the start gives it.
    const std::uint32_t needed = RestartPoint(media.samples, wanted, session.runFirst);
    if (session.start != needed || needed <= session.runFirst) break;
    const std::uint32_t earlier = std::max(media.samples.PreviousSync(needed - 1), session.runFirst);
    if (const Result r = Restart(wanted, entry.descriptionIndex, decoder, earlier); r != media::err::kNone) return r;
    session.lastPts = pts;
  }

  // Decode ahead once the requests walk forward picture by picture.
  const bool next = lastAnswered != 0 &&
                    media.samples.NextDisplayedSample(media.samples.DisplayTimeOf(lastAnswered), false) == wanted;
  forwardSteps = result == media::err::kNone && next ? forwardSteps + 1 : 0;
  lastAnswered = result == media::err::kNone ? wanted : 0;
  if (options.decodeAhead && forwardSteps >= 2) ahead.Start();
  return result;
}

TrackPictures::TrackPictures(std::unique_ptr<State> state) : state_(std::move(state)) {}
TrackPictures::~TrackPictures() = default;

Result TrackPictures::Open(const Track& track, std::unique_ptr<TrackPictures>& out) {
  return Open(track, PictureOptions{}, out);
}

Result TrackPictures::Open(const Track& track, const PictureOptions& options, std::unique_ptr<TrackPictures>& out) {
  out.reset();
  const Media& media = track.media;
  if (media.descriptions.empty()) return media::err::kNoCodec;
  VideoCodecSetup setup;
  if (ReadVideoCodecSetup(media.descriptions.front(), setup) == media::err::kNoCodec) return media::err::kNoCodec;
  out.reset(new TrackPictures(std::make_unique<State>(track, options)));
  return media::err::kNone;
}

Result TrackPictures::PictureAt(std::int64_t mediaTime, Picture& out, std::uint32_t* sampleNumber,
                                std::uint32_t* descriptionIndex) {
  out.reset();
  const SampleTable& table = state_->media.samples;
  std::uint32_t wanted = table.PreviousDisplayedSample(mediaTime, true);
  if (wanted == 0) wanted = table.NextDisplayedSample(mediaTime, true);  // before the first: the first
  if (wanted == 0) return media::err::kTimeNotInMedia;
  SampleEntry entry;
  table.SampleAt(wanted, entry);
  if (sampleNumber != nullptr) *sampleNumber = wanted;
  if (descriptionIndex != nullptr) *descriptionIndex = entry.descriptionIndex;
  return state_->Picture(wanted, out);
}

Result TrackPictures::PictureOfSample(std::uint32_t sampleNumber, Picture& out) {
  return state_->Picture(sampleNumber, out);
}

void TrackPictures::StopDecodingAhead() {
  state_->ahead.Stop();
  state_->ahead.Reset();
  state_->session.active = false;
  state_->forwardSteps = 0;
}

DecodeCounters TrackPictures::Counters() const {
  const State& s = *state_;
  DecodeCounters counters;
  counters.packetsFed = s.packetsFed.load(std::memory_order_relaxed);
  counters.fileReads = s.fileReads.load(std::memory_order_relaxed);
  counters.seeks = s.seeks;
  counters.decodersOpened = s.decodersOpened;
  counters.decoderSwitches = s.decoderSwitches;
  counters.aheadStarts = s.ahead.Starts();
  counters.aheadQueueFull = s.ahead.FullWaits();
  counters.queuedPicturesHighWater = s.ahead.PictureHighWater();
  counters.queuedBytesHighWater = s.ahead.ByteHighWater();
  return counters;
}

}  // namespace media::video
