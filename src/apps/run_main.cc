#include "apps/run_main.h"

#include <cstdio>
#include <exception>

#include "base/exit_status.h"
#include "module/rt_host.h"
#include "platform/common/platform_host.h"
#include "run/command_options.h"
#include "run/program_info.h"
#include "run/run.h"

namespace kelvato {

int runMain(const kelvato_rt_table& table, int argc, char** argv, const char* programName) {
  try {
    auto host = makeRtHost(table, programCommandLine(argc, argv));
    const int status = runProgram(*host, programName);
    host->terminal().finish();
    return status;
  } catch (const std::exception& error) {
    // Only the host's own start can get here; the run reports its failures itself.
    std::fprintf(stderr, "%s: %s\n", programName, error.what());
    return kExitFailed;
  }
}

std::optional<int> answerWithoutSupport(int argc, char** argv, const char* programName) {
  const Request request = readCommandOptions(programCommandLine(argc, argv)).request;
  if (request != Request::kUsage && request != Request::kVersion) return std::nullopt;
  const InfoRequest info = request == Request::kUsage ? InfoRequest::kUsage : InfoRequest::kVersion;
  // The same bytes as the console's plain rendering of the text.
  if (writeStandardOutput(infoText(info, programName))) return kExitDone;
  std::fprintf(stderr, "%s: standard output: cannot be written\n", programName);
  return kExitFailed;
}

}  // namespace kelvato
