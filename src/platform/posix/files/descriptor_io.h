#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kelvato {

/// Writes all of `bytes` to descriptor `fd`, going on after EINTR and
/// waiting when a non-blocking descriptor is full. Returns 0, or the errno
/// of the write that failed; the callers raise with their own names.
int writeAllToDescriptor(int fd, std::string_view bytes);

/// "<reason of errno `error`>".
std::string systemReason(int error);

}  // namespace kelvato
