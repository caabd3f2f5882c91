#include "run/command_title.h"

namespace kelvato {

std::string commandTitle(std::string_view commandLineText) {
  const std::size_t first = commandLineText.find_first_not_of(' ');
  std::string title(first == std::string_view::npos ? std::string_view()
                                                    : commandLineText.substr(first));
  for (char& byte : title) {
    if (byte >= 'a' && byte <= 'z') byte = static_cast<char>(byte - 'a' + 'A');
  }
  return title;
}

}  // namespace kelvato
