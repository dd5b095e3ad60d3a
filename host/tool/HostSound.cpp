/*
 * Decides whether a file's six channels reach the host as one 5.1 mix, describing it on a separate
 * object if need be, and maps WAV channel order onto the host's.
 */
#include "host/tool/HostSound.h"

#include "platform/vlt/Application.h"
#include "plugin/hostsdk/Records.h"
#include "plugin/hostsdk/Selectors.h"

namespace reelwick::tool {

std::uint32_t HostChannelFor(bool fiveOne, std::uint32_t index) {
  if (!fiveOne) return index;
  // Index 2, the centre, reads host channel 4; the index must be below 6.
  static constexpr std::uint32_t kFromHost[6] = {0, 1, 4, 5, 2, 3};  // host order L R Ls Rs C LFE
  return kFromHost[index];
}

bool ReachesHostAsFiveOne(refhost::HostSession& session, const std::u16string& path, std::uint32_t channels,
                          bool multipleSequences) {
  if (channels != 6) return false;
  if (multipleSequences) return true;  // not split, so a 5.1 mix
  VLT::Feature::SetMultipleSequences(true);
  host::OpenRecord open{};
  open.path = path.c_str();
  bool fiveOne = false;
  if (session.Call(sel::SelOpenFile, nullptr, &open) == 0 && open.object != nullptr) {
    host::PathRecord pathRecord{};
    pathRecord.path = path.c_str();
    host::FileInfoRecord info{};
    info.object = open.object;
    // Results 18 and 19 hand over one channel a sequence, so only 0 counts.
    fiveOne = session.Call(sel::SelGetInfo, &pathRecord, &info) == 0 && info.hasSound && info.channels == 6;
    session.Call(sel::SelCloseFile, nullptr, open.object);
    host::DisposeRecord dispose{0};
    session.Call(sel::SelDisposeFile, &dispose, open.object);
  }
  // Off is the state to restore, since a run with it on returned above.
  VLT::Feature::SetMultipleSequences(false);
  return fiveOne;
}

}  // namespace reelwick::tool
