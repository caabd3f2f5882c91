/*
 * Copies text byte by byte into a new string and puts printable escapes in place of the bytes that
 * would cut or disturb a message. Backslashes already in the text are not doubled, so the result
 * is for reading and cannot be turned back reliably.
 */
#include "platform/common/nuls_shown.h"

namespace kelvato {

namespace {

constexpr char kEscape = '\x1B';
constexpr char kDelete = '\x7F';

// Without the cast, a byte such as 0x80 would be negative where char is signed and would count as
// a control.
bool isControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == kDelete; }

}  // namespace

std::string withNulsShown(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '\0') {
      out += "\\0";
    } else {
      out += c;
    }
  }
  return out;
}

std::string withControlsShown(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (!isControl(c)) {
      out += c;
    } else if (c == '\0') {
      out += "\\0";
    } else if (c == kEscape) {
      out += "\\e";
    } else {
      const auto byte = static_cast<unsigned char>(c);
      // The high half comes first: 0x1A gives 1 and then 10, written "\x1a".
      out += {'\\', 'x', kHex[byte >> 4], kHex[byte & 0xF]};
    }
  }
  return out;
}

}  // namespace kelvato
