/*
 * Registers a command that asks the plug-in when a DV file was recorded and prints the answer as
 * text or as JSON. RunOnEachDescribedFile gives the lambda a host session and a file already
 * described; one selector call then fills a guarded record, whose fields become a date text if the
 * result is 0. The result codes are printed in either form before a nonzero result is turned into
 * a failure.
 */
#include <cstring>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <string>

#include "host/GuardBytes.h"
#include "host/tool/JsonOutput.h"

#include "host/tool/ToolSupport.h"
#include "platform/quillon/Utf.h"
#include "plugin/hostsdk/DVInfoRecord.h"
#include "plugin/hostsdk/Records.h"
#include "plugin/hostsdk/Selectors.h"

namespace reelwick::tool {
namespace {

namespace sel = reelwick::sel;

int DVInfo(const CommandLine& line) {
  return RunOnEachDescribedFile("dvinfo", line, [&](refhost::HostSession& session, DescribedFile& file,
                                                   const FileTurn& turn) {
    refhost::Guarded<host::DVInfoRecord> guarded("the DV information record");
    host::DVInfoRecord& record = *guarded;
    // The record starts as a nonzero pattern, so a field the call left unwritten would print as an
    // odd number, not as a plausible zero.
    std::memset(&record, 0xA5, sizeof record);
    const std::int32_t result = session.Call(sel::SelGetDVInfo, &record, file.Object());
    std::ostringstream recorded;
    if (result == 0) {
      // The fill character stays set for the stream, but a width holds for one value, so each
      // number sets its own: 4 July 1999 at 9:05:03 gives "1999-07-04 09:05:03".
      recorded << std::setfill('0') << std::setw(4) << record.year << "-" << std::setw(2) << record.month << "-"
               << std::setw(2) << record.day << " " << std::setw(2) << record.hour << ":" << std::setw(2)
               << record.minute << ":" << std::setw(2) << static_cast<int>(record.second);
    }
    if (line.Has("--json")) {
      Json answer;
      if (turn.named) answer["file"] = turn.name;
      answer["describeResult"] = file.DescribeResult();
      answer["result"] = result;
      if (result == 0) answer["recorded"] = recorded.str();
      PrintJson(answer);
    } else {
      std::cout << "describe result: " << file.DescribeResult() << "\n"
                << "dv info result: " << result << "\n";
      if (result == 0) std::cout << "recorded: " << recorded.str() << "\n";
    }
    // This comes after the output, so a script reading the JSON still gets both result codes for a
    // file that failed.
    if (result != 0) {
      return Fail("dvinfo", turn.name + ": no recording date and time was read " + DescribeCode(result) +
                                " (it is read from the first frame of a DV video track)");
    }
    return 0;
  });
}

const CommandRegistrar kRegistrar({.name = "dvinfo",
                                   .arguments = "FILE...",
                                   .most = kMany,
                                   .missing = "needs a file",
                                   .summary = "print the recording date and time the plug-in reads from a DV "
                                              "file's first frame",
                                   .options = {{"--json", "", "one JSON object a line instead of the plain form"}},
                                   .hostOptions = true,
                                   .details = "The date and time are those the camera wrote into the frame's "
                                              "subcode and VAUX packs, in its own clock's time.",
                                   .examples = {{"dvinfo dv.dv", "the date and time a DV camera recorded the "
                                                                 "first frame at"}},
                                   .run = &DVInfo});

}  // namespace
}  // namespace reelwick::tool
