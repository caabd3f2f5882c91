#pragma once

#include <string>

namespace kelvato {

/// The plain text of a count: one sign position ("-" or a blank), then the
/// number to 7 significant digits in fixed or scientific form (" 5", " .5",
/// " 1E+07"). Raises Failure(kIllegalCall) for a value that is not finite.
std::string numberText(float value);

}  // namespace kelvato
