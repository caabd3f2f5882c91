#pragma once

#include <cstdint>

namespace kelvato {

/// The whole-number range a real is turned into.
enum class WholeRange {
  kColumn,    // 16-bit signed
  kPosition,  // 32-bit signed
};

/// Rounds to the nearest whole number, ties to even. Raises Failure(kOverflow)
/// when the result lies outside `range`.
std::int32_t roundToWhole(double value, WholeRange range);

}  // namespace kelvato
