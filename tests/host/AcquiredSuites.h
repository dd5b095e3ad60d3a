#pragma once
#include <gtest/gtest.h>

#include "host/ReferenceHost.h"
#include "plugin/hostsdk/HostContext.h"
#include "plugin/hostsdk/Suites.h"

namespace reelwick::hosttest {

// The host's suites as the plug-in gets them: through the broker of the
// call context, by name and version, with nothing registered by the test.
struct AcquiredSuites {
  const host::VPixSuite* vpix = nullptr;
  const host::VPix2Suite* vpix2 = nullptr;
  const host::VPixCreator2Suite* creator = nullptr;
  const host::LegacySuite* legacy = nullptr;

  template <typename Suite>
  static const Suite* Acquire(const char* name, std::int32_t version) {
    host::SuiteBroker* broker = host::Broker(refhost::ReferenceHost::Instance().Context());
    const void* suite = nullptr;
    if (broker == nullptr || broker->acquireSuite(name, version, &suite) != 0) return nullptr;
    return static_cast<const Suite*>(suite);
  }

  static AcquiredSuites FromBroker() {
    AcquiredSuites suites;
    suites.vpix = Acquire<host::VPixSuite>(host::kVPixSuiteName, host::kVPixSuiteVersion);
    suites.vpix2 = Acquire<host::VPix2Suite>(host::kVPix2SuiteName, host::kVPix2SuiteVersion);
    suites.creator = Acquire<host::VPixCreator2Suite>(host::kVPixCreator2SuiteName, host::kVPixCreator2SuiteVersion);
    suites.legacy = Acquire<host::LegacySuite>(host::kLegacySuiteName, host::kLegacySuiteVersion);
    return suites;
  }
};

}  // namespace reelwick::hosttest
