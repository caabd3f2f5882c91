#pragma once

#include <string_view>

namespace kelvato {

/// True when the line is a file entry: a "," in column 18 (a size of 1,000
/// bytes or more), or the layout of an entry under 1,000 bytes (a name from
/// column 1, blanks in columns 13-18, one to three digits ending in column 21).
bool isFileEntry(std::string_view line);

/// The size of an entry: columns 13-21 with every "," removed, read as a
/// number (blanks skipped, sign, digits, fraction, exponent, &H / &O forms);
/// 0 when no digits stand there.
double sizeValue(std::string_view line);

}  // namespace kelvato
