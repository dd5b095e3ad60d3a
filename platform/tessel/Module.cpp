/*
 * Finds resources in a library's table and counts the loans. A lookup returns the entry's own
 * pointer without copying the bytes, so the ModuleInstance, its table and the data must outlive
 * their use.
 */
#include "platform/tessel/Module.h"

#include <string_view>

namespace Tessel {

bool Module::Create(const ModuleInstance* instance, ObjectPtr<Module, AtomicValue>& out) {
  if (instance == nullptr) return false;
  // The object's count starts at zero; this ObjectPtr takes the first reference.
  out = ObjectPtr<Module, AtomicValue>(new Module(instance));
  return true;
}

std::string Module::Name() const { return instance_->name ? instance_->name : ""; }

ResourceData Module::LoadResource(std::int32_t id, const char16_t* type) const {
  if (type == nullptr) return {};
  const std::u16string_view wanted(type);
  for (std::size_t i = 0; i < instance_->resourceCount; ++i) {
    const ResourceEntry& entry = instance_->resources[i];
    // The language is not compared: the first entry with this id and type wins.
    if (entry.id == id && entry.type != nullptr && wanted == std::u16string_view(entry.type)) {
      ++outstanding_;
      return {entry.data, entry.size};
    }
  }
  return {};
}

void Module::ReleaseResource(const ResourceData& resource) const {
  if (resource.data != nullptr) --outstanding_;
}

}  // namespace Tessel
