#pragma once

#include <sys/types.h>

#include <functional>

namespace kelvato::support {

/// The ordinary user the tests switch to: "nobody".
inline constexpr uid_t kOrdinaryUser = 65534;
inline constexpr gid_t kOrdinaryGroup = 65534;

/// Runs `body` in a child process that has dropped to `uid`/`gid` (no
/// supplementary groups), for cases only an ordinary user meets while the
/// suite runs as root. Its return value is the child's exit status; -1 when
/// the child could not switch or died.
int runAs(uid_t uid, gid_t gid, const std::function<int()>& body);

}  // namespace kelvato::support
