#include "plugin/dv/DVInfo.h"

#include <cstring>

#include "plugin/dv/CDVFrame.h"
#include "plugin/hostsdk/DVInfoRecord.h"
#include "plugin/hostsdk/ReturnCodes.h"

namespace reelwick {

std::int32_t ReadDVInfo(const std::uint8_t* frame, std::int32_t frameSize, void* record) {
  if (record == nullptr) return rc::kUnsupported;
  CDVFrame dv(frame, frameSize);
  std::int32_t hours = 0, minutes = 0, seconds = 0;
  if ((dv.GetRecordingTime(&hours, &minutes, &seconds) & 0xFFFF) == 0xFFFF) return rc::kUnsupported;
  std::int32_t day = 0, month = 0, year = 0;
  if ((dv.GetRecordingDate(&day, &month, &year) & 0xFFFF) == 0xFFFF) return rc::kUnsupported;

  host::DVInfoRecord info{};
  info.day = day;
  info.month = month;
  info.year = year;
  info.hour = hours;
  info.minute = minutes;
  info.second = static_cast<double>(seconds);
  // The host's block carries no alignment promise.
  std::memcpy(record, &info, sizeof info);
  return rc::kSuccess;
}

}  // namespace reelwick
