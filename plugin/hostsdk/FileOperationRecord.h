#pragma once
#include <cstdint>

#include "plugin/hostsdk/Layout.h"

namespace reelwick::host {

#pragma pack(push, 1)

// param1 of SelFileOperation: copy or move the file behind the importer
// (which may be null for a plain copy) from sourcePath to targetPath, both
// NUL-terminated UTF-16.
struct FileOperationRecord {
  void* object;                // +0: the importer object, or null
  std::uint32_t word1;
  const char16_t* sourcePath;  // +8
  const char16_t* targetPath;  // +12
  std::uint8_t moveFile;       // +16: non-zero moves, zero copies
};
REELWICK_PIN_OFFSET(FileOperationRecord, sourcePath, 8);
REELWICK_PIN_OFFSET(FileOperationRecord, targetPath, 12);
REELWICK_PIN_OFFSET(FileOperationRecord, moveFile, 16);
REELWICK_PIN_SIZE(FileOperationRecord, 17);

// param1 of SelCheckExtension: only the importer object is read.
struct ExtensionRecord {
  void* object;  // +0
};
REELWICK_PIN_SIZE(ExtensionRecord, 4);

#pragma pack(pop)

}  // namespace reelwick::host
