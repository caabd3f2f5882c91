#pragma once

#include <string_view>

namespace kelvato {

/// What the command line asks for.
enum class Request {
  kRun,        // the run over the board; a dry run when CommandOptions::dryRun
  kUsage,      // --help, -h, -? or /?
  kVersion,    // --version
  kBadOption,  // a word meant as an option that is none
};

/// The command line, read.
struct CommandOptions {
  Request request = Request::kRun;
  bool dryRun = false;  // --dry-run or -n
  /// kRun: the text the title is made from, from its first word on (empty
  /// when there is none). kBadOption: the word, as typed. A part of the
  /// command-line text that was read.
  std::string_view text;
};

/// Reads the options at the start of `commandLineText`, one word at a time.
/// Words are parted by blanks and tabs; a double quote in a word does not
/// count, so `"-n"` is `-n` as a shell or the Windows C run-time reads it.
/// `--help`, `-h`, `-?`, `/?` and `--version` answer at once, whatever
/// follows; `--dry-run` and `-n` are taken and the next word is read;
/// `--` ends the options, so the title starts at the word after it. Any
/// other word of "--" and a letter, or "-" and one letter alone, is a bad
/// option. Any other word starts the title: "-X-", "-= My Board =-".
CommandOptions readCommandOptions(std::string_view commandLineText);

}  // namespace kelvato
