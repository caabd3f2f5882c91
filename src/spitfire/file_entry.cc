#include "spitfire/file_entry.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "base/ascii.h"
#include "spitfire/basic_number.h"

namespace kelvato {

namespace {

// Columns of an entry line, as 0-based indexes: the size field is columns
// 13-21, a separator in column 18 marks sizes of 1,000 and more, and a
// smaller size is one to three digits in columns 19-21.
constexpr std::size_t kSizeFieldStart = 12;
constexpr std::size_t kSizeFieldWidth = 9;
constexpr std::size_t kSeparator = 17;
constexpr std::size_t kSmallSizeStart = 18;
constexpr std::size_t kSmallSizeWidth = 3;
constexpr std::size_t kSizeFieldEnd = kSizeFieldStart + kSizeFieldWidth;
constexpr char kThousands = ',';

bool hasSeparator(std::string_view line) {
  return line.size() > kSeparator && line[kSeparator] == kThousands;
}

/// Name from column 1, blanks in columns 13-18, one to three digits ending
/// in column 21, nothing but a blank after them.
bool hasSmallSizeLayout(std::string_view line) {
  if (line.size() < kSizeFieldEnd || static_cast<unsigned char>(line.front()) <= ' ') return false;
  const std::string_view gap = line.substr(kSizeFieldStart, kSmallSizeStart - kSizeFieldStart);
  if (gap.find_first_not_of(' ') != std::string_view::npos) return false;
  const std::string_view digits = line.substr(kSmallSizeStart, kSmallSizeWidth);
  const std::size_t first = digits.find_first_not_of(' ');
  if (first == std::string_view::npos) return false;
  if (!std::all_of(digits.begin() + static_cast<std::ptrdiff_t>(first), digits.end(),
                   isAsciiDigit)) {
    return false;
  }
  return line.size() == kSizeFieldEnd || line[kSizeFieldEnd] == ' ';
}

}  // namespace

bool isFileEntry(std::string_view line) { return hasSeparator(line) || hasSmallSizeLayout(line); }

double sizeValue(std::string_view line) {
  const std::string_view field =
      line.substr(std::min(line.size(), kSizeFieldStart), kSizeFieldWidth);
  // Almost every size is digits, blanks and separators: read those in place.
  // Nine bytes hold at most nine digits, so the sum is exact.
  std::uint32_t value = 0;
  for (char byte : field) {
    if (isAsciiDigit(byte)) {
      value = value * 10 + static_cast<std::uint32_t>(byte - '0');
    } else if (byte != ' ' && byte != kThousands) {
      std::string text(field);
      std::erase(text, kThousands);
      return readBasicNumber(text);
    }
  }
  return static_cast<double>(value);
}

}  // namespace kelvato
