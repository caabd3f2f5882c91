#pragma once

#include <string>
#include <string_view>

namespace kelvato {

/// `sfPath` (the value of SFPATH) followed by `name`, with a backslash
/// between them when `sfPath` is non-empty and does not end in one.
std::string joinSfPath(std::string_view sfPath, std::string_view name);

}  // namespace kelvato
