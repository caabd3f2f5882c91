#include "base/nearest_word.h"

#include <algorithm>
#include <numeric>
#include <vector>

#include "base/ascii.h"

namespace kelvato {

namespace {

template <typename Words>
std::string_view nearestOf(std::string_view word, const Words& candidates) {
  std::string_view nearest;
  std::size_t fewest = 0;
  bool found = false;
  for (const auto& candidate : candidates) {
    const std::size_t edits = editDistance(word, candidate);
    if (!found || edits < fewest) {
      nearest = candidate;
      fewest = edits;
      found = true;
    }
  }
  return nearest;
}

}  // namespace

std::size_t editDistance(std::string_view a, std::string_view b) {
  // One row of the table at a time: row[j] is the distance from the first
  // i bytes of `a` to the first j bytes of `b`.
  std::vector<std::size_t> row(b.size() + 1);
  std::iota(row.begin(), row.end(), std::size_t{0});
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      const bool same = toAsciiUpper(a[i - 1]) == toAsciiUpper(b[j - 1]);
      row[j] = std::min({above + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

std::string_view nearestWord(std::string_view word, std::span<const std::string_view> candidates) {
  return nearestOf(word, candidates);
}

std::string_view nearestWord(std::string_view word, std::span<const std::string> candidates) {
  return nearestOf(word, candidates);
}

}  // namespace kelvato
