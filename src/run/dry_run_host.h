#pragma once

#include <memory>

#include "host/host.h"

namespace kelvato {

/// The host of a dry run over `real`, which must outlive it: what reads,
/// asks or shows is done by `real` as in a run (the board's lock included);
/// what would write goes to a copy and is reported as done, so the run goes
/// as it would, screens and exit status included, and changes no file of
/// the board. Only the file written last is kept and reads back as written
/// (a backup, as the list is rewritten from it); others read as the board
/// has them. A copy is held in memory up to 64 KiB and in a scratch file of
/// `real` past that; a scratch file that cannot be made or written fails
/// the run with its own reason.
std::unique_ptr<Host> makeDryRunHost(Host& real);

}  // namespace kelvato
