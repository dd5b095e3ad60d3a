#pragma once
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "media/engine/Result.h"

namespace media {

// What a component search asks for. Zero type, subtype or manufacturer match
// anything; flags are compared under the mask.
struct ComponentDescription {
  std::uint32_t componentType = 0;
  std::uint32_t componentSubType = 0;
  std::uint32_t componentManufacturer = 0;
  std::uint32_t componentFlags = 0;
  std::uint32_t componentFlagsMask = 0;
};

// Flag of a registered component that cannot be used on this machine; searches
// that put it in their mask with a zero flag skip such components.
constexpr std::uint32_t kComponentIsMissing = 0x20000000;

// Component types of the image codecs.
constexpr std::uint32_t kDecompressorType = FourCC("imdc");
constexpr std::uint32_t kCompressorType = FourCC("imco");
// The public resource of a codec that lists the pixel formats it produces
// (decompressor) or accepts (compressor), and the pixel format of 64-bit
// ARGB with 16-bit components.
constexpr std::uint32_t kPixelFormatsResource = FourCC("cpix");
constexpr std::uint32_t k64ARGBPixelFormat = FourCC("b64a");
// The maker of the engine's own components.
constexpr std::uint32_t kEngineManufacturer = FourCC("appl");

// Components and open instances of them are named by stable ids, never by
// address, so that an id held by a caller stays harmless after the registry
// changes. 0 is "none". Instance ids have the top bit set, so anything that
// takes a component also takes an open instance of it.
using ComponentId = std::uint32_t;
using ComponentInstanceId = std::uint32_t;

// A resource a component publishes, as stored: big-endian words for 'cpix'.
struct PublicResource {
  std::uint32_t type = 0;
  std::int16_t id = 0;
  std::vector<std::uint8_t> data;
};

struct ComponentEntry {
  ComponentId id = 0;
  ComponentDescription description;  // flagsMask unused for registered entries
  std::string name;
  std::string info;
  std::int32_t version = 0;  // major in the high 16 bits, revision in the low
  bool opens = true;         // false: OpenComponent fails for it
  int avCodecId = 0;         // for image codecs: the libavcodec codec
  std::vector<PublicResource> resources;
};

// One entry of the codec list: a codec component and its codec type.
struct CodecListEntry {
  ComponentId codec = 0;
  std::uint32_t codecType = 0;
  std::string typeName;
};

// What a codec reports about itself.
struct CodecDetails {
  std::string typeName;
  std::int16_t version = 0;
  std::int16_t revisionLevel = 0;
  std::uint32_t vendor = 0;
  std::uint32_t decompressFlags = 0;
  std::uint32_t compressFlags = 0;
  std::uint32_t formatFlags = 0;
};

namespace testing {
void SetCodecListFailure(bool fail);
}

class ComponentRegistry {
 public:
  static ComponentRegistry& Instance();

  // The next component after `after` (0 = from the start) that matches.
  ComponentId FindNext(ComponentId after, const ComponentDescription& looking) const;
  // The entry of a component, or of the component an open instance is of.
  bool Get(ComponentId id, ComponentEntry& out) const;
  std::size_t Count(const ComponentDescription& looking) const;

  ComponentId Register(ComponentEntry entry);
  bool Unregister(ComponentId id);
  // Drops every component and registers the built-in set again. Open
  // instances are closed.
  void Reset();

  // kBadComponentInstance when the component is unknown or does not open.
  Result Open(ComponentId id, ComponentInstanceId& instance);
  Result Close(ComponentInstanceId instance);
  // The first component of that type and subtype (0: any) that is not
  // missing and opens, opened; 0 when there is none.
  ComponentInstanceId OpenDefault(std::uint32_t type, std::uint32_t subType);
  std::size_t OpenInstanceCount() const;

  // A copy of the component's resource; false when it publishes none of that
  // type and id.
  bool GetPublicResource(ComponentId id, std::uint32_t type, std::int16_t resourceId,
                         std::vector<std::uint8_t>& out) const;

  // Every image codec: one entry for each distinct codec type and maker
  // among decompressors and compressors, in registration order, naming the
  // first such component. With showAll false, components marked missing are
  // left out.
  Result CodecList(bool showAll, std::vector<CodecListEntry>& out) const;
  // About a codec type: from `codec` when it is one of that type, else from
  // the first usable decompressor or compressor of the type. kNoCodec when
  // there is none.
  Result GetCodecDetails(std::uint32_t codecType, ComponentId codec, CodecDetails& out) const;

 private:
  friend void testing::SetCodecListFailure(bool fail);
  ComponentRegistry();
  void RegisterBuiltIns();
  void RegisterCodecs();
  static bool Matches(const ComponentEntry& entry, const ComponentDescription& looking);
  const ComponentEntry* Find(ComponentId id) const;  // resolves instances; mutex held

  mutable std::mutex mutex_;
  std::vector<ComponentEntry> entries_;  // in registration order
  std::map<ComponentInstanceId, ComponentId> instances_;
  ComponentId nextId_ = 1;
  ComponentInstanceId nextInstance_ = 0x80000001u;
  bool failCodecList_ = false;
};

namespace testing {
// Removes every component of the given type (for instance the graphics
// exporters, whose absence marks a broken engine install).
void RemoveComponentsOfType(std::uint32_t type);
// Restores the built-in component set.
void ResetComponents();

// A codec component as a test wants it, for cases the engine's own codecs
// cannot show (another maker, a chosen version, a 'cpix' list, a component
// that is missing or does not open).
struct CodecComponent {
  std::uint32_t type = kDecompressorType;  // 'imdc' or 'imco'
  std::uint32_t codec = 0;                 // subtype
  std::uint32_t vendor = kEngineManufacturer;
  std::int32_t version = 0x00010000;
  std::string name = "Test codec";
  std::vector<std::uint32_t> cpix;  // written as the 'cpix' resource with ID 1
  bool hasCpix = true;              // false: no 'cpix' resource at all
  bool missing = false;             // flagged cmpIsMissing
  bool opens = true;
};
// Registers the component after those already there; its id.
ComponentId InstallCodecComponent(const CodecComponent& component);
// Removes every decompressor and compressor, leaving the other components.
void RemoveCodecComponents();
// While set, asking for the codec list fails.
void SetCodecListFailure(bool fail);
}  // namespace testing

// The 'cpix' resource bytes of a list of pixel formats.
std::vector<std::uint8_t> PixelFormatsResource(const std::vector<std::uint32_t>& formats);

}  // namespace media
