/*
 * Answers the toolbox's component and codec questions from the single media::ComponentRegistry,
 * turning its entries into the records and Pascal strings callers expect. Components are found,
 * opened, asked and closed by number, and nothing is cached here. The codec list is the one result
 * allocated for the caller, who returns it through DisposeCodecNameList. The pixel format query at
 * the end joins both sides: it opens a decompressor for a media's sample description, reads its
 * format list and fits that to the media's bit depth.
 */
#include "plugin/quicktime/Components.h"

#include <algorithm>
#include <cstring>

#include "media/components/CompressionName.h"
#include "media/movie/Media.h"
#include "media/movie/MovieErrors.h"
#include "media/video/PictureDepth.h"

namespace reelwick::qt {
namespace {

media::ComponentRegistry& Registry() { return media::ComponentRegistry::Instance(); }

// Reads four bytes at a time, most significant first, whatever the machine's own order: 00 00 00
// 20 becomes 32. One to three bytes left over at the end are dropped, so ten bytes give two words.
std::vector<OSType> BigEndianWords(const std::vector<std::uint8_t>& bytes) {
  std::vector<OSType> words;
  for (std::size_t at = 0; at + 4 <= bytes.size(); at += 4) {
    words.push_back((OSType{bytes[at]} << 24) | (OSType{bytes[at + 1]} << 16) | (OSType{bytes[at + 2]} << 8) |
                    OSType{bytes[at + 3]});
  }
  return words;
}

// The first byte is the length and no terminator is written. Text is cut at 31 bytes to fit the
// 32-byte field: a name of 40 bytes is stored as 31 followed by its first 31 bytes.
void ToPascal(const std::string& text, unsigned char (&out)[32]) {
  const std::size_t length = std::min<std::size_t>(text.size(), 31);
  out[0] = static_cast<unsigned char>(length);
  std::memcpy(out + 1, text.data(), length);
}

}  // namespace

Component FindNextComponent(Component after, const ComponentDescription* looking) {
  // Without a description nothing matches; it does not mean any component.
  if (!looking) return 0;
  return Registry().FindNext(after, *looking);
}

OSErr OpenComponent(Component component, ComponentInstance* instance) {
  if (instance == nullptr) return paramErr;
  return Registry().Open(component, *instance);
}

OSErr CloseComponent(ComponentInstance instance) { return Registry().Close(instance); }

ComponentInstance OpenDefaultComponent(OSType componentType, OSType componentSubType) {
  return Registry().OpenDefault(componentType, componentSubType);
}

// The error shares the return value with the version, so a caller has to compare against
// badComponentInstance before using the number.
std::int32_t GetComponentVersion(ComponentInstance instance) {
  media::ComponentEntry entry;
  // Only an open instance answers, as a closed one has no connection to ask.
  if ((instance & 0x80000000u) == 0 || !Registry().Get(instance, entry)) return badComponentInstance;
  return entry.version;
}

OSErr GetComponentInfo(Component component, ComponentDescription* description, std::string* name,
                       std::string* info) {
  media::ComponentEntry entry;
  if (!Registry().Get(component, entry)) return badComponentInstance;
  if (description != nullptr) {
    *description = entry.description;
    // The mask belongs to a search, not to a component, so it is reported as zero.
    description->componentFlagsMask = 0;
  }
  if (name != nullptr) *name = entry.name;
  if (info != nullptr) *info = entry.info;
  return noErr;
}

OSErr GetComponentPublicResource(Component component, OSType resourceType, std::int16_t resourceId,
                                 std::vector<std::uint8_t>* resource) {
  if (resource == nullptr) return paramErr;
  // Emptied before the lookup, so an unknown component does not leave bytes of an earlier answer.
  resource->clear();
  media::ComponentEntry entry;
  if (!Registry().Get(component, entry)) return badComponentInstance;
  if (!Registry().GetPublicResource(component, resourceType, resourceId, *resource))
    return resNotFound;
  return noErr;
}

OSErr GetCodecNameList(CodecNameSpecListPtr* list, std::int16_t showAll) {
  if (list == nullptr) return paramErr;
  *list = nullptr;
  std::vector<media::CodecListEntry> entries;
  if (const OSErr error = Registry().CodecList(showAll != 0, entries); error != noErr) return error;
  // Allocated only after the registry has answered, so the error return above has nothing to free
  // and leaves the caller's pointer null.
  auto result = new CodecNameSpecList;
  result->count = static_cast<std::int16_t>(entries.size());
  result->list.resize(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    result->list[i].codec = entries[i].codec;
    result->list[i].cType = entries[i].codecType;
    ToPascal(entries[i].typeName, result->list[i].typeName);
  }
  *list = result;
  return noErr;
}

OSErr DisposeCodecNameList(CodecNameSpecListPtr list) {
  // Deleting null does nothing, so the null left by a failed GetCodecNameList may be passed here.
  delete list;
  return noErr;
}

OSErr GetCodecInfo(CodecInfo* info, CodecType cType, CodecComponent codec) {
  if (info == nullptr) return paramErr;
  media::CodecDetails details;
  if (const OSErr error = Registry().GetCodecDetails(cType, codec, details); error != noErr)
    return error;
  *info = CodecInfo();
  ToPascal(details.typeName, info->typeName);
  info->version = details.version;
  info->revisionLevel = details.revisionLevel;
  info->vendor = static_cast<std::int32_t>(details.vendor);
  info->decompressFlags = details.decompressFlags;
  info->compressFlags = details.compressFlags;
  info->formatFlags = details.formatFlags;
  return noErr;
}

OSErr GetCompressionName(CodecType compressorType, Str255 compressorName) {
  if (compressorName == nullptr) return paramErr;
  // Set to the empty string first, so an unknown type yields a valid name of length zero along
  // with noCodecErr.
  compressorName[0] = 0;
  const char* name = media::CompressionName(compressorType);
  if (name == nullptr) return noCodecErr;
  // The length has to fit in one byte, hence the limit of 255.
  const std::size_t length = std::min<std::size_t>(std::strlen(name), 255);
  compressorName[0] = static_cast<unsigned char>(length);
  std::memcpy(compressorName + 1, name, length);
  return noErr;
}

}  // namespace reelwick::qt

namespace reelwick::qt {

OSErr GetMediaDecompressorPixelFormats(Media media, std::int32_t index, std::vector<OSType>* formats) {
  if (formats == nullptr || media == nullptr) return paramErr;
  formats->clear();
  // Sample descriptions are numbered from 1, so 0 is refused and the count itself is the last
  // valid index.
  if (index < 1 || index > media->DescriptionCount()) return invalidSampleDescIndex;
  const OSType codec = media->DescriptionFormat(index);
  const ComponentInstance decoder = Registry().OpenDefault(decompressorComponentType, codec);
  if (decoder == 0) return noCodecErr;
  media::ComponentEntry entry;
  std::vector<std::uint8_t> cpix;
  // The entry is copied out while the instance is open, because it is still needed after the
  // close.
  const bool known = Registry().Get(decoder, entry);
  if (known) Registry().GetPublicResource(decoder, codecPixelFormatsResourceType, 1, cpix);
  // Closed ahead of the returns below, so none of them leaves the instance open.
  Registry().Close(decoder);
  if (!known) return noCodecErr;
  *formats = BigEndianWords(cpix);
  // Another maker's decompressor answers for itself through its list.
  if (entry.avCodecId == 0) return noErr;
  int bits = 8;
  const OSErr read = media::video::MediaComponentBits(*media, static_cast<std::uint32_t>(index), bits);
  if (read != noErr) return read;
  // Sixteen bits per component gain nothing for a picture of 8 or fewer, so that format is taken
  // off the list; at 10 bits it stays.
  if (bits <= 8) std::erase(*formats, k64ARGBPixelFormat);
  return noErr;
}

}  // namespace reelwick::qt
