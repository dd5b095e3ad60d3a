/*
 * Keeps the process-wide table of components and the map from open instance ids to component ids.
 * The table is filled when Instance() first runs: three graphics exporters, then a decompressor or
 * compressor for each catalog codec that libavcodec can decode or encode. Searches walk the
 * entries in registration order, and Find() turns either kind of id into an entry for the lookups.
 * One non-recursive mutex guards the shared state, so locking methods must not call each other
 * while holding it. The testing functions change the same singleton, and ResetComponents()
 * restores the built-in set.
 */
#include "media/components/ComponentRegistry.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <algorithm>
#include <limits>

#include "media/components/CodecCatalog.h"
#include "media/engine/Result.h"

namespace media {

namespace {

bool IsCodecType(std::uint32_t type) { return type == kDecompressorType || type == kCompressorType; }

// The engine's codecs carry libavcodec's version: major in the high word,
// minor in the low word, so a newer library reads as a newer component.
std::int32_t EngineCodecVersion() {
  // avcodec_version() packs major, minor and micro as major<<16 | minor<<8 | micro. For example
  // 0x003C1F66 becomes 0x003C001F, which GetCodecDetails() later splits into version 60 and
  // revision 31; the micro part is dropped.
  const unsigned version = avcodec_version();
  return static_cast<std::int32_t>(((version >> 16) << 16) | ((version >> 8) & 0xFF));
}

}  // namespace

// Writes each format high byte first by shifting, so the bytes are the same on any host: 'b64a'
// gives 62 36 34 61. An empty list gives an empty resource.
std::vector<std::uint8_t> PixelFormatsResource(const std::vector<std::uint32_t>& formats) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(formats.size() * 4);
  for (const std::uint32_t format : formats) {
    bytes.push_back(static_cast<std::uint8_t>(format >> 24));
    bytes.push_back(static_cast<std::uint8_t>(format >> 16));
    bytes.push_back(static_cast<std::uint8_t>(format >> 8));
    bytes.push_back(static_cast<std::uint8_t>(format));
  }
  return bytes;
}

ComponentRegistry& ComponentRegistry::Instance() {
  // A function-local static is constructed once even when several threads make the first call.
  // Nothing run by the constructor may call Instance() again.
  static ComponentRegistry registry;
  return registry;
}

ComponentRegistry::ComponentRegistry() { RegisterBuiltIns(); }

// Takes no lock: the constructor runs before the object is shared, and Reset() calls this with the
// mutex already held. Locking here would deadlock Reset().
void ComponentRegistry::RegisterBuiltIns() {
  // Graphics exporters: the engine writes still images through them; their
  // presence is how clients tell a complete install.
  const auto apple = kEngineManufacturer;
  for (const auto& [subType, name] : {std::pair{FourCC("PNGf"), "PNG"},
                                       std::pair{FourCC("TIFF"), "TIFF"},
                                       std::pair{FourCC("JPEG"), "JPEG"}}) {
    ComponentEntry entry;
    entry.description = {FourCC("grex"), subType, apple, 0, 0};
    entry.name = name;
    entry.info = std::string(name) + " graphics exporter";
    entry.version = 0x00070600;
    entry.id = nextId_++;
    entries_.push_back(std::move(entry));
  }
  RegisterCodecs();
}

void ComponentRegistry::RegisterCodecs() {
  // What libavcodec was built with decides which codecs exist: a decoder
  // makes a decompressor, an encoder a compressor. Decompressors come first,
  // as the codec list and every search walk them in registration order.
  const std::int32_t version = EngineCodecVersion();
  for (const std::uint32_t type : {kDecompressorType, kCompressorType}) {
    for (const auto& codec : CodecCatalog()) {
      // A codec with both a decoder and an encoder gets two entries with the same subtype, one per
      // component type. CodecList() later folds such a pair into one line.
      const auto id = static_cast<AVCodecID>(codec.avCodecId);
      const bool available = type == kDecompressorType ? avcodec_find_decoder(id) != nullptr
                                                       : avcodec_find_encoder(id) != nullptr;
      if (!available) continue;
      ComponentEntry entry;
      entry.description = {type, codec.codecType, kEngineManufacturer, 0, 0};
      entry.name = codec.name;
      entry.info = std::string(codec.name) +
                   (type == kDecompressorType ? " decompressor" : " compressor");
      entry.version = version;
      entry.avCodecId = codec.avCodecId;
      entry.resources.push_back(
          {kPixelFormatsResource, 1, PixelFormatsResource(CatalogPixelFormats(codec))});
      entry.id = nextId_++;
      entries_.push_back(std::move(entry));
    }
  }
}

bool ComponentRegistry::Matches(const ComponentEntry& entry, const ComponentDescription& looking) {
  const auto& d = entry.description;
  if (looking.componentType != 0 && looking.componentType != d.componentType) return false;
  if (looking.componentSubType != 0 && looking.componentSubType != d.componentSubType) return false;
  if (looking.componentManufacturer != 0 && looking.componentManufacturer != d.componentManufacturer)
    return false;
  // XOR leaves the bits that differ, and the mask keeps those the caller cares about. With mask
  // 0x20000000 and flags 0, an entry flagged missing leaves 0x20000000 and is rejected; with mask
  // 0 the flags play no part.
  return ((d.componentFlags ^ looking.componentFlags) & looking.componentFlagsMask) == 0;
}

// The result points into entries_, so it is valid only while the mutex is held and no entry is
// added or erased. Callers copy what they need before unlocking.
const ComponentEntry* ComponentRegistry::Find(ComponentId id) const {
  if (id == 0) return nullptr;
  // The top bit marks an instance id, which is swapped for its component id before the scan. If
  // that component has since been unregistered, the scan finds nothing and the result is null.
  if ((id & 0x80000000u) != 0) {
    const auto instance = instances_.find(id);
    if (instance == instances_.end()) return nullptr;
    id = instance->second;
  }
  for (const auto& e : entries_) {
    if (e.id == id) return &e;
  }
  return nullptr;
}

ComponentId ComponentRegistry::FindNext(ComponentId after, const ComponentDescription& looking) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = entries_.begin();
  if (after != 0) {
    it = std::find_if(entries_.begin(), entries_.end(),
                      [after](const ComponentEntry& e) { return e.id == after; });
    // An id that is not in the table ends the search, since there is no position to continue from.
    // Instance ids are not resolved here.
    if (it == entries_.end()) return 0;
    ++it;
  }
  for (; it != entries_.end(); ++it) {
    if (Matches(*it, looking)) return it->id;
  }
  return 0;
}

bool ComponentRegistry::Get(ComponentId id, ComponentEntry& out) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const ComponentEntry* entry = Find(id);
  if (entry == nullptr) return false;
  out = *entry;
  return true;
}

std::size_t ComponentRegistry::Count(const ComponentDescription& looking) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<std::size_t>(std::count_if(
      entries_.begin(), entries_.end(), [&](const ComponentEntry& e) { return Matches(e, looking); }));
}

ComponentId ComponentRegistry::Register(ComponentEntry entry) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Any id the caller put in the entry is overwritten, which keeps ids unique within the table.
  entry.id = nextId_++;
  entries_.push_back(std::move(entry));
  // The id is read from the stored element because `entry` has been moved from.
  return entries_.back().id;
}

// Open instances of the component stay in instances_ until they are closed, but Find() no longer
// resolves them.
bool ComponentRegistry::Unregister(ComponentId id) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto it = std::find_if(entries_.begin(), entries_.end(),
                               [id](const ComponentEntry& e) { return e.id == id; });
  if (it == entries_.end()) return false;
  entries_.erase(it);
  return true;
}

void ComponentRegistry::Reset() {
  std::lock_guard<std::mutex> lock(mutex_);
  // nextId_ and nextInstance_ are deliberately left running: the built-ins come back under new
  // ids, so an id held from before the reset does not name a different component.
  entries_.clear();
  instances_.clear();
  failCodecList_ = false;
  RegisterBuiltIns();
}

Result ComponentRegistry::Open(ComponentId id, ComponentInstanceId& instance) {
  std::lock_guard<std::mutex> lock(mutex_);
  instance = 0;
  const ComponentEntry* entry = Find(id);
  if (entry == nullptr || !entry->opens || (entry->description.componentFlags & kComponentIsMissing))
    return err::kBadComponentInstance;
  // Instance ids are never reused while the process lives; 2^31 opens wrap
  // back to the first id only after the earlier ones are long closed.
  if (nextInstance_ == 0) nextInstance_ = 0x80000001u;
  instance = nextInstance_++;
  // Stores the resolved component id rather than the `id` argument, which may itself be an
  // instance. Find() follows only one step, so an instance must map directly to a component.
  instances_.emplace(instance, entry->id);
  return err::kNone;
}

Result ComponentRegistry::Close(ComponentInstanceId instance) {
  std::lock_guard<std::mutex> lock(mutex_);
  return instances_.erase(instance) != 0 ? err::kNone : err::kBadComponentInstance;
}

// Holds no lock of its own, because FindNext() and Open() each take the mutex. A candidate that
// refuses to open is passed over and the search goes on after it.
ComponentInstanceId ComponentRegistry::OpenDefault(std::uint32_t type, std::uint32_t subType) {
  ComponentDescription looking;
  looking.componentType = type;
  looking.componentSubType = subType;
  // Flags stay 0 while the mask selects the missing bit, so only components without that bit
  // match.
  looking.componentFlagsMask = kComponentIsMissing;
  for (ComponentId id = FindNext(0, looking); id != 0; id = FindNext(id, looking)) {
    ComponentInstanceId instance = 0;
    if (Open(id, instance) == err::kNone) return instance;
  }
  return 0;
}

std::size_t ComponentRegistry::OpenInstanceCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return instances_.size();
}

bool ComponentRegistry::GetPublicResource(ComponentId id, std::uint32_t type,
                                          std::int16_t resourceId,
                                          std::vector<std::uint8_t>& out) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const ComponentEntry* entry = Find(id);
  if (entry == nullptr) return false;
  for (const auto& resource : entry->resources) {
    if (resource.type == type && resource.id == resourceId) {
      out = resource.data;
      return true;
    }
  }
  return false;
}

Result ComponentRegistry::CodecList(bool showAll, std::vector<CodecListEntry>& out) const {
  std::lock_guard<std::mutex> lock(mutex_);
  // Cleared before the failure check, so a caller sees an empty list on error rather than old
  // entries.
  out.clear();
  if (failCodecList_) return err::kMemFull;
  for (const auto& e : entries_) {
    const auto& d = e.description;
    if (!IsCodecType(d.componentType)) continue;
    // This test precedes the duplicate check, so a missing component that is left out cannot hide
    // a usable one of the same type and maker.
    if (!showAll && (d.componentFlags & kComponentIsMissing)) continue;
    // List entries carry no maker, so it is looked up again through the component id. A
    // decompressor and a compressor of one type and maker give one line, named after whichever was
    // registered first; a different maker gets its own line.
    const bool listed = std::any_of(out.begin(), out.end(), [&](const CodecListEntry& l) {
      const ComponentEntry* other = Find(l.codec);
      return l.codecType == d.componentSubType && other != nullptr &&
             other->description.componentManufacturer == d.componentManufacturer;
    });
    if (listed) continue;
    // Callers count entries in a signed 16-bit value.
    if (out.size() >= static_cast<std::size_t>(std::numeric_limits<std::int16_t>::max())) break;
    out.push_back({e.id, d.componentSubType, e.name});
  }
  return err::kNone;
}

Result ComponentRegistry::GetCodecDetails(std::uint32_t codecType, ComponentId codec,
                                          CodecDetails& out) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const ComponentEntry* entry = Find(codec);
  // A component that is not a codec, or is of another codec type, counts as if none had been
  // given. One that does fit is used even when it is flagged missing; only the fallback search
  // below skips those.
  if (entry != nullptr && (!IsCodecType(entry->description.componentType) ||
                           entry->description.componentSubType != codecType)) {
    entry = nullptr;
  }
  if (entry == nullptr) {
    // Looping over types first makes any usable decompressor win over a compressor, even one
    // registered earlier.
    for (const std::uint32_t type : {kDecompressorType, kCompressorType}) {
      for (const auto& e : entries_) {
        const auto& d = e.description;
        if (d.componentType == type && d.componentSubType == codecType &&
            (d.componentFlags & kComponentIsMissing) == 0) {
          entry = &e;
          break;
        }
      }
      if (entry != nullptr) break;
    }
  }
  if (entry == nullptr) return err::kNoCodec;
  // Starts from defaults, so the three flag fields are reported as 0. When no codec is found,
  // `out` is left as it was.
  out = CodecDetails();
  out.typeName = entry->name;
  out.version = static_cast<std::int16_t>(static_cast<std::uint32_t>(entry->version) >> 16);
  out.revisionLevel = static_cast<std::int16_t>(entry->version & 0xFFFF);
  out.vendor = entry->description.componentManufacturer;
  return err::kNone;
}

namespace testing {
void RemoveComponentsOfType(std::uint32_t type) {
  auto& registry = ComponentRegistry::Instance();
  ComponentDescription looking;
  looking.componentType = type;
  // Restarts from 0 each time because the id just found is gone after Unregister(), and FindNext()
  // would return 0 for it.
  for (ComponentId id = registry.FindNext(0, looking); id != 0; id = registry.FindNext(0, looking)) {
    registry.Unregister(id);
  }
}

void ResetComponents() { ComponentRegistry::Instance().Reset(); }

ComponentId InstallCodecComponent(const CodecComponent& component) {
  ComponentEntry entry;
  entry.description.componentType = component.type;
  entry.description.componentSubType = component.codec;
  entry.description.componentManufacturer = component.vendor;
  entry.description.componentFlags = component.missing ? kComponentIsMissing : 0;
  entry.name = component.name;
  entry.info = component.name;
  entry.version = component.version;
  entry.opens = component.opens;
  // An empty `cpix` with hasCpix set still publishes a resource of zero bytes, which
  // GetPublicResource() reports as found; with hasCpix false it returns false.
  if (component.hasCpix) {
    entry.resources.push_back({kPixelFormatsResource, 1, PixelFormatsResource(component.cpix)});
  }
  return ComponentRegistry::Instance().Register(std::move(entry));
}

void RemoveCodecComponents() {
  RemoveComponentsOfType(kDecompressorType);
  RemoveComponentsOfType(kCompressorType);
}

void SetCodecListFailure(bool fail) {
  auto& registry = ComponentRegistry::Instance();
  // Reaches the private members as a friend and takes the same mutex as CodecList(), which reads
  // the flag. Reset() clears it again.
  std::lock_guard<std::mutex> lock(registry.mutex_);
  registry.failCodecList_ = fail;
}
}  // namespace testing

}  // namespace media
