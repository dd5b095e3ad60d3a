#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "media/movie/ByteReader.h"
#include "media/movie/EditList.h"
#include "media/movie/MovieErrors.h"

namespace media {

// An edit list ('elst') is a full box holding a count of entries, each a
// track duration, a media time and a 16.16 rate. Version 0 stores the
// duration as 32 bits unsigned and the media time as 32 bits signed;
// version 1 stores both as 64 bits. This is the one place that layout is
// spelled out, for the reader and the movie-box writer.
constexpr std::uint8_t kEditListShortForm = 0;
constexpr std::uint8_t kEditListLongForm = 1;
constexpr std::size_t kEditEntrySizeShort = 4 + 4 + 4;
constexpr std::size_t kEditEntrySizeLong = 8 + 8 + 4;

// Times beyond what any movie lasts (2^47 units: years at any scale) would
// only overflow the sums made of them.
constexpr std::int64_t kLongestEditTime = std::int64_t{1} << 47;

// Reads the payload of an 'elst' (everything after its box header) into
// `edits`. A version other than 0 or 1, a count the payload cannot hold, a
// media time below -1 (the empty edit) or past the longest time, or a rate
// below zero is a bad edit list. Track durations past the longest time are
// held at it; the top bit of a 64-bit one is dropped, since durations are
// signed in the model.
inline Result ReadEditListBox(std::span<const std::uint8_t> payload, std::vector<Edit>& edits) {
  ByteReader r(payload);
  const std::uint8_t version = r.U8();
  r.Skip(3);  // flags: none are defined
  const std::uint32_t count = r.U32();
  const std::size_t entrySize = version == kEditListLongForm ? kEditEntrySizeLong : kEditEntrySizeShort;
  if (!r.Ok() || version > kEditListLongForm || count > r.Remaining() / entrySize) return err::kBadEditList;
  edits.clear();
  edits.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    Edit edit;
    if (version == kEditListLongForm) {
      edit.trackDuration = static_cast<std::int64_t>(r.U64() & 0x7FFFFFFFFFFFFFFFull);
      edit.mediaTime = r.S64();
    } else {
      edit.trackDuration = r.U32();
      edit.mediaTime = r.S32();
    }
    edit.rate = r.S32();
    if (edit.mediaTime < -1 || edit.mediaTime > kLongestEditTime || edit.rate < 0) return err::kBadEditList;
    edit.trackDuration = std::min(edit.trackDuration, kLongestEditTime);
    edits.push_back(edit);
  }
  return err::kNone;
}

// The short form holds an edit whose duration fits 32 bits unsigned and
// whose media time fits 32 bits signed; any other edit makes the whole
// list long.
inline bool EditsNeedLongForm(const std::vector<Edit>& edits) {
  return std::any_of(edits.begin(), edits.end(), [](const Edit& edit) {
    return edit.trackDuration < 0 || edit.trackDuration > std::int64_t{std::numeric_limits<std::uint32_t>::max()} ||
           edit.mediaTime < std::numeric_limits<std::int32_t>::min() ||
           edit.mediaTime > std::numeric_limits<std::int32_t>::max();
  });
}

// Writes a whole 'elst' box into any builder with OpenFull, Close, U32 and
// U64, in the short form when every edit fits it.
template <typename Builder>
void WriteEditListBox(Builder& b, const std::vector<Edit>& edits) {
  const bool longForm = EditsNeedLongForm(edits);
  const std::size_t elst = b.OpenFull(FourCC("elst"), longForm ? kEditListLongForm : kEditListShortForm, 0);
  b.U32(static_cast<std::uint32_t>(edits.size()));
  for (const auto& edit : edits) {
    if (longForm) {
      b.U64(static_cast<std::uint64_t>(edit.trackDuration));
      b.U64(static_cast<std::uint64_t>(edit.mediaTime));
    } else {
      b.U32(static_cast<std::uint32_t>(edit.trackDuration));
      b.U32(static_cast<std::uint32_t>(static_cast<std::int32_t>(edit.mediaTime)));
    }
    b.U32(static_cast<std::uint32_t>(edit.rate));
  }
  b.Close(elst);
}

}  // namespace media
