#pragma once
#include <functional>
#include <string>

namespace Tessel {

// Shows the text of an exception that escaped a plug-in. The first call for a
// given flag sets it, so a host that keeps hitting the same fault is told once.
// Returns true only when the host asked for the exception to be rethrown.
bool ThrowAfterUnhandledExceptionAlert(bool& alerted, const std::string& text);

// Host-side configuration of the alert. With no sink the text goes to standard
// error.
using AlertSink = std::function<void(const std::string&)>;
void SetAlertSink(AlertSink sink);
void SetRethrowAfterAlert(bool rethrow);

}  // namespace Tessel
