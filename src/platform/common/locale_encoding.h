#pragma once

#include <optional>
#include <string_view>

namespace kelvato {

/// The locale variables of a POSIX environment; nothing when unset.
struct LocaleVariables {
  std::optional<std::string_view> lcAll;    // LC_ALL
  std::optional<std::string_view> lcCtype;  // LC_CTYPE
  std::optional<std::string_view> lang;     // LANG
};

/// Whether the locale's character encoding is UTF-8, as POSIX picks the
/// locale of characters: the first of LC_ALL, LC_CTYPE and LANG that is set
/// and non-empty, by its codeset (after "." and before "@", any case, with
/// or without "-": "en_US.UTF-8", "de_DE.utf8@euro", "C.UTF-8"); a value
/// that is only a codeset ("UTF-8", as macOS sets LC_CTYPE) counts too.
/// None set, "C" and "POSIX" are not UTF-8.
bool localeIsUtf8(const LocaleVariables& variables);

}  // namespace kelvato
