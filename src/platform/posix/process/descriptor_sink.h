#pragma once

#include <string>

#include "platform/common/byte_sink.h"

namespace kelvato {

/// A sink that writes all its bytes to descriptor `fd`, raising Failure (kIo,
/// "<name>: <reason>") when a write fails.
ByteSink descriptorSink(int fd, std::string name);

}  // namespace kelvato
