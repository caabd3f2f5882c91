#include "spitfire/basic_number.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "base/ascii.h"

namespace kelvato {

namespace {

constexpr std::size_t kSignificantDigits = 18;
// Far past the exponent range of a double, and small enough that adding the
// mantissa's own shift can never overflow.
constexpr long kExponentCap = 100000;
constexpr int kNotADigit = 99;

bool isSkipped(char byte) { return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\r'; }

int digitValue(char byte) {
  if (isAsciiDigit(byte)) return byte - '0';
  const char letter = toAsciiUpper(byte);
  if (letter >= 'A' && letter <= 'F') return letter - 'A' + 10;
  return kNotADigit;
}

/// Digits of `radix` from the start of `digits`, up to the first other byte.
double readRadixDigits(std::string_view digits, int radix) {
  double value = 0;
  for (const char byte : digits) {
    const int digit = digitValue(byte);
    if (digit >= radix) break;
    value = value * radix + digit;
  }
  return value;
}

/// "&H..." hexadecimal, "&O..." or "&..." octal; `text` starts with "&".
double readAmpersandNumber(std::string_view text) {
  text.remove_prefix(1);
  if (!text.empty() && toAsciiUpper(text.front()) == 'H')
    return readRadixDigits(text.substr(1), 16);
  if (!text.empty() && toAsciiUpper(text.front()) == 'O') text.remove_prefix(1);
  return readRadixDigits(text, 8);
}

/// The significant digits of a decimal number, its value being `digits`
/// (a whole number without leading zeros) times ten to `exponent`.
struct Decimal {
  std::string digits;
  long exponent = 0;
};

/// Reads digits with at most one "."; returns the index of the first byte after them.
std::size_t readMantissa(std::string_view text, std::size_t at, Decimal& decimal) {
  bool afterPoint = false;
  for (; at < text.size(); ++at) {
    const char byte = text[at];
    if (byte == '.' && !afterPoint) {
      afterPoint = true;
      continue;
    }
    if (!isAsciiDigit(byte)) break;
    if (decimal.digits.empty() && byte == '0') {
      if (afterPoint) --decimal.exponent;
    } else if (decimal.digits.size() < kSignificantDigits) {
      decimal.digits += byte;
      if (afterPoint) --decimal.exponent;
    } else if (!afterPoint) {
      ++decimal.exponent;  // a dropped digit before the point still counts for the magnitude
    }
  }
  return at;
}

/// The exponent that starts at `at`, or 0 when none stands there.
long readExponent(std::string_view text, std::size_t at) {
  if (at >= text.size() || (toAsciiUpper(text[at]) != 'E' && toAsciiUpper(text[at]) != 'D'))
    return 0;
  ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  long value = 0;
  for (; at < text.size() && isAsciiDigit(text[at]); ++at) {
    value = std::min(value * 10 + (text[at] - '0'), kExponentCap);
  }
  return negative ? -value : value;
}

double readDecimal(std::string_view text) {
  Decimal decimal;
  const std::size_t end = readMantissa(text, 0, decimal);
  if (decimal.digits.empty()) return 0;
  const long exponent =
      std::clamp(decimal.exponent + readExponent(text, end), -kExponentCap, kExponentCap);
  // strtod rounds correctly and gives infinity or 0 out of range; the text
  // has no decimal point, so the locale does not matter.
  const std::string canonical = decimal.digits + 'e' + std::to_string(exponent);
  return std::strtod(canonical.c_str(), nullptr);
}

}  // namespace

double readBasicNumber(std::string_view text) {
  std::string kept(text);
  std::erase_if(kept, isSkipped);
  std::string_view rest = kept;
  if (!rest.empty() && rest.front() == '&') return readAmpersandNumber(rest);
  bool negative = false;
  if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
    negative = rest.front() == '-';
    rest.remove_prefix(1);
  }
  const double value = readDecimal(rest);
  return negative && value != 0 ? -value : value;
}

}  // namespace kelvato
