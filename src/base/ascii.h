#pragma once

#include <string>
#include <string_view>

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
constexpr char toAsciiLower(char byte) {
  return byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte - 'A' + 'a') : byte;
}
constexpr bool isSpaceOrTab(char byte) { return byte == ' ' || byte == '\t'; }

inline std::string asciiUpperCopy(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = toAsciiUpper(c);
  return upper;
}
inline std::string asciiLowerCopy(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = toAsciiLower(c);
  return lower;
}
/// `text` without the spaces and tabs it begins and ends with.
constexpr std::string_view trimSpacesAndTabs(std::string_view text) {
  while (!text.empty() && isSpaceOrTab(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpaceOrTab(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace kelvato
