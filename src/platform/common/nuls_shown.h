#pragma once

#include <string>
#include <string_view>

namespace kelvato {

/// `text` with each NUL byte written as "\0": a path with one is shown
/// whole in a message, never cut where a C string would end.
std::string withNulsShown(std::string_view text);

/// `text` with every control byte written out, for a line bound for a
/// terminal that would act on it: NUL as "\0", ESC as "\e", the others
/// below 0x20 and DEL as "\x07"-style escapes. Every other byte is kept.
std::string withControlsShown(std::string_view text);

}  // namespace kelvato
