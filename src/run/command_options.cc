#include "run/command_options.h"

#include <algorithm>
#include <array>
#include <string>

#include "base/ascii.h"
#include "base/nearest_word.h"

namespace kelvato {

namespace {

constexpr std::string_view kBlanks = " \t";
// The options a slip may have meant; "--", "-?" and "/?" are hard to miss.
constexpr std::array<std::string_view, 5> kKnownOptions = {"--help", "-h", "--version", "--dry-run",
                                                           "-n"};

std::string_view withoutLeadingBlanks(std::string_view text) {
  const std::size_t start = text.find_first_not_of(kBlanks);
  return start == std::string_view::npos ? std::string_view() : text.substr(start);
}

/// What follows a word of the options: the text after the one blank or
/// tab that parts it from the next, as after the program's name.
std::string_view afterWord(std::string_view rest, std::string_view word) {
  rest.remove_prefix(word.size());
  if (!rest.empty() && kBlanks.find(rest.front()) != std::string_view::npos) rest.remove_prefix(1);
  return rest;
}

std::string withoutQuotes(std::string_view word) {
  std::string bare;
  for (char byte : word) {
    if (byte != '"') bare += byte;
  }
  return bare;
}

/// A word nobody would mean as a title: "-" and a letter, "--" and a letter.
bool meantAsOption(std::string_view word) {
  if (word.starts_with("--")) word.remove_prefix(1);
  return word.size() >= 2 && word[0] == '-' && isAsciiLetter(word[1]);
}

/// The known option `bare` is a slip of: a few edits away, or the same
/// before an "=" ("--dry-run=yes"), or for "-" and one letter the option
/// of that letter in another case ("-N") or the long one it starts ("-v");
/// empty when none is.
std::string_view nearestOption(std::string_view bare) {
  const std::string_view name = bare.substr(0, bare.find('='));
  if (name.size() == 2) {
    for (std::string_view known : kKnownOptions) {
      if (editDistance(name, known) == 0) return known;
    }
    for (std::string_view known : kKnownOptions) {
      if (known.size() > 2 && toAsciiUpper(known[2]) == toAsciiUpper(name[1])) return known;
    }
    return {};
  }
  const std::string_view nearest = nearestWord(name, kKnownOptions);
  // A third of the option's bytes, and at least one, may be slips.
  const std::size_t slips = std::max<std::size_t>(1, nearest.size() / 3);
  return editDistance(name, nearest) <= slips ? nearest : std::string_view();
}

}  // namespace

CommandOptions readCommandOptions(std::string_view commandLineText) {
  CommandOptions options;
  // The title keeps what the text holds before its first word (a TAB
  // there stays; the title drops only blanks).
  options.text = commandLineText;
  for (std::string_view rest = withoutLeadingBlanks(commandLineText);;
       rest = withoutLeadingBlanks(options.text)) {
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
      options.text = afterWord(rest, word);
      continue;
    }
    if (bare == "--") {
      options.text = afterWord(rest, word);
      return options;
    }
    if (meantAsOption(bare)) {
      options.request = Request::kBadOption;
      options.text = word;
      options.nearest = nearestOption(bare);
      return options;
    }
    return options;
  }
}

}  // namespace kelvato
