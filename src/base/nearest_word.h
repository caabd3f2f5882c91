#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace kelvato {

/// How many bytes must be put in, taken out or changed to turn `a` into
/// `b`, ASCII letters compared without regard to case ("-N" is "-n").
std::size_t editDistance(std::string_view a, std::string_view b);

/// Of `candidates`, the one fewest edits (editDistance) away from `word`,
/// the first of those equally near; empty when there are none.
std::string_view nearestWord(std::string_view word, std::span<const std::string_view> candidates);
std::string_view nearestWord(std::string_view word, std::span<const std::string> candidates);

}  // namespace kelvato
