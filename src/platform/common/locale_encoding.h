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

/// What the locale says of the bytes typed.
enum class LocaleCodeset {
  kUtf8,   // UTF-8
  kNone,   // no character set at all: none set, "C" or "POSIX" (cron's)
  kOther,  // another one ("en_US.ISO-8859-1"), or a language's own ("en_US")
};

/// The locale's character encoding, as POSIX picks the locale of
/// characters: the first of LC_ALL, LC_CTYPE and LANG that is set and
/// non-empty, by its codeset (after "." and before "@", any case, with or
/// without "-": "en_US.UTF-8", "de_DE.utf8@euro", "C.UTF-8"); a value that
/// is only a codeset ("UTF-8", as macOS sets LC_CTYPE) counts too.
LocaleCodeset localeCodeset(const LocaleVariables& variables);

}  // namespace kelvato
