#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/tessel/ObjectPtr.h"

namespace Tessel {

// One resource compiled into a library: a type name (such as "TEXT"), a
// numeric id, a language and the bytes.
struct ResourceEntry {
  const char16_t* type;
  std::int32_t id;
  std::uint16_t language;
  const void* data;
  std::size_t size;
};

// What a library hands to Module::Create in place of its instance handle: its
// name and the table of its resources.
struct ModuleInstance {
  const char* name;
  const ResourceEntry* resources;
  std::size_t resourceCount;
};

// A loaded resource: the bytes stay owned by the module; Release only ends the
// loan, so every successful load is paired with one release.
struct ResourceData {
  const void* data = nullptr;
  std::size_t size = 0;
};

class Module : public RefCounted<AtomicValue> {
 public:
  // Creates the module object for a library and stores a reference in out.
  static bool Create(const ModuleInstance* instance, ObjectPtr<Module, AtomicValue>& out);

  const ModuleInstance* Instance() const { return instance_; }
  std::string Name() const;

  // Finds a resource by numeric id and UTF-16 type name; null data when the
  // library has none.
  ResourceData LoadResource(std::int32_t id, const char16_t* type) const;
  void ReleaseResource(const ResourceData& resource) const;

  // Loans that have not been released yet; a leak shows here.
  std::int32_t OutstandingResources() const { return outstanding_; }

 private:
  explicit Module(const ModuleInstance* instance) : instance_(instance) {}
  const ModuleInstance* instance_;
  mutable std::atomic<std::int32_t> outstanding_{0};
};

}  // namespace Tessel
