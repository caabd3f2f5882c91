#pragma once

#include <cstdint>

namespace kelvato {

inline constexpr std::int64_t kMicrosPerSecond = 1'000'000;
inline constexpr std::int64_t kSecondsPerDay = 24 * 60 * 60;
inline constexpr std::int64_t kMicrosPerDay = kSecondsPerDay * kMicrosPerSecond;

/// The highest tone frequency the speaker's divisor can make, in hertz.
inline constexpr double kHighestToneHertz = 32767;

}  // namespace kelvato
