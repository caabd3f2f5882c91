/*
 * Builds the title in a string of its own, so it may outlive the command-line text.
 */
#include "run/command_title.h"

#include "base/ascii.h"

namespace kelvato {

std::string commandTitle(std::string_view commandLineText) {
  const std::size_t first = commandLineText.find_first_not_of(' ');
  // With only spaces, first is npos, and substr would throw.
  std::string title(first == std::string_view::npos ? std::string_view()
                                                    : commandLineText.substr(first));
  for (char& byte : title) {
    byte = toAsciiUpper(byte);
  }
  return title;
}

}  // namespace kelvato
