#pragma once
#include "media/movie/SampleTable.h"

namespace media {

// The run tables that describe `table` sample by sample: what a writer
// stores for it, and what an edit starts from when it adds samples. Chunks
// keep their grouping; runs are merged where neighbours agree.
SampleTable::Tables ExtractTables(const SampleTable& table);

}  // namespace media

namespace media {

// One chunk of a table: its samples (0-based first, count), their
// description and their bytes, which lie together from the chunk's offset.
struct ChunkSpan {
  std::uint64_t offset = 0;
  std::uint32_t firstSample = 0;
  std::uint32_t sampleCount = 0;
  std::uint32_t descriptionIndex = 0;
  std::uint64_t byteCount = 0;
};
// The chunks of tables that describe their samples completely (as
// ExtractTables gives them).
std::vector<ChunkSpan> ChunkSpans(const SampleTable::Tables& tables);

}  // namespace media
