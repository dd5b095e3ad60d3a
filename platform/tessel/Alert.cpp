#include "platform/tessel/Alert.h"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace Tessel {
namespace {
std::mutex& SinkMutex() {
  static std::mutex m;
  return m;
}
AlertSink& Sink() {
  static AlertSink sink;
  return sink;
}
std::atomic<bool> gRethrow{false};
}  // namespace

bool ThrowAfterUnhandledExceptionAlert(bool& alerted, const std::string& text) {
  alerted = true;
  {
    std::lock_guard<std::mutex> lock(SinkMutex());
    if (Sink()) {
      Sink()(text);
    } else {
      std::fputs(text.c_str(), stderr);
      std::fflush(stderr);
    }
  }
  return gRethrow.load();
}

void SetAlertSink(AlertSink sink) {
  std::lock_guard<std::mutex> lock(SinkMutex());
  Sink() = std::move(sink);
}

void SetRethrowAfterAlert(bool rethrow) { gRethrow.store(rethrow); }

}  // namespace Tessel
