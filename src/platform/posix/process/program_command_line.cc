// The command-line text on POSIX: the shell has split it into arguments,
// so the best that can be given back is the arguments joined by blanks.
// A terminal in a UTF-8 locale types UTF-8, and the board shows code page
// 437: the text is turned into that, so the logic only ever sees its bytes.
// Where the locale names no character set (cron's environment has none),
// UTF-8 is still what today's terminals and editors write.
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/common/locale_encoding.h"
#include "platform/common/platform_host.h"
#include "platform/common/utf8_to_cp437.h"

namespace kelvato {

namespace {

std::optional<std::string_view> variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string_view(value);
}

}  // namespace

std::string programCommandLine(int argc, char** argv) {
  std::string text;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) text += ' ';
    text += argv[i];
  }
  // The variables are read rather than the locale set: the program's own
  // locale stays "C", and a UTF-8 locale that is not installed still means
  // a UTF-8 terminal.
  const LocaleCodeset codeset =
      localeCodeset({variable("LC_ALL"), variable("LC_CTYPE"), variable("LANG")});
  if (codeset == LocaleCodeset::kOther) return text;
  // Bytes that are not UTF-8 were typed in some other encoding: kept as they are.
  std::optional<std::string> cp437 = utf8ToCp437(text);
  return cp437 ? std::move(*cp437) : text;
}

}  // namespace kelvato
