#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "media/engine/Result.h"
#include "media/movie/DataFile.h"
#include "media/movie/ReadAhead.h"
#include "media/movie/SampleTable.h"

namespace media {

class Track;

// A data reference: where a media's sample bytes live. A self reference
// (flag 1) means the movie's own file.
struct DataReference {
  std::uint32_t type = 0;   // 'alis', 'url ', ...
  std::uint32_t flags = 0;  // the entry's 24-bit flags
  std::vector<std::uint8_t> data;  // the entry's payload after version and flags, as stored
  bool selfContained = false;
  // The file it names (empty when it names none we can read), and the file
  // once opened. An unresolved reference (not opened, or missing) makes
  // sample reads fail with err::kCouldNotResolveDataRef.
  std::string path;
  std::shared_ptr<DataFile> file;
  Result resolveResult = err::kCouldNotResolveDataRef;
  // Whether the named file was to be opened (the movie was opened with its
  // references resolved), and what opening it answered: why `file` is
  // empty (err::kFileNotFound, err::kNotAFile, ...).
  bool resolveAttempted = false;
  Result openResult = err::kNone;
};

// Sample-read flags, as the toolbox reports them.
constexpr std::int16_t kMediaSampleNotSync = 0x0001;

// A track's media: its handler, time scale, sample descriptions, data
// references and sample table. Times here are in the media's time scale.
class Media {
 public:
  std::uint32_t handlerType = 0;          // 'vide', 'soun', 'tmcd', ...
  std::uint32_t handlerManufacturer = 0;  // 'appl' for files written by Apple's tools
  std::string handlerName;                // the handler box's name, as text
  std::int32_t timeScale = 0;
  std::int64_t declaredDuration = 0;  // the media header's duration
  std::uint16_t language = 0;
  std::int16_t quality = 0;
  // Each entry exactly as stored in the file (big-endian, with its size and
  // format first).
  std::vector<std::vector<std::uint8_t>> descriptions;
  std::vector<DataReference> dataReferences;
  SampleTable samples;
  Track* track = nullptr;

  // The media's duration: the sum of its sample durations (the media
  // header's value when there are no samples).
  std::int64_t Duration() const;
  std::uint32_t SampleCount() const { return samples.SampleCount(); }
  std::int32_t DescriptionCount() const { return static_cast<std::int32_t>(descriptions.size()); }
  // The data format of description `index` (1-based); 0 when none.
  std::uint32_t DescriptionFormat(std::int32_t index) const;

  // The data reference a description's samples come from; nullptr when the
  // description or its reference index is out of range.
  const DataReference* DataReferenceFor(std::uint32_t descriptionIndex) const;
  // Whether the bytes of `sample` can be read: its data reference resolves
  // and the file holds all of them. The size comes from the file's table,
  // so callers check it here before they allocate anything for it.
  Result SampleReadable(const SampleEntry& sample) const;
  // Reads the bytes of `sample` (sample.size bytes) into `out`, through
  // `through`'s window when one is given.
  Result ReadSample(const SampleEntry& sample, std::span<std::uint8_t> out,
                    ReadAhead* through = nullptr) const;
  // With `through`, the bytes come through the caller's read-ahead window,
  // so neighbouring samples read one after another share a system call.
  Result ReadSample(const SampleEntry& sample, std::vector<std::uint8_t>& out, ReadAhead* through = nullptr) const;
};

}  // namespace media
