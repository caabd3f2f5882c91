#include "format/field_text.h"

#include <algorithm>
#include <cstddef>

#include "format/decimal_digits.h"

namespace kelvato {
namespace {

constexpr char kOverflowMark = '%';
constexpr char kGroupSeparator = ',';
constexpr std::size_t kGroupSize = 3;
// Beyond this many positions over the width, the digits give way to the
// scientific form.
constexpr int kOverflowAllowance = 4;

// The whole number of `number`, as digits: the fraction is cut off and a
// first cut digit of 5 or more adds one, so ties go away from zero.
std::string wholeDigits(const DecimalDigits& number) {
  const int kept = static_cast<int>(number.digits.size()) + number.exponent;
  if (kept <= 0) {
    // Below 1: only a first fraction digit of 5 or more (0.5 to 0.99...) makes 1.
    return kept == 0 && number.digits[0] >= '5' ? "1" : "0";
  }
  const DecimalDigits rounded = roundSignificant(number, static_cast<std::size_t>(kept));
  return rounded.digits + std::string(static_cast<std::size_t>(rounded.exponent), '0');
}

// Groups of three from the right, joined by ",".
std::string groupDigits(const std::string& digits) {
  std::string grouped;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % kGroupSize == 0) {
      grouped += kGroupSeparator;
    }
    grouped += digits[i];
  }
  return grouped;
}

// The whole number rounded half up to `width - 1` significant digits (at
// least one, so a one-position field still shows a digit), written as
// exactly that many digits and the power of ten that scales them back.
std::string scientificText(const std::string& whole, bool negative, int width) {
  const std::size_t shown = static_cast<std::size_t>(std::max(width - 1, 1));
  DecimalDigits number = roundSignificant({false, whole, 0}, shown);
  const std::size_t padding = shown - number.digits.size();
  number.digits.append(padding, '0');
  number.exponent -= static_cast<int>(padding);
  return std::string(1, kOverflowMark) + (negative ? "-" : " ") + number.digits +
         powerText(number.exponent);
}

}  // namespace

std::string fieldText(float value, NumericField field) {
  const DecimalDigits number = expandDecimal(value);
  const std::string whole = wholeDigits(number);
  const std::string digitText = field.grouping ? groupDigits(whole) : whole;
  const std::string sign = number.negative ? "-" : "";
  const int needed = static_cast<int>(digitText.size() + sign.size());
  if (needed <= field.width) {
    return std::string(field.width - needed, ' ') + sign + digitText;
  }
  if (needed <= field.width + kOverflowAllowance) {
    return kOverflowMark + sign + digitText;
  }
  return scientificText(whole, number.negative, field.width);
}

}  // namespace kelvato
