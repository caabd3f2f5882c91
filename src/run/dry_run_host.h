#pragma once

#include <memory>

#include "host/host.h"

namespace kelvato {

/// The host of a dry run over `real`, which must outlive it: whatever reads,
/// asks or shows is done by `real` as in a run (the board's lock included),
/// and whatever would write is done on a copy and reported as done. So
/// the run goes as it would, screens, reasons and exit status included,
/// and creates, changes and removes no file of the board. The file written
/// last reads back as written, from its copy, under the same DOS path (a
/// backup, as the list is rewritten from it); one written before it reads
/// as the board has it, so no more than about a list and its backup are
/// ever held. A copy is held in memory up to 64 KiB and in a scratch file
/// of `real` past that (Host::createScratchFile), so the memory a dry run
/// takes does not grow with a list's size; a scratch file that cannot be
/// made or written fails the run with its own reason, as a file of the
/// board that cannot be written fails a run. What each host operation does
/// in a dry run is decided once per operation in dry_run_host.cc; an
/// operation without its decision does not compile.
std::unique_ptr<Host> makeDryRunHost(Host& real);

}  // namespace kelvato
