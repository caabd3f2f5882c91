#pragma once

#include <memory>
#include <string_view>

#include "host/host.h"
#include "module/rt_abi.h"

namespace kelvato {

/// The host behind a run-time support table: every call goes through the
/// table, and a failure it reports comes back as Failure. The table must
/// outlive the host. Raises Failure when the module cannot make its host.
std::unique_ptr<Host> makeRtHost(const kelvato_rt_table& table, std::string_view commandLine);

}  // namespace kelvato
