/*
 * Gets its text from the host library's number formatter and narrows it to an 8-bit string.
 */
#include "plugin/analysis/NumberToText.h"

#include "platform/quillon/NumberToString.h"
#include "platform/tessel/StringUtils.h"

namespace reelwick {

std::string NumberToText(double value, std::int32_t digits) {
  return Tessel::MakeStdString(quillon::utility::NumberToString(value, 1, digits));
}

}  // namespace reelwick
