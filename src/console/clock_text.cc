#include "console/clock_text.h"

#include <array>
#include <cstdio>

namespace kelvato {

namespace {
constexpr std::int64_t kHalfSecond = kMicrosPerSecond / 2;

// Floor division and its remainder (0 to modulus - 1), for times before
// midnight as well as after.
std::int64_t floorDivide(std::int64_t value, std::int64_t modulus) {
  const std::int64_t quotient = value / modulus;
  return value % modulus < 0 ? quotient - 1 : quotient;
}

std::int64_t positiveModulo(std::int64_t value, std::int64_t modulus) {
  const std::int64_t rest = value % modulus;
  return rest < 0 ? rest + modulus : rest;
}
}  // namespace

std::string clockTextAt(std::int64_t micros) {
  // Rounded to the nearest second without forming micros + half a second,
  // which could overflow.
  const std::int64_t whole = positiveModulo(floorDivide(micros, kMicrosPerSecond), kSecondsPerDay);
  const bool roundsUp = positiveModulo(micros, kMicrosPerSecond) >= kHalfSecond;
  const std::int64_t seconds = (whole + (roundsUp ? 1 : 0)) % kSecondsPerDay;
  std::array<char, sizeof "hh:mm:ss"> text{};
  std::snprintf(text.data(), text.size(), "%02d:%02d:%02d", static_cast<int>(seconds / 3600),
                static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
  return text.data();
}

std::int64_t microsUntilClockTextChanges(std::int64_t micros) {
  // The rounded second turns over where the fraction reaches one half.
  const std::int64_t sinceTurn =
      (positiveModulo(micros, kMicrosPerSecond) + kMicrosPerSecond - kHalfSecond) %
      kMicrosPerSecond;
  return kMicrosPerSecond - sinceTurn;
}

}  // namespace kelvato
