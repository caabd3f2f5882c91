/*
 * Copies byte by byte, so text after a NUL survives; existing backslashes are not escaped.
 */
#include "platform/common/nuls_shown.h"

namespace kelvato {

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

}  // namespace kelvato
