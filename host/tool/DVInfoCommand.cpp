#include <cstring>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <string>

#include "host/tool/ToolSupport.h"
#include "platform/quillon/Utf.h"
#include "plugin/hostsdk/DVInfoRecord.h"
#include "plugin/hostsdk/Records.h"
#include "plugin/hostsdk/Selectors.h"

namespace reelwick::tool {
namespace {

namespace sel = reelwick::sel;

int DVInfo(const Arguments& args) {
  HostOptions options;
  std::string file;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i].rfind("--", 0) == 0) {
      std::string message;
      if (!ParseHostOption(args, i, options, message)) return Fail("dvinfo", message, kExitUsage);
    } else if (file.empty()) {
      file = args[i];
    } else {
      return Fail("dvinfo", "takes one file, not also \"" + args[i] + "\"", kExitUsage);
    }
  }
  if (file.empty()) return Fail("dvinfo", "needs a file", kExitUsage);
  ApplyHostOptions(options);

  refhost::HostSession session;
  if (!StartPlugin(session, "dvinfo")) return kExitFailed;
  std::int32_t result = 0;
  std::int32_t described = 0;
  host::DVInfoRecord record;
  {
    // As a host: open and describe before asking anything else.
    DescribedFile opened(session, AbsolutePath(file));
    if (opened.Object() == nullptr) {
      session.Shutdown();
      return FailOpen("dvinfo", file, opened.OpenResult());
    }
    described = opened.DescribeResult();
    std::memset(&record, 0xA5, sizeof record);
    result = session.Call(sel::SelGetDVInfo, &record, opened.Object());
  }
  session.Shutdown();
  std::cout << "describe result: " << described << "\n"
            << "dv info result: " << result << "\n";
  if (result != 0) {
    return Fail("dvinfo", file + ": no recording date and time was read " + DescribeCode(result) +
                              " (it is read from the first frame of a DV video track)");
  }
  const std::int32_t day = record.day, month = record.month, year = record.year;
  const std::int32_t hour = record.hour, minute = record.minute;
  const double second = record.second;
  std::cout << std::setfill('0') << "recorded: " << std::setw(4) << year << "-" << std::setw(2) << month << "-"
            << std::setw(2) << day << " " << std::setw(2) << hour << ":" << std::setw(2) << minute << ":"
            << std::setw(2) << static_cast<int>(second) << "\n";
  return 0;
}

const CommandRegistrar kRegistrar({"dvinfo", "FILE [--app-type N]",
                                   "print the recording date and time the plug-in reads from a DV file's first frame",
                                   &DVInfo});

}  // namespace
}  // namespace reelwick::tool
