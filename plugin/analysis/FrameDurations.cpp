#include "plugin/analysis/FrameDurations.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <string>
#include <unordered_map>

#include "plugin/analysis/FormatReportMessage.h"
#include "plugin/analysis/ReduceRate.h"
#include "plugin/analysis/ReportMessages.h"
#include "plugin/analysis/ReportText.h"
#include "plugin/quicktime/Movies.h"
#include "plugin/quicktime/UserData.h"
#include "plugin/video/TimecodeReading.h"

namespace reelwick {
namespace {

constexpr qt::OSType kDroppedFramesItem = 0x40565444;  // '@VTD'

std::int32_t SaturatedSum(std::int32_t a, std::int32_t b) {
  const std::int64_t sum = std::int64_t{a} + b;
  return sum > std::numeric_limits<std::int32_t>::max() ? std::numeric_limits<std::int32_t>::max()
                                                        : static_cast<std::int32_t>(sum);
}

// The dropped-frame count a capture application left in the movie's user
// data, 0 when there is none.
std::int32_t DroppedFrames(qt::Movie movie) {
  qt::UserData items = qt::GetMovieUserData(movie);
  if (items == nullptr) return 0;
  char text[32] = {};
  if (qt::GetUserDataItem(items, text, sizeof text - 1, kDroppedFramesItem, 1) != qt::noErr) return 0;
  return ParseDecimal(text);
}

// The four pieces of a duration's line: numerator, denominator, the ordinal
// ending and the plural ending ("1", "30", "th", "" reads 1/30th).
struct DurationPieces {
  std::string numerator;
  std::string denominator;
  std::string ordinal;
  std::string plural;
};

DurationPieces PiecesOf(std::int32_t duration, std::int32_t scale) {
  std::int32_t m = duration;
  std::int32_t f = scale;
  // Whole twentieths or twenty-fourths of the scale come out first; the
  // scale is divided only when it divides too, so the fraction keeps its
  // value (a 33 ms frame at scale 16000, 528 units, is 33/1000, where
  // cutting 16000 to 666 would print 11/333).
  if (f != 2997 && f != 0) {
    if (m % 20 == 0 && f % 20 == 0) {
      m /= 20;
      f /= 20;
    } else if (m % 24 == 0 && f % 24 == 0) {
      m /= 24;
      f /= 24;
    }
  }
  ReduceRate(&m, &f);
  const std::string plural = m >= 2 ? LocalizedText(report::kS) : std::string();
  if (f == 30000 && m % 1001 == 0) {
    return {std::to_string(m / 1001), LocalizedText(report::k2997), LocalizedText(report::kTh), ""};
  }
  if (f == 1) return {std::to_string(m), LocalizedText(report::kSecond), "", plural};
  if (f == 2997 && m % 100 == 0) {
    return {std::to_string(m / 100), LocalizedText(report::k2997), LocalizedText(report::kTh), ""};
  }
  return {std::to_string(m), std::to_string(f), LocalizedText(report::kTh), plural};
}

// Appends a message to the text, or makes it the text when there is none.
void AddMessage(host::HostHandle& text, host::HostHandle message, const host::MemoryServices* memory) {
  if (message == nullptr) return;
  if (text == nullptr) {
    text = message;
    return;
  }
  AppendTextBlock(text, message, memory);
}

}  // namespace

std::vector<CountedValue> CountFrameDurations(qt::Movie movie) {
  std::vector<CountedValue> entries;
  // Where each duration sits in `entries`: a movie of many distinct
  // durations costs one look-up per sample, not a search of the table.
  std::unordered_map<std::int32_t, std::size_t> index;
  qt::SetMovieTimeValue(movie, 0);
  const std::int64_t duration = qt::GetMovieDuration(movie);
  const bool scale600 = qt::GetMovieTimeScale(movie) == 600;
  const qt::OSType video = qt::VideoMediaType;
  std::int64_t t = 0;
  while (t != -1 && t < duration) {
    qt::TimeValue s = -1, d = 0;
    qt::GetMovieNextInterestingTime(movie, qt::nextTimeMediaSample | qt::nextTimeEdgeOK, 1, &video,
                                    static_cast<qt::TimeValue>(t), qt::fixed1, &s, &d);
    if (qt::GetMoviesError() != qt::noErr) break;
    const std::int32_t counted = scale600 && (d == 19 || d == 21) ? 20 : d;
    if (d >= 1) {
      auto [at, added] = index.try_emplace(counted, entries.size());
      if (added) {
        entries.push_back({counted, 1});
      } else {
        entries[at->second].count = SaturatedSum(entries[at->second].count, 1);
      }
    }
    // The next search starts one unit before this sample ends, so that a
    // sample whose start was rounded down is still found; a sample shown
    // for no time would be found again at its own start, so the search
    // moves one unit past it.
    if (s == -1) {
      t = -1;
    } else {
      t = d > 1 ? std::int64_t{s} + d - 1 : std::int64_t{s} + 1;
    }
  }
  return entries;
}

void MergeFrameDurations(std::vector<CountedValue>& entries) {
  if (entries.empty()) return;
  std::size_t dominant = 0;
  for (std::size_t i = 1; i < entries.size(); ++i) {
    if (entries[i].count > entries[dominant].count) dominant = i;
  }
  const std::int64_t value = entries[dominant].value;
  const std::int64_t near = value * 15 / 100;
  for (std::size_t i = entries.size(); i-- > 0;) {
    if (i == dominant || std::llabs(std::int64_t{entries[i].value} - value) > near) continue;
    entries[dominant].count = SaturatedSum(entries[dominant].count, entries[i].count);
    entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(i));
    if (i < dominant) --dominant;
  }
  const std::int32_t rare = entries[dominant].count / 1000;
  for (std::size_t i = 0; i < entries.size();) {
    if (i != dominant && entries[i].value / 2 == value && entries[i].count <= rare) {
      entries[dominant].count = SaturatedSum(entries[dominant].count, entries[i].count);
      entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(i));
      if (i < dominant) --dominant;
      continue;
    }
    ++i;
  }
  std::stable_sort(entries.begin(), entries.end(),
                   [](const CountedValue& a, const CountedValue& b) { return a.value < b.value; });
}

host::HostHandle SummarizeFrameDurations(qt::Movie movie, const host::MemoryServices* memory, const RateRecord& rate,
                                         std::int32_t* sampleCount) {
  std::int32_t counted = 0;
  std::vector<CountedValue> entries = CountFrameDurations(movie);
  MergeFrameDurations(entries);

  host::HostHandle text = nullptr;
  if (const std::int32_t dropped = DroppedFrames(movie); dropped != 0) {
    text = FormatReportMessage(memory, report::kNumDropped, rate, 0, {dropped});
  } else if (entries.size() > 1) {
    text = FormatReportMessage(memory, report::kMissing, rate, 0, {});
  }
  const std::int32_t scale = qt::GetMovieTimeScale(movie);
  for (const CountedValue& entry : entries) {
    counted = SaturatedSum(counted, entry.count);
    const DurationPieces pieces = PiecesOf(entry.value, scale);
    AddMessage(text,
               FormatReportMessage(memory, entry.count > 1 ? report::kFrameCount : report::kSingleCount, rate, 0,
                                   {entry.count, TemplateText(pieces.numerator.c_str()),
                                    TemplateText(pieces.denominator.c_str()), TemplateText(pieces.ordinal.c_str()),
                                    TemplateText(pieces.plural.c_str())}),
               memory);
  }
  if (sampleCount != nullptr) *sampleCount = counted;
  return text;
}

}  // namespace reelwick
