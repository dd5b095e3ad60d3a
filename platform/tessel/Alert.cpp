/*
 * Delivers the text of an escaped exception to the configured sink, or to standard error, and
 * reports whether to rethrow. Alerts and setters alike reach their settings through the
 * process-wide share; the Own functions hold this module's instances, built on first use.
 */
#include "platform/tessel/Alert.h"

#include <atomic>
#include <cstdio>
#include <mutex>

#include "platform/process/OwnState.h"
#include "platform/process/ProcessShare.h"

namespace Tessel {

std::mutex& OwnAlertMutex() {
  static std::mutex m;
  return m;
}
AlertSink& OwnAlertSink() {
  static AlertSink sink;
  return sink;
}
std::atomic<bool>& OwnRethrowAfterAlert() {
  static std::atomic<bool> rethrow{false};
  return rethrow;
}

namespace {
// The host's settings, wherever the host keeps them: an alert raised in a
// plug-in goes where the host said.
std::mutex& SinkMutex() { return *reelwick::platform::Share().alertMutex; }
AlertSink& Sink() { return *reelwick::platform::Share().alertSink; }
std::atomic<bool>& Rethrow() { return *reelwick::platform::Share().rethrowAfterAlert; }
}  // namespace

bool ThrowAfterUnhandledExceptionAlert(bool& alerted, const std::string& text) {
  alerted = true;
  {
    std::lock_guard<std::mutex> lock(SinkMutex());
    if (Sink()) {
      // The sink runs with the mutex held, so alerts arrive one at a time. It must not raise an
      // alert or call SetAlertSink itself, as the mutex is not recursive.
      Sink()(text);
    } else {
      std::fputs(text.c_str(), stderr);
      std::fflush(stderr);
    }
  }
  return Rethrow().load();
}

void SetAlertSink(AlertSink sink) {
  std::lock_guard<std::mutex> lock(SinkMutex());
  Sink() = std::move(sink);
}

void SetRethrowAfterAlert(bool rethrow) { Rethrow().store(rethrow); }

}  // namespace Tessel
