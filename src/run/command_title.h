#pragma once

#include <string>
#include <string_view>

namespace kelvato {

/// The header title from the command-line text: leading blanks removed and
/// only the letters a-z turned into capitals; other bytes and trailing
/// blanks stay as they are.
std::string commandTitle(std::string_view commandLineText);

}  // namespace kelvato
