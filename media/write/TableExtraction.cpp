/*
 * Converts between a sample table and the run tables that describe it. ExtractTables goes through
 * the samples once, in order, and folds equal neighbours into runs; ChunkSpans unfolds the chunk
 * runs again into one span per chunk. For tables from ExtractTables, span i belongs to
 * chunkOffsets[i], which lets a save copy a chunk's bytes and then change just that offset.
 */
#include "media/write/TableExtraction.h"

namespace media {

SampleTable::Tables ExtractTables(const SampleTable& table) {
  SampleTable::Tables out;
  const std::uint32_t count = table.SampleCount();
  out.sampleCount = count;
  out.hasSyncTable = table.HasSyncTable();
  bool sameSize = true;
  std::uint32_t firstSize = 0;
  std::uint32_t currentChunk = 0;
  std::uint32_t inChunk = 0;
  std::uint32_t chunkDescription = 0;
  bool anyOffset = false;
  // Sizes are listed only once they differ: a media of constant size
  // (sound, most of all) costs nothing per sample.
  std::vector<std::uint32_t> sizes;
  // Samples per chunk and description of each chunk, merged into runs at
  // the end.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> chunkShapes;
  for (std::uint32_t number = 1; number <= count; ++number) {
    SampleEntry entry;
    if (!table.SampleAt(number, entry)) break;
    if (number == 1) firstSize = entry.size;
    if (sameSize && entry.size != firstSize) {
      sameSize = false;
      // Fills in the samples passed so far, which all had the first size. For sizes 100, 100, 120
      // the list becomes 100, 100 at sample 3, and the line below adds 120.
      sizes.assign(number - 1, firstSize);
    }
    if (!sameSize) sizes.push_back(entry.size);
    // Durations 10, 10, 20 become the runs {2, 10} and {1, 20}.
    if (!out.times.empty() && out.times.back().duration == entry.duration) {
      ++out.times.back().count;
    } else {
      out.times.push_back({1, entry.duration});
    }
    if (entry.displayOffset != 0) anyOffset = true;
    if (!out.displayOffsets.empty() && out.displayOffsets.back().offset == entry.displayOffset) {
      ++out.displayOffsets.back().count;
    } else {
      out.displayOffsets.push_back({1, entry.displayOffset});
    }
    if (out.hasSyncTable && entry.sync) out.syncSamples.push_back(number);
    // A change of description starts a new chunk even inside a stored one, since a chunk run names
    // a single description. The new chunk's offset is that of its first sample.
    if (number == 1 || entry.chunk != currentChunk || entry.descriptionIndex != chunkDescription) {
      // A chunk's shape is known once the next one begins, so the last chunk is added after the
      // loop.
      if (number != 1) chunkShapes.push_back({inChunk, chunkDescription});
      out.chunkOffsets.push_back(entry.offset);
      currentChunk = entry.chunk;
      chunkDescription = entry.descriptionIndex;
      inChunk = 0;
    }
    ++inChunk;
  }
  if (count > 0) chunkShapes.push_back({inChunk, chunkDescription});
  // If no sample is displaced, the single run of zeros is dropped and the table stays empty.
  if (!anyOffset) out.displayOffsets.clear();
  if (sameSize && count > 0) {
    out.constantSize = firstSize;
  } else {
    out.sizes = std::move(sizes);
  }
  // A constant size of 0 would read as "sizes follow"; keep the list then.
  if (out.constantSize == 0 && out.sizes.empty() && count > 0) out.sizes.assign(count, 0);
  for (std::size_t i = 0; i < chunkShapes.size(); ++i) {
    const auto& shape = chunkShapes[i];
    // A chunk shaped like the one before it extends that run without an entry. Shapes (4, 1), (4,
    // 1), (2, 1) give runs starting at chunks 1 and 3, as chunk numbers count from 1.
    if (!out.chunks.empty() && out.chunks.back().samplesPerChunk == shape.first &&
        out.chunks.back().descriptionIndex == shape.second) {
      continue;
    }
    out.chunks.push_back({static_cast<std::uint32_t>(i + 1), shape.first, shape.second});
  }
  return out;
}

}  // namespace media

namespace media {

// The sample counter runs on across chunks and runs, so the runs must be in chunk order and start
// at chunk 1 for samples and offsets to match.
std::vector<ChunkSpan> ChunkSpans(const SampleTable::Tables& tables) {
  std::vector<ChunkSpan> out;
  out.reserve(tables.chunkOffsets.size());
  std::uint32_t sample = 0;
  for (std::size_t run = 0; run < tables.chunks.size(); ++run) {
    std::uint32_t first = tables.chunks[run].firstChunk;
    // One past the run's last chunk. With three chunks and runs starting at 1 and 3, the first run
    // covers chunks 1 and 2, and the second ends before 4.
    std::uint32_t last = run + 1 < tables.chunks.size() ? tables.chunks[run + 1].firstChunk
                                                        : static_cast<std::uint32_t>(tables.chunkOffsets.size()) + 1;
    for (std::uint32_t chunk = first; chunk < last && chunk <= tables.chunkOffsets.size(); ++chunk) {
      ChunkSpan span;
      span.offset = tables.chunkOffsets[chunk - 1];
      span.firstSample = sample;
      span.descriptionIndex = tables.chunks[run].descriptionIndex;
      // Stops at the sample count, so a run that promises more samples than exist does not read
      // past the sizes.
      for (std::uint32_t i = 0; i < tables.chunks[run].samplesPerChunk && sample < tables.sampleCount; ++i, ++sample) {
        // A constant size of 0 means that sizes holds an entry for each sample, even if those
        // entries are all 0.
        span.byteCount += tables.constantSize != 0 ? tables.constantSize : tables.sizes[sample];
        ++span.sampleCount;
      }
      out.push_back(span);
    }
  }
  return out;
}

}  // namespace media
