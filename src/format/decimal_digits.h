#pragma once

#include <cstddef>
#include <string>

namespace kelvato {

/// A real as sign-magnitude decimal: the value is (-1 if negative) times the
/// whole number `digits` times ten to the power `exponent`. `digits` has no
/// trailing zeros and no leading zeros; zero is the single digit "0" with
/// exponent 0 and is never negative.
struct DecimalDigits {
  bool negative = false;
  std::string digits = "0";
  int exponent = 0;
};

/// The number of significant digits every count is first expanded to.
inline constexpr std::size_t kExpansionDigits = 16;

/// The exact value of `value`, widened to double, rounded half up (away from
/// zero) to 16 significant digits. Raises Failure(kIllegalCall) for NaN or an
/// infinity, which no count can hold.
DecimalDigits expandDecimal(float value);

/// `number` rounded half up (away from zero) to at most `count` significant
/// digits (`count` >= 1), trailing zeros dropped.
DecimalDigits roundSignificant(DecimalDigits number, std::size_t count);

/// The power of ten of the first digit of `number` (0 for zero).
int leadingPower(const DecimalDigits& number);

/// "E", then "+" or "-", then the magnitude of `power` with at least two
/// digits: "E+04", "E-45", "E+123".
std::string powerText(int power);

}  // namespace kelvato
