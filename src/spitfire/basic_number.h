#pragma once

#include <string_view>

namespace kelvato {

/// The value of `text` read the way BASIC's VAL reads a number. Blanks, tabs,
/// LF and CR are skipped wherever they stand; then an optional "+" or "-",
/// digits with an optional "." and more digits, and an optional exponent ("E"
/// or "D" in either case, an optional sign, digits); or, for a text starting
/// with "&H", "&O" or "&", hexadecimal or octal digits read as an unsigned
/// whole number. Reading stops at the first byte that cannot continue the
/// number. Up to 18 significant digits count; later ones are dropped. No
/// digits gives 0. A value beyond the range of a double gives plus or minus
/// infinity, one below its smallest magnitude gives 0. Never fails, for any
/// bytes.
double readBasicNumber(std::string_view text);

}  // namespace kelvato
