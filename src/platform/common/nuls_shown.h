#pragma once

#include <string>
#include <string_view>

namespace kelvato {

/// `text` with each NUL byte written as "\0": a path with one is shown
/// whole in a message, never cut where a C string would end.
std::string withNulsShown(std::string_view text);

}  // namespace kelvato
