#include "format/round_to_whole.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "base/failure.h"

namespace kelvato {
namespace {

struct Bounds {
  double lowest;
  double highest;
  const char* name;
};

Bounds boundsOf(WholeRange range) {
  if (range == WholeRange::kColumn) {
    return {std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max(),
            "column"};
  }
  return {std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max(),
          "position"};
}

// Ties to even without relying on the floating-point environment's rounding
// mode. For |value| >= 2^52 the value is already whole and the difference 0.
double nearestTiesEven(double value) {
  const double below = std::floor(value);
  const double over = value - below;
  if (over > 0.5 || (over == 0.5 && std::fmod(below, 2.0) != 0.0)) {
    return below + 1.0;
  }
  return below;
}

std::string valueText(double value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

}  // namespace

std::int32_t roundToWhole(double value, WholeRange range) {
  const Bounds bounds = boundsOf(range);
  const double whole = std::isfinite(value) ? nearestTiesEven(value) : value;
  // Written so that NaN fails too: every comparison with it is false.
  if (!(whole >= bounds.lowest && whole <= bounds.highest)) {
    raiseFailure(FailureKind::kOverflow,
                 valueText(value) + " does not fit a whole-number " + bounds.name);
  }
  return static_cast<std::int32_t>(whole);
}

}  // namespace kelvato
