#pragma once

namespace kelvato {

/// ASCII only, whatever the locale: the board's bytes are code page 437.
constexpr bool isAsciiDigit(char byte) { return byte >= '0' && byte <= '9'; }
constexpr bool isAsciiLower(char byte) { return byte >= 'a' && byte <= 'z'; }
constexpr bool isAsciiLetter(char byte) {
  return isAsciiLower(byte) || (byte >= 'A' && byte <= 'Z');
}
constexpr char toAsciiUpper(char byte) {
  return isAsciiLower(byte) ? static_cast<char>(byte - 'a' + 'A') : byte;
}

}  // namespace kelvato
