#pragma once

#include <cstdint>
#include <memory>

#include "host/host.h"

namespace kelvato::bench {

/// The real host with the waiting taken out: files, terminal, speaker,
/// environment, command line and signals go to `real`; the clocks read a
/// fake time that only sleepFor moves, so a timed pause costs no wall time.
class UnpausedHost : public Host {
 public:
  explicit UnpausedHost(std::unique_ptr<Host> real);

  std::unique_ptr<HostFile> openForReading(std::string_view dosPath) override;
  std::unique_ptr<HostFile> createForWriting(std::string_view dosPath) override;
  std::string environment(std::string_view name) override;
  std::string commandLineText() override;
  Terminal& terminal() override;
  void startTone(double hertz, double seconds) override;
  int pendingSignal() override;

  double monotonicSeconds() override;
  std::int64_t localTimeOfDayMicros() override;
  void sleepFor(double seconds) override;

  /// The seconds the run would have waited, summed over every sleep.
  double pausedSeconds() const;

 private:
  std::unique_ptr<Host> real_;
  std::int64_t sleptMicros_ = 0;
};

}  // namespace kelvato::bench
