#include "platform/common/dosbox_autoexec.h"

#include <algorithm>
#include <array>
#include <vector>

#include "base/ascii.h"
#include "base/failure.h"
#include "platform/common/nuls_shown.h"

namespace kelvato {

namespace {

// The options of mount and imgmount that take the next word as their value.
constexpr std::array<std::string_view, 8> kOptionsWithValue = {"t",     "label", "size", "freesize",
                                                               "usecd", "fs",    "chs",  "z"};

// The commands of DOSBox's shell, and its own programs, that start no
// program of the board's; any other line does, and the last one that runs
// is taken as the board (or the batch file that starts it).
constexpr std::array<std::string_view, 38> kNoProgram = {
    "attrib", "break", "choice", "cls",   "config", "copy",   "ctty", "date", "del", "dir",
    "echo",   "erase", "goto",   "help",  "if",     "intro",  "ipx",  "keyb", "md",  "mem",
    "mixer",  "mkdir", "mode",   "path",  "pause",  "prompt", "rd",   "rem",  "ren", "rename",
    "rescan", "rmdir", "serial", "shift", "subst",  "time",   "type", "ver"};

/// The program a command's first word runs: "MOUNT", "@mount" and
/// "Z:\MOUNT.COM" all run "mount".
std::string programOf(std::string_view text) {
  std::string_view word = text.substr(0, std::min(text.find_first_of(" \t\"<>|"), text.size()));
  if (word.starts_with('@')) word.remove_prefix(1);
  if (const std::size_t at = word.find_last_of("\\:"); at != std::string_view::npos) {
    word.remove_prefix(at + 1);
  }
  std::string program = asciiLowerCopy(word);
  if (program.ends_with(".com")) program.resize(program.size() - 4);
  return program;
}

/// The words of a command as DOSBox's shell splits them: blanks separate,
/// double quotes keep blanks inside a word and are dropped, a redirection
/// (">", ">>" or "<" with its file) is no word, and "|" ends the command.
/// Nothing when a quote is left open.
std::optional<std::vector<std::string>> wordsOf(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false;
  bool quoted = false;
  bool redirection = false;  // the next word is a redirection's file
  const auto endWord = [&] {
    if (!inWord) return;
    if (!redirection) words.push_back(word);
    redirection = false;
    word.clear();
    inWord = false;
  };
  for (const char c : text) {
    if (c == '"') {
      quoted = !quoted;
      inWord = true;
    } else if (!quoted && isSpaceOrTab(c)) {
      endWord();
    } else if (!quoted && c == '|') {
      break;
    } else if (!quoted && (c == '>' || c == '<')) {
      endWord();
      redirection = true;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (quoted) return std::nullopt;
  endWord();
  return words;
}

bool isSeparator(char c) { return c == '/' || c == '\\'; }

bool equalIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && asciiLowerCopy(a) == asciiLowerCopy(b);
}

/// What follows the built-in command `name` at the start of `text` ("cd"
/// in "cd \SF", "@CD..", "cd\SF"), as DOSBox's shell parts a built-in
/// from its arguments: at a blank, or at "\", "/", "." or a quote; nothing
/// when `text` runs another command.
std::optional<std::string_view> argumentsOf(std::string_view text, std::string_view name) {
  if (text.starts_with('@')) text.remove_prefix(1);
  if (text.size() < name.size() || !equalIgnoringCase(text.substr(0, name.size()), name)) {
    return std::nullopt;
  }
  text.remove_prefix(name.size());
  if (!text.empty() && std::string_view(" \t\\/.\"").find(text.front()) == std::string_view::npos) {
    return std::nullopt;
  }
  return trimSpacesAndTabs(text);
}

std::string withoutQuotes(std::string_view text) {
  std::string bare;
  for (char c : text) {
    if (c != '"') bare += c;
  }
  return bare;
}

/// The drive a word names ("c", "C:"), as a capital; nothing for another word.
std::optional<char> driveOf(std::string_view word) {
  if (word.size() == 2 && word[1] == ':') word.remove_suffix(1);
  if (word.size() != 1 || !isAsciiLetter(word[0])) return std::nullopt;
  return toAsciiUpper(word[0]);
}

}  // namespace

/// A mount or imgmount command with its options taken out.
struct DosboxAutoexec::Command {
  std::vector<std::string> operands;
  std::string type;         // the value of -t, in lower case
  bool unmount = false;     // -u
  bool fromConfig = false;  // -pr: a relative directory starts at the configuration's

  explicit Command(const std::vector<std::string>& words) {
    for (std::size_t at = 1; at < words.size(); ++at) {
      const std::string& word = words[at];
      if (word.size() < 2 || word.front() != '-') {
        operands.push_back(word);
        continue;
      }
      const std::string option = asciiLowerCopy(std::string_view(word).substr(1));
      const bool takesValue = std::find(kOptionsWithValue.begin(), kOptionsWithValue.end(),
                                        option) != kOptionsWithValue.end();
      if (takesValue && at + 1 < words.size()) {
        ++at;
        if (option == "t") type = asciiLowerCopy(words[at]);
      }
      unmount = unmount || option == "u";
      fromConfig = fromConfig || option == "pr";
    }
  }
};

DosboxAutoexec::DosboxAutoexec(MountPathRules rules) : rules_(std::move(rules)) {}

void DosboxAutoexec::run(std::string_view text, const ConfigLine& at) {
  if (ended_) return;
  at_ = at;
  text_ = text;
  try {
    runCommand(text);
  } catch (const Failure& failure) {
    // DOSBox would go on, but with a drive that is not the board's; what
    // runs after it cannot be told.
    problem_ = failure.message();
    ended_ = true;
  }
}

void DosboxAutoexec::runCommand(std::string_view text) {
  if (changeDrive(text) || changeDirectory(text) || set(text)) return;
  const std::string program = programOf(text);
  if (program == "exit") {
    ended_ = true;
  } else if (program == "mount" || program == "imgmount") {
    const std::optional<std::vector<std::string>> words = wordsOf(text);
    if (program == "imgmount") {
      if (words) imgmount(Command(*words));
      return;
    }
    if (!words) fail("a quote is not closed");
    mount(Command(*words));
  } else if (text.front() != ':' && !program.empty() &&
             std::find(kNoProgram.begin(), kNoProgram.end(), program) == kNoProgram.end()) {
    atStart_ = now_;
    atStart_->startLine = at_;
    // A batch file run without CALL takes the autoexec's place: no line
    // after it runs.
    ended_ = program.ends_with(".bat");
  }
}

/// "C:": the current drive, when it is mounted (DOSBox refuses others).
bool DosboxAutoexec::changeDrive(std::string_view text) {
  const std::optional<char> letter = text.ends_with(':') ? driveOf(text) : std::nullopt;
  if (!letter) return false;
  if (mounts_[static_cast<std::size_t>(*letter - 'A')]) {
    now_.place.drive = *letter;
    now_.placeLine = at_;
  }
  return true;
}

/// "cd \SF", "chdir D:\FILES", "cd..": a drive's current directory. Only
/// a mounted drive has one; a directory is taken to be there.
bool DosboxAutoexec::changeDirectory(std::string_view text) {
  std::optional<std::string_view> arguments = argumentsOf(text, "chdir");
  if (!arguments) arguments = argumentsOf(text, "cd");
  if (!arguments) return false;
  const std::string path = withoutQuotes(*arguments);
  std::string_view rest = path;
  std::optional<char> letter = now_.place.drive;
  if (rest.size() >= 2 && rest[1] == ':') {
    letter = driveOf(rest.substr(0, 2));
    rest.remove_prefix(2);
  }
  // "cd" and "cd C:" only show where they are.
  if (!letter || rest.empty() || !mounts_[static_cast<std::size_t>(*letter - 'A')]) return true;
  std::string& directory = now_.place.directories[static_cast<std::size_t>(*letter - 'A')];
  directory = changedDosDirectory(directory, rest);
  now_.placeLine = at_;
  return true;
}

/// "SET SFPATH=C:\SF"; "SET SFPATH=" unsets it. Other variables are
/// passed over.
bool DosboxAutoexec::set(std::string_view text) {
  if (programOf(text) != "set") return false;
  const std::size_t blank = text.find_first_of(" \t");
  const std::string_view arguments =
      blank == std::string_view::npos ? std::string_view() : trimSpacesAndTabs(text.substr(blank));
  const std::size_t equals = arguments.find('=');
  if (equals == std::string_view::npos ||
      !equalIgnoringCase(arguments.substr(0, equals), "SFPATH")) {
    return true;
  }
  const std::string_view value = arguments.substr(equals + 1);
  if (value.empty()) {
    now_.sfPath.reset();
  } else {
    now_.sfPath = ConfigSetting{std::string(value), at_};
  }
  return true;
}

void DosboxAutoexec::forget(char letter) {
  mounts_[static_cast<std::size_t>(letter - 'A')].reset();
  now_.place.directories[static_cast<std::size_t>(letter - 'A')].clear();
  // DOSBox goes back to its own Z: when the current drive goes.
  if (now_.place.drive == letter) now_.place.drive.reset();
}

DosboxSetup DosboxAutoexec::setup() const {
  if (problem_) raiseFailure(FailureKind::kIo, *problem_);
  return {mounts_, atStart_.value_or(now_)};
}

void DosboxAutoexec::mount(const Command& command) {
  const std::vector<std::string>& operands = command.operands;
  if (operands.empty()) {
    if (command.unmount) fail("no drive to unmount");
    return;  // a listing of the drives
  }
  const char letter = letterOf(operands[0]);
  std::optional<MountedDrive>& drive = mounts_[static_cast<std::size_t>(letter - 'A')];
  if (command.unmount) {
    forget(letter);
    return;
  }
  if (operands.size() == 1) fail("no directory after the drive letter");
  if (operands.size() > 2) {
    fail("more than a drive letter and a directory (a directory with blanks is quoted)");
  }
  const std::string directory = directoryOf(operands[1], command.fromConfig);
  if (command.type == "overlay") {
    // Laid over a mounted drive only; DOSBox refuses it over nothing.
    if (drive) drive = MountedDrive{MountedDrive::Kind::kOverlay, {}, at_};
    return;
  }
  // DOSBox refuses to mount a drive again until it is unmounted.
  if (!drive) drive = MountedDrive{MountedDrive::Kind::kDirectory, directory, at_};
}

void DosboxAutoexec::imgmount(const Command& command) {
  const std::vector<std::string>& operands = command.operands;
  if (operands.empty()) return;
  const std::optional<char> letter = driveOf(operands[0]);
  if (!letter) return;  // a drive number (a boot image), or nothing to make out
  std::optional<MountedDrive>& drive = mounts_[static_cast<std::size_t>(*letter - 'A')];
  if (command.unmount) {
    forget(*letter);
  } else if (!drive) {
    drive = MountedDrive{MountedDrive::Kind::kImage, {}, at_};
  }
}

char DosboxAutoexec::letterOf(const std::string& word) const {
  const std::optional<char> letter = driveOf(word);
  if (!letter) fail("\"" + word + "\" is not a drive letter");
  return *letter;
}

std::string DosboxAutoexec::directoryOf(std::string word, bool fromConfig) const {
  if (word.empty()) fail("the directory is empty");
  if (word.front() == '~') {
    if (word.size() > 1 && !isSeparator(word[1])) {
      fail("\"" + word + "\": only \"~\" is taken for a home directory; write this one out");
    }
    if (!rules_.home) fail("\"~\" stands for the home directory, and HOME is not set");
    word = *rules_.home + word.substr(1);
  }
  if (rules_.isAbsolute(word)) return word;
  if (fromConfig) {
    const std::string base = rules_.configDirectory.empty() ? "." : rules_.configDirectory;
    // Joined as the configuration's own directory is written.
    const char separator = base.find('\\') != std::string::npos ? '\\' : '/';
    return isSeparator(base.back()) ? base + word : base + separator + word;
  }
  fail("\"" + word +
       "\" is relative, so it depends on where DOSBox was started; write it from the root");
}

void DosboxAutoexec::fail(std::string_view what) const {
  raiseFailure(FailureKind::kIo,
               lineName(at_) + ": " + withNulsShown(text_) + ": " + std::string(what));
}

}  // namespace kelvato
