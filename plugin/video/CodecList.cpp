/*
 * Builds the host's codec list in two passes over the toolbox's list. The first pass notes where
 * the uncompressed codecs stand, which fixes the size of the block; the second copies codes and
 * names. After that the uncompressed entries are renamed in place or appended, and the block's
 * address is stored last, when its contents are complete.
 */
#include "plugin/video/CodecList.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/quillon/Localizer.h"
#include "platform/tessel/CriticalSection.h"
#include "platform/tessel/StringUtils.h"
#include "platform/vlt/Application.h"
#include "plugin/hostsdk/FourCC.h"
#include "plugin/hostsdk/FrameRecords.h"
#include "plugin/hostsdk/ReturnCodes.h"
#include "plugin/quicktime/Components.h"
#include "plugin/quicktime/Environment.h"

namespace reelwick {

namespace {

constexpr const char* kTenBitName =
    "$$$/Stratavue/Importers/Reelwick/Uncompressed_YUV_10_bit_4_2_2=Uncompressed YUV 10 bit 4:2:2";
constexpr const char* kEightBitName =
    "$$$/Stratavue/Importers/Reelwick/Uncompressed_YUV_8_bit_4_2_2=Uncompressed YUV 8 bit 4:2:2";
constexpr std::size_t kNameUnits = sizeof(host::CodecListEntry::name) / sizeof(char16_t);

// Writes a name into an entry's field, zero-terminated. A name longer than
// the field keeps what fits, without splitting a surrogate pair.
void PutName(host::CodecListEntry& entry, std::u16string_view name) {
  std::size_t units = std::min(name.size(), kNameUnits - 1);
  // A high surrogate in the last kept place has lost its partner to the cut, so it is dropped.
  // Names that fit whole are left as they are.
  if (units > 0 && units < name.size() && name[units - 1] >= 0xD800 && name[units - 1] < 0xDC00) --units;
  std::memcpy(entry.name, name.data(), units * sizeof(char16_t));
  entry.name[units] = 0;
}

// The 8-bit length-prefixed type name of a list entry.
std::u16string TypeName(const qt::CodecNameSpec& spec) {
  // The first byte is the length. It is limited to the bytes that follow it, so a larger value
  // cannot lead the read past the field.
  const std::size_t length = std::min<std::size_t>(spec.typeName[0], sizeof spec.typeName - 1);
  return Tessel::StringUtils::CodePageMultiByteToUnicode16(
      std::string_view(reinterpret_cast<const char*>(spec.typeName + 1), length));
}

// Owns the toolbox's list until the end of the call.
struct NameListHolder {
  qt::CodecNameSpecListPtr list = nullptr;
  ~NameListHolder() {
    if (list != nullptr) qt::DisposeCodecNameList(list);
  }
};

}  // namespace

std::int32_t SelGetCodecList(host::HostContext* context, void* /*param1*/, void* record) {
  // The lock is declared before the list holder, so the list is disposed of while the lock is
  // still held.
  Tessel::CriticalSectionLock lock(GlobalCriticalSection());
  NameListHolder names;
  if (qt::GetCodecNameList(&names.list, 1) != qt::noErr || names.list == nullptr) return rc::kUnsupported;

  const std::int32_t count = std::max<std::int32_t>(names.list->count, 0);
  // A negative count becomes 0, and a count above the container's size is cut to it, so both loops
  // index existing elements only.
  const auto listed = std::min<std::size_t>(static_cast<std::size_t>(count), names.list->list.size());
  // -1 stands for not found. When a type occurs several times the last index wins, and only that
  // entry gets the host's name.
  std::int32_t lastV210 = -1;
  std::int32_t last2vuy = -1;
  bool hasUYVY = false;
  for (std::size_t i = 0; i < listed; ++i) {
    const qt::OSType type = names.list->list[i].cType;
    if (type == QTFourCC("v210")) lastV210 = static_cast<std::int32_t>(i);
    if (type == QTFourCC("2vuy")) last2vuy = static_cast<std::int32_t>(i);
    if (type == QTFourCC("UYVY")) hasUYVY = true;
  }
  const bool appendUYVY = !hasUYVY && VLT::GetApplicationType() == VLT::ApplicationType::Editor;
  // These conditions must agree with the appends below, or the block is overrun or left with
  // unfilled entries. Ten listed codecs with 'v210' but neither '2vuy' nor 'UYVY' make 12 entries
  // under the editing host and 11 elsewhere.
  const std::size_t total = listed + (last2vuy < 0 ? 1 : 0) + (lastV210 < 0 ? 1 : 0) + (appendUYVY ? 1 : 0);

  host::MemoryServices* memory = host::Memory(context);
  if (memory == nullptr || memory->newPtr == nullptr || record == nullptr) return rc::kUnsupported;
  auto* entries = static_cast<host::CodecListEntry*>(
      memory->newPtr(static_cast<std::int32_t>(total * sizeof(host::CodecListEntry))));
  if (entries == nullptr) return rc::kUnsupported;

  for (std::size_t i = 0; i < listed; ++i) {
    entries[i].codec = names.list->list[i].cType;
    PutName(entries[i], TypeName(names.list->list[i]));
  }
  // The first free entry after the copied ones; each append moves it on by one until it reaches
  // total.
  std::size_t next = listed;
  quillon::config::Localizer& localizer = quillon::config::Localizer::Get();
  const std::u16string tenBit = localizer.GetText(kTenBitName);
  const std::u16string eightBit = localizer.GetText(kEightBitName);
  if (lastV210 >= 0) {
    PutName(entries[lastV210], tenBit);
  } else {
    entries[next].codec = QTFourCC("v210");
    PutName(entries[next++], tenBit);
  }
  if (last2vuy >= 0) {
    PutName(entries[last2vuy], eightBit);
  } else {
    entries[next].codec = QTFourCC("2vuy");
    PutName(entries[next++], eightBit);
  }
  if (appendUYVY) {
    entries[next].codec = QTFourCC("UYVY");
    PutName(entries[next++], eightBit);
  }

  // This copies the pointer itself, not the entries. The block is not freed here, because the
  // record now refers to it.
  std::memcpy(record, &entries, sizeof entries);
  return rc::kSuccess;
}

}  // namespace reelwick
