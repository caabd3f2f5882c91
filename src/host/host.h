#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "host/host_file.h"
#include "host/terminal.h"

namespace kelvato {

/// Everything the system needs from the machine it runs on: files under
/// DOS-style paths, the terminal, the speaker, the clock, the environment
/// and the command line. The logic reaches the OS only through this, so
/// tests can hand it a fake (in-memory files, a clock that advances when
/// slept on, a log of tones) and kelvato1 can take it from its module.
/// Every operation that can fail raises Failure; none returns error codes.
class Host {
 public:
  virtual ~Host() = default;

  /// Opens an existing regular file for reading (text or positioned binary);
  /// never creates anything. Missing files, directories and bad paths fail.
  virtual std::unique_ptr<HostFile> openForReading(std::string_view dosPath) = 0;

  /// Opens a file for writing, created when missing and emptied when present.
  virtual std::unique_ptr<HostFile> createForWriting(std::string_view dosPath) = 0;

  /// The value of an environment variable by exact name; empty when absent.
  virtual std::string environment(std::string_view name) = 0;

  /// The command-line text after the program's name, as the platform gives
  /// it (on POSIX the arguments joined by single blanks).
  virtual std::string commandLineText() = 0;

  /// The terminal the console is shown on.
  virtual Terminal& terminal() = 0;

  /// Starts a tone and returns at once; the host switches it off after
  /// `seconds`. Queueing behind an earlier tone is the caller's business.
  virtual void startTone(double hertz, double seconds) = 0;

  /// Seconds on a clock that only moves forward (for tone lengths).
  virtual double monotonicSeconds() = 0;

  /// The local time of day in microseconds since midnight (0 to 86,399,999,999).
  virtual std::int64_t localTimeOfDayMicros() = 0;

  /// Sleeps about `seconds`; may return early when a signal arrives.
  virtual void sleepFor(double seconds) = 0;

  /// The number of a terminating signal (SIGINT, SIGTERM, SIGHUP) that has
  /// arrived and not yet been acted on, else 0.
  virtual int pendingSignal() = 0;
};

}  // namespace kelvato
