#pragma once

#include <string>
#include <string_view>

#include "console/console.h"
#include "host/host.h"

namespace kelvato {

/// The whole program over `host`, as the command-line text asks
/// (run/command_options.h): the usage or the version, touching no file; a
/// usage error (a bad option, a KELVATO_HOLD that is neither 1 nor 0, or a
/// KELVATO_RUN_AS that names no user the run may take the rights of): one
/// line on the error stream, nothing else; or runBoard, for real or as a
/// dry run, which ends with a line on the error stream saying that nothing
/// was written. Before either, the host settles whose rights the run works
/// with (Host::takeBoardRights); when it cannot, one line says why and
/// nothing of the board is opened. Returns the exit status
/// (base/exit_status.h); never throws.
int runProgram(Host& host, std::string_view programName);

/// What a run over the board is given besides the host.
struct RunSettings {
  std::string_view titleText;  // what the header title is made from
  Holding holding = Holding::kHeld;
};

/// The DOS path of the board's SFFAREA.DAT, in the directory SFPATH names.
std::string areaFilePath(Host& host);

/// The run over the board: banner, every area of SFFAREA.DAT, the summary.
/// Every error screen and skipped area also gets one line on the host's
/// error stream, starting with `programName`. Returns the exit status;
/// never throws.
int runBoard(Host& host, std::string_view programName, const RunSettings& settings);

}  // namespace kelvato
