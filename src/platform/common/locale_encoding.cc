#include "platform/common/locale_encoding.h"

#include <string>

#include "base/ascii.h"

namespace kelvato {

namespace {

/// The codeset as C libraries compare it: letters and digits only, lower case.
std::string normalisedCodeset(std::string_view codeset) {
  std::string out;
  for (char c : codeset) {
    if (isAsciiLetter(c)) out += static_cast<char>(c | 0x20);  // ASCII's lower case
    if (isAsciiDigit(c)) out += c;
  }
  return out;
}

}  // namespace

LocaleCodeset localeCodeset(const LocaleVariables& variables) {
  std::string_view name;
  for (const auto& variable : {variables.lcAll, variables.lcCtype, variables.lang}) {
    if (variable && !variable->empty()) {
      name = *variable;
      break;
    }
  }
  name = name.substr(0, name.find('@'));
  if (name.empty() || name == "C" || name == "POSIX") return LocaleCodeset::kNone;
  // Without a dot the name is a language ("en_US": not UTF-8 by itself) or
  // only a codeset.
  const std::size_t dot = name.find('.');
  const std::string_view codeset = dot == std::string_view::npos ? name : name.substr(dot + 1);
  return normalisedCodeset(codeset) == "utf8" ? LocaleCodeset::kUtf8 : LocaleCodeset::kOther;
}

}  // namespace kelvato
