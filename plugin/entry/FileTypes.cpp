#include "plugin/entry/FileTypes.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/quillon/Localizer.h"
#include "platform/tessel/StringUtils.h"
#include "plugin/hostsdk/FormatRecord.h"
#include "plugin/hostsdk/FourCC.h"
#include "plugin/hostsdk/ReturnCodes.h"
#include "plugin/quicktime/Environment.h"
#include "plugin/resources/ModuleResources.h"

namespace reelwick {
namespace {

// The MPEG-4 family came with version 6 of the engine; an older engine
// cannot open those files, so they are not claimed.
constexpr std::uint16_t kMpeg4FamilyVersion = 0x0600;
constexpr std::int32_t kFirstMpeg4FamilyResource = 10004;
constexpr std::int32_t kLastMpeg4FamilyResource = 10009;

struct FormatRow {
  std::uint32_t format;
  const char* nameKey;
  const char* shortNameKey;
  std::int32_t extensionResource;
};

constexpr FormatRow kFormats[] = {
    {QTFourCC("MooV"),
     "$$$/Stratavue/Importers/Reelwick/Name1=QuickTime Movie",
     "$$$/Stratavue/Importers/Reelwick/ShortName1=QuickTime", 10000},
    {QTFourCC("DV  "),
     "$$$/Stratavue/Importers/Reelwick/Name2=DV Stream",
     "$$$/Stratavue/Importers/Reelwick/ShortName2=DV", 10003},
};

std::uint16_t EngineVersion() {
  std::int32_t response = 0;
  if (qt::Gestalt(QTFourCC("qtim"), &response) != qt::noErr) return 0;
  return static_cast<std::uint16_t>(static_cast<std::uint32_t>(response) >> 16);
}

// Copies text with its terminator into a field of capacity bytes, cutting it
// to capacity - 1 bytes where longer.
void CopyText(const std::string& text, char* field, std::size_t capacity) {
  const std::size_t length = std::min(text.size(), capacity - 1);
  std::memcpy(field, text.data(), length);
  field[length] = '\0';
}

// A "TEXT" resource holds extensions each followed by a zero byte; only the
// first counts. A resource without a zero byte is taken up to its end.
std::string FirstExtension(const Tessel::ResourceData& resource) {
  const auto* bytes = static_cast<const char*>(resource.data);
  const auto* end = static_cast<const char*>(std::memchr(bytes, '\0', resource.size));
  return std::string(bytes, end != nullptr ? static_cast<std::size_t>(end - bytes) : resource.size);
}

// Appends an extension and its zero byte, unless that would run past what
// the host's record holds.
void AppendExtension(std::string& list, const std::string& extension) {
  if (list.size() + extension.size() + 1 > host::kFormatExtensionCapacity) return;
  list += extension;
  list += '\0';
}

}  // namespace

std::int32_t SelGetIndFormat(Tessel::Module* module, host::HostContext* /*context*/, void* param1, void* param2) {
  const std::uint16_t version = EngineVersion();
  const auto index = static_cast<std::intptr_t>(reinterpret_cast<std::uintptr_t>(param1));
  if (index < 0 || index >= static_cast<std::intptr_t>(std::size(kFormats))) return rc::kEndOfList;
  if (param2 == nullptr) return rc::kEndOfList;
  const FormatRow& row = kFormats[index];
  auto* record = static_cast<host::FormatRecord*>(param2);

  quillon::config::Localizer& localizer = quillon::config::Localizer::Get();
  CopyText(Tessel::MakeStdString(localizer.GetText(row.nameKey)), record->name, sizeof(record->name));
  CopyText(Tessel::MakeStdString(localizer.GetText(row.shortNameKey)), record->shortName, sizeof(record->shortName));
  record->format = row.format;
  record->flags = kFormatFlags;

  if (module == nullptr) return 0;
  const Tessel::ResourceData first = module->LoadResource(row.extensionResource, kTextResourceType);
  if (first.data == nullptr) return 0;
  std::string list;
  AppendExtension(list, FirstExtension(first));
  if (index == 0 && version >= kMpeg4FamilyVersion) {
    for (std::int32_t id = kFirstMpeg4FamilyResource; id <= kLastMpeg4FamilyResource; ++id) {
      const Tessel::ResourceData more = module->LoadResource(id, kTextResourceType);
      if (more.data == nullptr) continue;
      AppendExtension(list, FirstExtension(more));
      module->ReleaseResource(more);
    }
  }
  std::memcpy(record->extensions, list.data(), list.size());
  module->ReleaseResource(first);
  return 0;
}

}  // namespace reelwick
