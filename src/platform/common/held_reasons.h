#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kelvato {

/// The reason lines of a run whose error stream is the terminal the console
/// is drawn on: kept, so that none lands inside the drawn screen or is wiped
/// by a clear, and written once the terminal is restored.
class HeldReasons {
 public:
  /// Lines kept at most; the rest are only counted.
  static constexpr std::size_t kMostLines = 100;

  void hold(std::string_view line);

  /// The lines held, in the order they came, then one line with the number
  /// left out when there were more; nothing is held afterwards.
  std::vector<std::string> release();

 private:
  std::vector<std::string> lines_;
  std::size_t leftOut_ = 0;
};

}  // namespace kelvato
