#pragma once

#include <memory>

#include "host/host.h"
#include "host/rt_abi.h"

namespace kelvato {

/// The host behind a run-time support table: every call goes through the
/// table, and a failure coming back as a status is raised as Failure again.
/// Raises Failure when the module cannot create its host.
std::unique_ptr<Host> makeRtHost(const kelvato_rt_table& table, int argc, char** argv);

}  // namespace kelvato
