#pragma once
#include "plugin/hostsdk/HostContext.h"

namespace reelwick {

// Base of the host SDK's per-file importer objects. The host knows two virtual
// operations, in this order: the deleting destructor and SetContext.
template <typename Derived>
class VtImportModule {
 public:
  VtImportModule() = default;
  VtImportModule(const VtImportModule&) = delete;
  VtImportModule& operator=(const VtImportModule&) = delete;
  virtual ~VtImportModule() = default;

  virtual void SetContext(host::HostContext* newContext) { context = newContext; }

  host::HostContext* context = nullptr;
};

}  // namespace reelwick
