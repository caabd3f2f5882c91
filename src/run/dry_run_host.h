#pragma once

#include <memory>

#include "host/host.h"

namespace kelvato {

/// The host of a dry run over `real`, which must outlive it: whatever reads,
/// asks or shows is done by `real` as in a run (the board's lock included),
/// and whatever would write is done on a copy in memory and reported as
/// done. So the run goes as it would, screens, reasons and exit status
/// included, and creates, changes and removes no file. The file written
/// last reads back as written, from its copy, under the same DOS path (a
/// backup, as the list is rewritten from it); one written before it reads
/// as the board has it, so no more than about a list and its backup are
/// ever held. What each host operation does in a dry run is decided once
/// per operation in dry_run_host.cc; an operation without its decision
/// does not compile.
std::unique_ptr<Host> makeDryRunHost(Host& real);

}  // namespace kelvato
