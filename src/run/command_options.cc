/*
 * Peels options off the front of the command line until a word settles the request or the title
 * begins. Each word is compared with its quotes stripped, while the remaining text advances by the
 * word as typed. The resulting text is a view into the caller's buffer, so that buffer must
 * outlive the result.
 */
#include "run/command_options.h"

#include <string>

#include "base/ascii.h"

namespace kelvato {

namespace {

constexpr std::string_view kBlanks = " \t";

std::string_view withoutLeadingBlanks(std::string_view text) {
  const std::size_t start = text.find_first_not_of(kBlanks);
  return start == std::string_view::npos ? std::string_view() : text.substr(start);
}

std::string withoutQuotes(std::string_view word) {
  std::string bare;
  for (char byte : word) {
    if (byte != '"') bare += byte;
  }
  return bare;
}

/// A word nobody would mean as a title: "--" and a letter, or "-" and one
/// letter alone.
bool meantAsOption(std::string_view word) {
  if (word.size() >= 3 && word.starts_with("--")) return isAsciiLetter(word[2]);
  return word.size() == 2 && word[0] == '-' && isAsciiLetter(word[1]);
}

}  // namespace

CommandOptions readCommandOptions(std::string_view commandLineText) {
  CommandOptions options;
  for (std::string_view rest = withoutLeadingBlanks(commandLineText);;) {
    const std::string_view word = rest.substr(0, rest.find_first_of(kBlanks));
    const std::string bare = withoutQuotes(word);
    if (bare == "--help" || bare == "-h" || bare == "-?" || bare == "/?") {
      options.request = Request::kUsage;
      return options;
    }
    if (bare == "--version") {
      options.request = Request::kVersion;
      return options;
    }
    if (bare == "--dry-run" || bare == "-n") {
      options.dryRun = true;
      // Skips the typed length, not the bare one: for `"-n" x` that is four bytes, leaving `x`.
      rest = withoutLeadingBlanks(rest.substr(word.size()));
      continue;
    }
    if (bare == "--") {
      options.text = withoutLeadingBlanks(rest.substr(word.size()));
      return options;
    }
    if (meantAsOption(bare)) {
      options.request = Request::kBadOption;
      options.text = word;
      return options;
    }
    // An exhausted command line also ends here: its empty word matches no option, so the text is
    // empty.
    options.text = rest;
    return options;
  }
}

}  // namespace kelvato
