#include "plugin/analysis/ReportText.h"

#include <cstring>
#include <limits>
#include <string>

#include "plugin/analysis/HandleLock.h"
#include "platform/quillon/Localizer.h"
#include "platform/tessel/StringUtils.h"

namespace reelwick {
namespace {

bool CanResize(const host::MemoryServices* memory) {
  return memory && memory->getHandleSize && memory->setHandleSize;
}

// Grows report to hold its text (length bytes), CR LF, the given bytes and a
// NUL, and writes them there.
bool AppendAfter(host::HostHandle report, std::int32_t length, const char* bytes, std::size_t count,
                 const host::MemoryServices* memory) {
  const std::int64_t size = std::int64_t{length} + static_cast<std::int64_t>(count) + 3;
  if (size > std::numeric_limits<std::int32_t>::max()) return false;
  if (memory->setHandleSize(report, static_cast<std::int32_t>(size)) != 0) return false;
  HandleLock lock(memory, report);
  char* data = lock.Data();
  if (!data) return false;
  data[length] = '\r';
  data[length + 1] = '\n';
  if (count > 0) std::memcpy(data + length + 2, bytes, count);
  data[length + 2 + static_cast<std::int64_t>(count)] = '\0';
  return true;
}

}  // namespace

std::int32_t ReportTextLength(host::HostHandle report, const host::MemoryServices* memory) {
  if (!report || !memory || !memory->getHandleSize) return 0;
  const std::int32_t size = memory->getHandleSize(report);
  if (size <= 0) return 0;
  HandleLock lock(memory, report);
  if (!lock.Data()) return 0;
  return static_cast<std::int32_t>(strnlen(lock.Data(), static_cast<std::size_t>(size)));
}

bool AppendTextLine(host::HostHandle report, const char* text, const host::MemoryServices* memory) {
  if (!report || !text || !CanResize(memory)) return false;
  // The text's last character goes: the line feed the localized headings
  // end in. A multi-byte character goes whole, so the report stays well
  // formed. The report keeps all of its own text: before a heading it ends
  // in the CR LF of a blank line, and taking its last character would
  // leave a CR alone there (and would eat text of a report not ending in
  // a line break).
  std::size_t t = std::strlen(text);
  while (t > 0 && (static_cast<unsigned char>(text[t - 1]) & 0xC0) == 0x80) --t;
  if (t > 0) --t;
  return AppendAfter(report, ReportTextLength(report, memory), text, t, memory);
}

bool AppendLocalizedLine(host::HostHandle report, const char* key, const host::MemoryServices* memory) {
  if (!key) return false;
  const std::string text = Tessel::MakeStdString(quillon::config::Localizer::Get().GetText(key));
  return AppendTextLine(report, text.c_str(), memory);
}

bool AppendLineBreak(host::HostHandle report, const host::MemoryServices* memory) {
  if (!report || !CanResize(memory)) return false;
  return AppendAfter(report, ReportTextLength(report, memory), nullptr, 0, memory);
}

bool AppendTextBlock(host::HostHandle report, host::HostHandle block, const host::MemoryServices* memory) {
  if (!block || block == report) return false;
  bool grown = false;
  if (report && CanResize(memory)) {
    const std::int32_t blockLength = ReportTextLength(block, memory);
    // Copy out first: growing the report may move blocks about.
    std::string blockText;
    {
      HandleLock lock(memory, block);
      if (lock.Data()) blockText.assign(lock.Data(), static_cast<std::size_t>(blockLength));
    }
    grown = AppendAfter(report, ReportTextLength(report, memory), blockText.data(), blockText.size(), memory);
  }
  if (memory && memory->disposeHandle) memory->disposeHandle(block);
  return grown;
}

}  // namespace reelwick
