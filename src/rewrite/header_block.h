#pragma once

#include <array>
#include <string>
#include <string_view>

namespace kelvato {

inline constexpr int kHeaderWidth = 77;  // bytes of every header line before any count overflows
inline constexpr std::size_t kHeaderLines = 7;
/// The longest text centreText places inside the frame, from column 3 to
/// 74; one byte more starts at column 2, over the left side.
inline constexpr std::size_t kLongestCentredText = 72;

/// Overwrites, from 1-based column `start`, min(`length`, 78 - `start`, size of
/// `text`) bytes of the 77-byte `line` with the first bytes of `text`. Raises
/// Failure(kIllegalCall) when `start` is outside 1-77 or `length` is negative.
void placeText(std::string& line, int start, int length, std::string_view text);

/// Places `text` centred on column 39 (start |39 - L/2|, ties to even); an
/// empty text changes nothing. Raises like placeText when the start falls
/// outside the line (titles of 77-79 or 233 and more bytes).
void centreText(std::string& line, std::string_view text);

/// The seven lines of the boxed header of an area's list, without line ends.
std::array<std::string, kHeaderLines> headerBlockLines(std::string_view commandTitle,
                                                       float areaNumber, std::string_view name,
                                                       float areaFiles, float areaBytes);

}  // namespace kelvato
