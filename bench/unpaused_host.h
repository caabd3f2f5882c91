#pragma once

#include <cstdint>
#include <memory>

#include "bench/forwarding_host.h"

namespace kelvato::bench {

/// The real host with the waiting taken out: every operation goes to
/// `real` except the clocks, which read a fake time that only sleepFor
/// moves, so a timed pause costs no wall time.
class UnpausedHost : public ForwardingHost {
 public:
  using ForwardingHost::ForwardingHost;

  double monotonicSeconds() override;
  std::int64_t localTimeOfDayMicros() override;
  void sleepFor(double seconds) override;

  /// The seconds the run would have waited, summed over every sleep.
  double pausedSeconds() const;

 private:
  std::int64_t sleptMicros_ = 0;
};

}  // namespace kelvato::bench
