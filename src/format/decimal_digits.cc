#include "format/decimal_digits.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <system_error>

#include "base/failure.h"

namespace kelvato {
namespace {

// A float widened to double is m * 2^k with a 24-bit m and k >= -149, so its
// exact decimal expansion has at most about 112 significant digits; asking for
// more keeps the conversion exact and leaves all rounding to us.
constexpr int kExactPrecision = 200;
constexpr std::size_t kBufferSize = kExactPrecision + 16;

// Drops trailing zeros, moving them into the exponent; all zeros is zero.
void trimTrailingZeros(DecimalDigits& number) {
  const std::size_t last = number.digits.find_last_not_of('0');
  if (last == std::string::npos) {
    number = DecimalDigits{};
    return;
  }
  number.exponent += static_cast<int>(number.digits.size() - last - 1);
  number.digits.erase(last + 1);
}

// Adds one to a digit string, growing it by a leading "1" on a full carry.
void incrementDigits(std::string& digits) {
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    if (*it != '9') {
      ++*it;
      return;
    }
    *it = '0';
  }
  digits.insert(digits.begin(), '1');
}

// Exact digits of a positive finite double from its scientific text
// "d.ddd...e+XX".
DecimalDigits exactDigits(double magnitude) {
  char buffer[kBufferSize];
  const auto [end, error] = std::to_chars(buffer, buffer + kBufferSize, magnitude,
                                          std::chars_format::scientific, kExactPrecision);
  if (error != std::errc{}) {
    raiseFailure(FailureKind::kIllegalCall, "decimal expansion does not fit its buffer");
  }
  const std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
  const std::size_t mark = text.find('e');
  DecimalDigits number;
  number.digits = std::string(1, text[0]);
  number.digits += text.substr(2, mark - 2);
  const int power = std::atoi(std::string(text.substr(mark + 1)).c_str());
  number.exponent = power - static_cast<int>(number.digits.size() - 1);
  trimTrailingZeros(number);
  return number;
}

}  // namespace

DecimalDigits expandDecimal(float value) {
  const double widened = value;
  if (!std::isfinite(widened)) {
    raiseFailure(FailureKind::kIllegalCall, "a count is not a finite number");
  }
  if (widened == 0.0) {
    return DecimalDigits{};
  }
  DecimalDigits number = exactDigits(std::fabs(widened));
  number.negative = widened < 0.0;
  return roundSignificant(std::move(number), kExpansionDigits);
}

DecimalDigits roundSignificant(DecimalDigits number, std::size_t count) {
  if (number.digits.size() <= count) {
    return number;
  }
  const bool roundUp = number.digits[count] >= '5';
  number.exponent += static_cast<int>(number.digits.size() - count);
  number.digits.erase(count);
  if (roundUp) {
    incrementDigits(number.digits);
  }
  trimTrailingZeros(number);
  return number;
}

int leadingPower(const DecimalDigits& number) {
  return number.exponent + static_cast<int>(number.digits.size()) - 1;
}

std::string powerText(int power) {
  std::string magnitude = std::to_string(std::abs(power));
  if (magnitude.size() < 2) {
    magnitude.insert(0, "0");
  }
  return std::string("E") + (power < 0 ? "-" : "+") + magnitude;
}

}  // namespace kelvato
