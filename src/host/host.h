#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/stop_request.h"
#include "host/host_file.h"
#include "host/host_operations.h"
#include "host/terminal.h"

namespace kelvato {

/// Everything the system needs from the machine it runs on: files under
/// DOS-style paths, the terminal, the speaker, the clocks, the environment,
/// the command line, stop requests and the error stream; the operations are
/// listed in host/host_operations.h. The logic reaches the OS only through
/// this, so tests can hand it a fake (in-memory files, a clock that advances
/// when slept on, a log of tones) and kelvato1 can take it from its module.
class Host {
 public:
  virtual ~Host() = default;

  /// The terminal the console is shown on; lives as long as the host.
  virtual Terminal& terminal() = 0;

  KELVATO_DECLARE_OPERATIONS_OF(Host)
};

}  // namespace kelvato
