#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kelvato {

/// `text` in code page 437 when it is valid UTF-8, else nothing (a cut-off
/// or overlong sequence, a surrogate, a code point beyond U+10FFFF). ASCII
/// stays as it is; every other character becomes the byte that shows it,
/// or "?" when none does or that byte is a control glyph (0x01-0x1F, 0x7F):
/// in a list line a CR, LF or Ctrl-Z would cut it.
std::optional<std::string> utf8ToCp437(std::string_view text);

}  // namespace kelvato
