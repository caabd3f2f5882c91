#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace kelvato {

/// Where a terminal rendering sends its bytes; raises Failure when they
/// cannot be written.
using ByteSink = std::function<void(std::string_view bytes)>;

/// A sink that writes all its bytes to descriptor `fd`, raising Failure (kIo,
/// "<name>: <reason>") when a write fails.
ByteSink descriptorSink(int fd, std::string name);

}  // namespace kelvato
