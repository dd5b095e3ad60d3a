#include "media/components/ComponentRegistry.h"

#include <algorithm>

#include "media/engine/Result.h"

namespace media {

ComponentRegistry& ComponentRegistry::Instance() {
  static ComponentRegistry registry;
  return registry;
}

ComponentRegistry::ComponentRegistry() { RegisterBuiltIns(); }

void ComponentRegistry::RegisterBuiltIns() {
  // Graphics exporters: the engine writes still images through them; their
  // presence is how clients tell a complete install.
  const auto apple = FourCC("appl");
  for (const auto& [subType, name] : {std::pair{FourCC("PNGf"), "PNG"},
                                       std::pair{FourCC("TIFF"), "TIFF"},
                                       std::pair{FourCC("JPEG"), "JPEG"}}) {
    ComponentEntry entry;
    entry.description = {FourCC("grex"), subType, apple, 0, 0};
    entry.name = name;
    entry.info = std::string(name) + " graphics exporter";
    entry.version = 0x00070600;
    entries_.push_back(entry);
    entries_.back().id = nextId_++;
  }
}

bool ComponentRegistry::Matches(const ComponentEntry& entry, const ComponentDescription& looking) {
  const auto& d = entry.description;
  if (looking.componentType != 0 && looking.componentType != d.componentType) return false;
  if (looking.componentSubType != 0 && looking.componentSubType != d.componentSubType) return false;
  if (looking.componentManufacturer != 0 && looking.componentManufacturer != d.componentManufacturer)
    return false;
  return ((d.componentFlags ^ looking.componentFlags) & looking.componentFlagsMask) == 0;
}

ComponentId ComponentRegistry::FindNext(ComponentId after, const ComponentDescription& looking) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = entries_.begin();
  if (after != 0) {
    it = std::find_if(entries_.begin(), entries_.end(),
                      [after](const ComponentEntry& e) { return e.id == after; });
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
  for (const auto& e : entries_) {
    if (e.id == id) {
      out = e;
      return true;
    }
  }
  return false;
}

std::size_t ComponentRegistry::Count(const ComponentDescription& looking) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<std::size_t>(std::count_if(
      entries_.begin(), entries_.end(), [&](const ComponentEntry& e) { return Matches(e, looking); }));
}

ComponentId ComponentRegistry::Register(ComponentEntry entry) {
  std::lock_guard<std::mutex> lock(mutex_);
  entry.id = nextId_++;
  entries_.push_back(std::move(entry));
  return entries_.back().id;
}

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
  entries_.clear();
  RegisterBuiltIns();
}

namespace testing {
void RemoveComponentsOfType(std::uint32_t type) {
  auto& registry = ComponentRegistry::Instance();
  ComponentDescription looking;
  looking.componentType = type;
  for (ComponentId id = registry.FindNext(0, looking); id != 0; id = registry.FindNext(0, looking)) {
    registry.Unregister(id);
  }
}
void ResetComponents() { ComponentRegistry::Instance().Reset(); }
}  // namespace testing

}  // namespace media
