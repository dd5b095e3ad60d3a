#pragma once
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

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

// Components are named by a stable id, never by address, so that a handle
// held by a caller stays harmless after the registry changes. 0 is "none".
using ComponentId = std::uint32_t;

struct ComponentEntry {
  ComponentId id = 0;
  ComponentDescription description;  // flagsMask unused for registered entries
  std::string name;
  std::string info;
  std::int32_t version = 0;
  bool opens = true;  // false: OpenComponent fails for it
};

class ComponentRegistry {
 public:
  static ComponentRegistry& Instance();

  // The next component after `after` (0 = from the start) that matches.
  ComponentId FindNext(ComponentId after, const ComponentDescription& looking) const;
  bool Get(ComponentId id, ComponentEntry& out) const;
  std::size_t Count(const ComponentDescription& looking) const;

  ComponentId Register(ComponentEntry entry);
  bool Unregister(ComponentId id);
  // Drops every component and registers the built-in set again.
  void Reset();

 private:
  ComponentRegistry();
  void RegisterBuiltIns();
  static bool Matches(const ComponentEntry& entry, const ComponentDescription& looking);

  mutable std::mutex mutex_;
  std::vector<ComponentEntry> entries_;  // in registration order
  ComponentId nextId_ = 1;
};

namespace testing {
// Removes every component of the given type (for instance the graphics
// exporters, whose absence marks a broken engine install).
void RemoveComponentsOfType(std::uint32_t type);
// Restores the built-in component set.
void ResetComponents();
}  // namespace testing

}  // namespace media
