#pragma once
#include <cstdint>

#include "plugin/dv/AsyncReelwick.h"
#include "plugin/hostsdk/AsyncRecords.h"

namespace reelwick {

class Reelwick;

// Selector 46: a new asynchronous importer for the importer object's file.
// The entry point and the new importer (null only when it could not be
// made) are written into the record whatever the answer: 0, 22 when the
// importer cannot read the file (it is handed over all the same and must
// still be destroyed through selector 4), 4 when no importer could be made.
std::int32_t SelCreateAsyncImporter(Reelwick* object, host::AsyncImporterRecord* record);

// What the importer object hands to a new asynchronous importer. A movie
// without a frame rate has one frame: the picture it shows at every time.
AsyncConstruction MakeAsyncConstruction(const Reelwick& object);

// The entry point the host drives asynchronous importers through (see
// host::async::Selector). Selectors it does not know, and a null importer,
// answer 0 and do nothing; nothing thrown inside leaves it (3).
std::int32_t AsyncReelwickEntry(std::int32_t selector, void* record);

}  // namespace reelwick
