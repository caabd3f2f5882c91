#include "platform/common/dosbox_config.h"

#include <algorithm>
#include <vector>

#include "base/ascii.h"
#include "base/failure.h"

namespace kelvato {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::size_t kReadSize = 4096;
// Far beyond any line of a configuration: a file with longer lines is
// something else, and is not held in memory whole.
constexpr std::size_t kLongestLine = 64 * 1024;

// The options of mount and imgmount that take the next word as their value.
constexpr std::array<std::string_view, 8> kOptionsWithValue = {"t",     "label", "size", "freesize",
                                                               "usecd", "fs",    "chs",  "z"};

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

std::string lowerCopy(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

/// The section a "[name]" line starts, in lower case; nothing for a line
/// without its "]", which DOSBox passes over.
std::optional<std::string> sectionOf(std::string_view text) {
  const std::size_t close = text.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  return lowerCopy(text.substr(1, close - 1));
}

/// The program a command's first word runs: "MOUNT", "@mount" and
/// "Z:\MOUNT.COM" all run "mount".
std::string programOf(std::string_view text) {
  std::string_view word = text.substr(0, std::min(text.find_first_of(" \t\"<>|"), text.size()));
  if (word.starts_with('@')) word.remove_prefix(1);
  if (const std::size_t at = word.find_last_of("\\:"); at != std::string_view::npos) {
    word.remove_prefix(at + 1);
  }
  std::string program = lowerCopy(word);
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
    } else if (!quoted && isBlank(c)) {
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

/// The drive a word names ("c", "C:"), as a capital; nothing for another word.
std::optional<char> driveOf(std::string_view word) {
  if (word.size() == 2 && word[1] == ':') word.remove_suffix(1);
  if (word.size() != 1 || !isAsciiLetter(word[0])) return std::nullopt;
  return toAsciiUpper(word[0]);
}

}  // namespace

/// A mount or imgmount command with its options taken out.
struct DosboxConfigReader::Command {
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
      const std::string option = lowerCopy(std::string_view(word).substr(1));
      const bool takesValue = std::find(kOptionsWithValue.begin(), kOptionsWithValue.end(),
                                        option) != kOptionsWithValue.end();
      if (takesValue && at + 1 < words.size()) {
        ++at;
        if (option == "t") type = lowerCopy(words[at]);
      }
      unmount = unmount || option == "u";
      fromConfig = fromConfig || option == "pr";
    }
  }
};

bool isAbsolutePosixPath(std::string_view path) { return path.starts_with('/'); }

bool isAbsoluteWindowsPath(std::string_view path) {
  const bool fromDriveRoot =
      path.size() >= 3 && isAsciiLetter(path[0]) && path[1] == ':' && isSeparator(path[2]);
  const bool share = path.size() >= 3 && isSeparator(path[0]) && isSeparator(path[1]);
  return fromDriveRoot || share;
}

DosboxConfigReader::DosboxConfigReader(std::string name, MountPathRules rules)
    : name_(std::move(name)), rules_(std::move(rules)) {}

void DosboxConfigReader::line(std::string_view text) {
  ++lineNumber_;
  if (lineNumber_ == 1 && text.starts_with(kByteOrderMark))
    text.remove_prefix(kByteOrderMark.size());
  if (text.ends_with('\r')) text.remove_suffix(1);
  text = trimmed(text);
  // As DOSBox reads it: "#" and "%" start comments in every section.
  if (text.empty() || text.front() == '#' || text.front() == '%') return;
  if (text.front() == '[') {
    if (const std::optional<std::string> section = sectionOf(text)) {
      inAutoexec_ = *section == "autoexec";
    }
    return;
  }
  if (inAutoexec_) run(text);
}

void DosboxConfigReader::run(std::string_view text) {
  const std::string program = programOf(text);
  if (program != "mount" && program != "imgmount") return;
  text_ = text;
  const std::optional<std::vector<std::string>> words = wordsOf(text);
  if (program == "imgmount") {
    if (words) imgmount(Command(*words));
    return;
  }
  if (!words) fail("a quote is not closed");
  mount(Command(*words));
}

void DosboxConfigReader::mount(const Command& command) {
  const std::vector<std::string>& operands = command.operands;
  if (operands.empty()) {
    if (command.unmount) fail("no drive to unmount");
    return;  // a listing of the drives
  }
  const char letter = letterOf(operands[0]);
  std::optional<MountedDrive>& drive = mounts_[static_cast<std::size_t>(letter - 'A')];
  if (command.unmount) {
    drive.reset();
    return;
  }
  if (operands.size() == 1) fail("no directory after the drive letter");
  if (operands.size() > 2) {
    fail("more than a drive letter and a directory (a directory with blanks is quoted)");
  }
  const std::string directory = directoryOf(operands[1], command.fromConfig);
  if (command.type == "overlay") {
    // Laid over a mounted drive only; DOSBox refuses it over nothing.
    if (drive) drive = MountedDrive{MountedDrive::Kind::kOverlay, {}, lineNumber_};
    return;
  }
  // DOSBox refuses to mount a drive again until it is unmounted.
  if (!drive) drive = MountedDrive{MountedDrive::Kind::kDirectory, directory, lineNumber_};
}

void DosboxConfigReader::imgmount(const Command& command) {
  const std::vector<std::string>& operands = command.operands;
  if (operands.empty()) return;
  const std::optional<char> letter = driveOf(operands[0]);
  if (!letter) return;  // a drive number (a boot image), or nothing to make out
  std::optional<MountedDrive>& drive = mounts_[static_cast<std::size_t>(*letter - 'A')];
  if (command.unmount) {
    drive.reset();
  } else if (!drive) {
    drive = MountedDrive{MountedDrive::Kind::kImage, {}, lineNumber_};
  }
}

char DosboxConfigReader::letterOf(const std::string& word) const {
  const std::optional<char> letter = driveOf(word);
  if (!letter) fail("\"" + word + "\" is not a drive letter");
  return *letter;
}

std::string DosboxConfigReader::directoryOf(std::string word, bool fromConfig) const {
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

void DosboxConfigReader::fail(std::string_view what) const {
  raiseFailure(FailureKind::kIo, name_ + ":" + std::to_string(lineNumber_) + ": " +
                                     std::string(text_) + ": " + std::string(what));
}

DosboxMounts readDosboxConfig(HostFile& file, const std::string& name,
                              const MountPathRules& rules) {
  DosboxConfigReader reader(name, rules);
  std::string pending;  // the start of a line the buffer ended in
  std::size_t lines = 0;
  std::array<char, kReadSize> buffer;
  while (const std::size_t got = file.read(buffer.data(), buffer.size())) {
    std::string_view bytes(buffer.data(), got);
    for (std::size_t lf; (lf = bytes.find('\n')) != std::string_view::npos;
         bytes.remove_prefix(lf + 1)) {
      pending.append(bytes.substr(0, lf));
      reader.line(pending);
      pending.clear();
      ++lines;
    }
    pending.append(bytes);
    if (pending.size() > kLongestLine) {
      raiseFailure(FailureKind::kIo, name + ":" + std::to_string(lines + 1) +
                                         ": a line of more than 65,536 bytes; is this a "
                                         "DOSBox configuration?");
    }
  }
  if (!pending.empty()) reader.line(pending);
  file.close();
  return reader.mounts();
}

}  // namespace kelvato
