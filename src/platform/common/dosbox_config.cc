#include "platform/common/dosbox_config.h"

#include <array>

#include "base/ascii.h"
#include "base/failure.h"
#include "platform/common/nuls_shown.h"

namespace kelvato {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::size_t kReadSize = 4096;
// Far beyond any line of a configuration: a file with longer lines is
// something else, and is not held in memory whole.
constexpr std::size_t kLongestLine = 64 * 1024;

/// The section a "[name]" line starts, in lower case; nothing for a line
/// without its "]", which DOSBox passes over.
std::optional<std::string> sectionOf(std::string_view text) {
  const std::size_t close = text.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  return asciiLowerCopy(text.substr(1, close - 1));
}

bool isSeparator(char c) { return c == '/' || c == '\\'; }

}  // namespace

std::string lineName(const ConfigLine& line) {
  return line.file + ":" + std::to_string(line.number);
}

bool isAbsolutePosixPath(std::string_view path) { return path.starts_with('/'); }

bool isAbsoluteWindowsPath(std::string_view path) {
  const bool fromDriveRoot =
      path.size() >= 3 && isAsciiLetter(path[0]) && path[1] == ':' && isSeparator(path[2]);
  const bool share = path.size() >= 3 && isSeparator(path[0]) && isSeparator(path[1]);
  return fromDriveRoot || share;
}

DosboxConfigReader::DosboxConfigReader(MountPathRules rules)
    : rules_(std::move(rules)), joined_(rules_) {}

void DosboxConfigReader::startFile(std::string name) {
  if (fileHasAutoexec_) lastFile_ = std::move(ownFile_);
  ownFile_.emplace(rules_);
  fileHasAutoexec_ = false;
  at_ = ConfigLine{std::move(name), 0};
  section_.clear();
}

void DosboxConfigReader::line(std::string_view text) {
  ++at_.number;
  if (at_.number == 1 && text.starts_with(kByteOrderMark)) {
    text.remove_prefix(kByteOrderMark.size());
  }
  if (text.ends_with('\r')) text.remove_suffix(1);
  if (text.find('\0') != std::string_view::npos) {
    // DOSBox would read the line only up to it: a mount would name another
    // directory than the line shows.
    raiseFailure(FailureKind::kIo,
                 lineName(at_) + ": " + withNulsShown(text) +
                     ": a NUL byte, which no line of a DOSBox configuration holds");
  }
  text = trimSpacesAndTabs(text);
  // As DOSBox reads it: "#" and "%" start comments in every section.
  if (text.empty() || text.front() == '#' || text.front() == '%') return;
  if (text.front() == '[') {
    if (const std::optional<std::string> section = sectionOf(text)) section_ = *section;
    return;
  }
  if (section_ == "dosbox") setting(text);
  if (section_ != "autoexec") return;
  joined_.run(text, at_);
  if (ownFile_) ownFile_->run(text, at_);
  fileHasAutoexec_ = true;
}

/// "autoexec_section = overwrite" of DOSBox Staging, or its "join"; a
/// later file's setting wins, as any setting's does.
void DosboxConfigReader::setting(std::string_view text) {
  const std::size_t equals = text.find('=');
  if (equals == std::string_view::npos) return;
  if (asciiLowerCopy(trimSpacesAndTabs(text.substr(0, equals))) != "autoexec_section") return;
  // Any other value is refused by DOSBox Staging, which keeps joining.
  overwrite_ = asciiLowerCopy(trimSpacesAndTabs(text.substr(equals + 1))) == "overwrite";
}

DosboxSetup DosboxConfigReader::setup() const {
  if (!overwrite_) return joined_.setup();
  if (fileHasAutoexec_ && ownFile_) return ownFile_->setup();
  return lastFile_ ? lastFile_->setup() : DosboxSetup{};
}

void readDosboxConfig(HostFile& file, const std::string& name, DosboxConfigReader& reader) {
  reader.startFile(name);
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
}

DosboxSetup readDosboxConfig(HostFile& file, const std::string& name, const MountPathRules& rules) {
  DosboxConfigReader reader(rules);
  readDosboxConfig(file, name, reader);
  return reader.setup();
}

DosboxSetup readDosboxConfigs(const std::vector<std::string>& names,
                              const std::function<std::unique_ptr<HostFile>(std::size_t)>& open,
                              const MountPathRules& rules) {
  DosboxConfigReader reader(rules);
  for (std::size_t at = 0; at < names.size(); ++at) {
    const std::unique_ptr<HostFile> file = open(at);
    readDosboxConfig(*file, names[at], reader);
  }
  return reader.setup();
}

}  // namespace kelvato
