#pragma once

#include <filesystem>

namespace kelvato::bench {

/// The programs under measurement and the scratch directory, as the build
/// placed them.
inline const std::filesystem::path kKelvato2 = KELVATO_BENCH_KELVATO2;
inline const std::filesystem::path kKelvato1 = KELVATO_BENCH_KELVATO1;
inline const std::filesystem::path kDemoBoard = KELVATO_BENCH_DEMO_BOARD;
inline const std::filesystem::path kScratch = KELVATO_BENCH_SCRATCH;

}  // namespace kelvato::bench
