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
  /// kRun: the text the title is made from: the whole command line when
  /// it starts with no option, else what follows the last option and the
  /// one blank or tab after it. kBadOption: the word, as typed. A part of
  /// the command-line text that was read.
  std::string_view text;
  /// kBadOption: the known option the word is a slip of ("--dry-run" for
  /// "-dry-run", "--help" for "--HELP"); empty when none is near.
  std::string_view nearest;
};

/// Reads the options at the start of `commandLineText`, one word at a time.
/// Words are parted by blanks and tabs; a double quote in a word does not
/// count, so `"-n"` is `-n` as a shell or the Windows C run-time reads it.
/// `--help`, `-h`, `-?`, `/?` and `--version` answer at once, whatever
/// follows; `--dry-run` and `-n` are taken and the next word is read;
/// `--` ends the options, so the title starts at the word after it. Any
/// other word of "-" and a letter ("-dry-run", "-x", "--FUNKY--") is a bad
/// option. Any other word starts the title: "-= My Board =-", "-", "-1".
CommandOptions readCommandOptions(std::string_view commandLineText);

}  // namespace kelvato
