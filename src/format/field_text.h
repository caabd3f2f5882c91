#pragma once

#include <string>

namespace kelvato {

/// One numeric field of a template: its width in positions and whether its
/// digits are grouped by ",".
struct NumericField {
  int width = 1;
  bool grouping = false;
};

/// The text of `value` in `field`: the whole number (ties away from zero),
/// right-aligned in `field.width` bytes; when it does not fit, "%" and the
/// whole digit text (up to four positions over), or "%", a sign position and
/// a scientific form with `width - 1` digits. Raises Failure(kIllegalCall)
/// for a value that is not finite.
std::string fieldText(float value, NumericField field);

}  // namespace kelvato
