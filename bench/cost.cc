/*
 * Sums the user and system processor time that getrusage reports for this process, in fractional
 * seconds.
 */
#include "bench/cost.h"

#include <sys/resource.h>

namespace kelvato::bench {

namespace {

double seconds(const timeval& time) {
  // 2 s and 500000 us give 2.5.
  return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

}  // namespace

double processCpuSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

}  // namespace kelvato::bench
