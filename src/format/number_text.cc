/*
 * Rounds the float's decimal expansion to seven digits before picking fixed or scientific form, so
 * the choice already sees any carry the rounding made.
 */
#include "format/number_text.h"

#include <cstddef>

#include "format/decimal_digits.h"

namespace kelvato {
namespace {

constexpr std::size_t kShownDigits = 7;
// Fixed form holds from seven zeros after the point up to seven whole digits.
constexpr int kSmallestFixedExponent = -7;
constexpr int kMostFixedWholeDigits = 7;

std::string fixedForm(const DecimalDigits& number) {
  const int size = static_cast<int>(number.digits.size());
  const int wholeCount = size + number.exponent;
  // Digit 1 with exponent -3 gives a wholeCount of -2, so two zeros go between the point and the
  // digit: .001.
  if (wholeCount <= 0) {
    return "." + std::string(static_cast<std::size_t>(-wholeCount), '0') + number.digits;
  }
  if (number.exponent >= 0) {
    return number.digits + std::string(static_cast<std::size_t>(number.exponent), '0');
  }
  const auto cut = static_cast<std::size_t>(wholeCount);
  return number.digits.substr(0, cut) + "." + number.digits.substr(cut);
}

std::string scientificForm(const DecimalDigits& number) {
  std::string text(1, number.digits[0]);
  if (number.digits.size() > 1) {
    text += "." + number.digits.substr(1);
  }
  return text + powerText(leadingPower(number));
}

}  // namespace

std::string numberText(float value) {
  const DecimalDigits number = roundSignificant(expandDecimal(value), kShownDigits);
  const int wholeCount = static_cast<int>(number.digits.size()) + number.exponent;
  // The exponent belongs to the last kept digit: 1.2E-07 is digits 12 with exponent -8 and goes
  // scientific, while .0000001 is digit 1 with exponent -7 and stays fixed.
  const bool fixed =
      number.exponent >= kSmallestFixedExponent && wholeCount <= kMostFixedWholeDigits;
  std::string text(1, number.negative ? '-' : ' ');
  text += fixed ? fixedForm(number) : scientificForm(number);
  return text;
}

}  // namespace kelvato
