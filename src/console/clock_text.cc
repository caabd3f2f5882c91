#include "console/clock_text.h"

#include <array>
#include <cstdio>

namespace kelvato {

namespace {
constexpr std::int64_t kHalfSecond = kMicrosPerSecond / 2;
constexpr std::int64_t kSecondsPerDay = 24 * 60 * 60;

std::int64_t positiveModulo(std::int64_t value, std::int64_t modulus) {
  return ((value % modulus) + modulus) % modulus;
}
}  // namespace

std::string clockTextAt(std::int64_t micros) {
  const std::int64_t seconds =
      positiveModulo((micros + kHalfSecond) / kMicrosPerSecond, kSecondsPerDay);
  std::array<char, sizeof "hh:mm:ss"> text{};
  std::snprintf(text.data(), text.size(), "%02d:%02d:%02d", static_cast<int>(seconds / 3600),
                static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
  return text.data();
}

std::int64_t microsUntilClockTextChanges(std::int64_t micros) {
  // The rounded second turns over where the fraction reaches one half.
  const std::int64_t sinceTurn = positiveModulo(micros - kHalfSecond, kMicrosPerSecond);
  return kMicrosPerSecond - sinceTurn;
}

}  // namespace kelvato
