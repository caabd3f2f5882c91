#include "platform/common/platform_host.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/common/ansi_terminal.h"
#include "platform/common/board_host.h"
#include "platform/common/dos_path.h"
#include "platform/common/plain_terminal.h"
#include "platform/common/terminal_choice.h"
#include "platform/posix/files/descriptor_io.h"
#include "platform/posix/files/directory_lookups.h"
#include "platform/posix/files/posix_file.h"
#include "platform/posix/process/descriptor_sink.h"
#include "platform/posix/process/pc_speaker.h"
#include "platform/posix/process/posix_clock.h"
#include "platform/posix/process/signals.h"
#include "platform/posix/replacement/leave_alone.h"
#include "platform/posix/replacement/posix_replacement.h"
#include "platform/posix/rights/user_rights.h"

namespace kelvato {

namespace {

constexpr int kStandardOutput = 1;
constexpr int kStandardError = 2;
constexpr const char* kStandardOutputName = "standard output";
// A bell sounds like a beep of its own length, so only tones at least this
// long are rung as one; a click would only be a surprise.
constexpr double kShortestBellTone = 0.1;

/// The process's current directory, for the reasons of relative paths;
/// empty when the system will not tell.
std::string currentHostDirectory() {
  std::string path(256, '\0');
  while (::getcwd(path.data(), path.size()) == nullptr) {
    if (errno != ERANGE) return {};
    path.resize(path.size() * 2);
  }
  path.resize(std::char_traits<char>::length(path.c_str()));
  return path;
}

std::optional<std::string> variable(std::string_view name) {
  const char* value = std::getenv(std::string(name).c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

/// The names of the variables set in the environment, by name: the
/// environment's own order is no one's.
std::vector<std::string> variableNames() {
  std::vector<std::string> names;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text = *entry;
    names.emplace_back(text.substr(0, text.find('=')));
  }
  std::sort(names.begin(), names.end());
  return names;
}

void writeError(std::string_view line) noexcept {
  // The error stream is for cron mail and logs; when it cannot be written
  // there is nobody left to tell.
  writeAllToDescriptor(kStandardError, std::string(line) + "\n");
}

/// The size of the terminal on `fd`; nothing when it is not one or will not tell.
std::optional<TerminalSize> terminalSize(int fd) {
  winsize size{};
  if (ioctl(fd, TIOCGWINSZ, &size) != 0) return std::nullopt;
  return TerminalSize{size.ws_col, size.ws_row};
}

/// Whether standard error is the very terminal standard output draws on.
bool errorsShareTheTerminal() {
  struct stat output {};
  struct stat errors {};
  return isatty(kStandardOutput) == 1 && isatty(kStandardError) == 1 &&
         fstat(kStandardOutput, &output) == 0 && fstat(kStandardError, &errors) == 0 &&
         output.st_rdev == errors.st_rdev;
}

/// Started with standard input, output or error closed, the first files the
/// program opens would take their numbers, and the console would be written
/// into a list or its backup. /dev/null holds any of them that is closed.
void holdStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int held = open("/dev/null", O_RDWR);
    if (held >= 0 && held != fd) close(held);  // the number was taken meanwhile
  }
}

class PosixHost : public BoardHost {
 public:
  explicit PosixHost(std::string commandLine)
      : BoardHost({.commandLine = std::move(commandLine),
                   .outputIsTerminal = isatty(kStandardOutput) == 1,
                   .errorsOnTheConsole = errorsShareTheTerminal(),
                   .currentDirectory = currentHostDirectory(),
                   .variableNames = variableNames(),
                   .loadDrives = loadConfiguredDrives,
                   .variable = variable,
                   .writeErrorLine = writeError}) {
    tzset();
    boardDrives_.emplace(drives_);
    lookups_ = hostPathLookups(*boardDrives_, directories_);
    const std::optional<std::string> term = variable("TERM");
    const std::optional<std::string> noColor = variable("NO_COLOR");
    const Rendering rendering =
        chooseRendering({outputIsTerminal(), term, noColor, terminalSize(kStandardOutput)});
    ByteSink sink = descriptorSink(kStandardOutput, kStandardOutputName);
    if (rendering == Rendering::kPlain) {
      terminal_ = std::make_unique<PlainTerminal>(std::move(sink));
    } else {
      auto ansi =
          std::make_unique<AnsiTerminal>(std::move(sink), rendering == Rendering::kTerminal);
      bellTerminal_ = ansi.get();
      terminal_ = std::move(ansi);
    }
    speaker_ = PcSpeaker::open();
  }

  ~PosixHost() override { finishRun(); }

  std::unique_ptr<HostFile> openForReading(std::string_view dosPath) override {
    return openPosixFileForReading(names(dosPath), &notices_);
  }

  std::unique_ptr<HostFile> createForWriting(std::string_view dosPath) override {
    return createPosixFileForWriting(namesOfMade(dosPath));
  }

  std::unique_ptr<ReplacementFile> createReplacement(std::string_view dosPath,
                                                     std::string_view permissionsFrom,
                                                     ReplaceTarget target,
                                                     RestoreSource restore) override {
    return createPosixReplacement(namesOfMade(dosPath), names(permissionsFrom), target,
                                  restoreOf(restore), notices_, ownChanges_);
  }

  InterruptedRewrite finishInterruptedRewrite(std::string_view dosPath) override {
    return finishPosixInterruptedRewrite(names(dosPath), notices_);
  }

  bool mayLeaveAlone(std::string_view dosPath, std::string_view permissionsFrom,
                     ReplaceTarget target) override {
    return posixMayLeaveAlone(names(dosPath), names(permissionsFrom), target);
  }

  std::unique_ptr<HostFile> createScratchFile() override { return createPosixScratchFile(); }

  void checkReplaceable(std::string_view dosPath, ReplaceTarget target) override {
    checkPosixReplaceable(names(dosPath), target);
  }

  void takeBoardRights(std::string_view areaFilePath, std::string_view runAs) override {
    takePosixBoardRights(names(areaFilePath).host, runAs);
    directories_.forget();
  }

  void startTone(double hertz, double seconds) override;
  double monotonicSeconds() override { return monotonicClockSeconds(); }
  std::int64_t localTimeOfDayMicros() override { return localTimeOfDayMicrosNow(); }
  void sleepFor(double seconds) override { sleepSeconds(seconds); }
  StopRequest pendingStop() override { return pendingStopRequest(); }

 private:
  FileNames names(std::string_view dosPath) const {
    const std::string boardPath = drives_.boardPath(dosPath);
    FileNames names{
        std::string(dosPath),
        translateDosPath(boardPath, lookups_,
                         [this](const std::string& note) { notices_.addOnce(note, note); }),
        ""};
    const std::optional<char> drive = dosDriveOf(boardPath);
    if (!names.host && drive && boardDrives_->directory(*drive).empty()) {
      names.unreachable = boardDrives_->unmappedReason(*drive);
    }
    names.notFound = &notFound_;
    names.held = &directories_;
    return names;
  }

  /// The restore source named on this host; none when there is none.
  std::optional<PosixRestore> restoreOf(RestoreSource restore) const {
    if (restore.dosPath.empty()) return std::nullopt;
    std::optional<FileStamp> stamp;
    if (restore.stamp != nullptr) stamp = *restore.stamp;
    return PosixRestore{names(restore.dosPath), stamp};
  }

  /// The names of a file the run is making, which its directory's listing then holds.
  FileNames namesOfMade(std::string_view dosPath) {
    FileNames made = names(dosPath);
    if (!made.host) return made;
    if (std::shared_ptr<HeldDirectory> directory =
            directories_.directory(parentDirectory(*made.host))) {
      directory->noteMade(baseName(*made.host));
    }
    return made;
  }

  /// The directory, from the root, that the names' host path is in; none
  /// without one.
  std::optional<std::string> directoryOf(const BasicFileNames<std::string>& names) const {
    if (!names.host) return std::nullopt;
    const std::string directory = parentDirectory(*names.host);
    if (directory == ".") return currentDirectory();
    if (directory.starts_with('/')) return directory;
    return currentDirectory() + "/" + directory;
  }

  std::optional<BoardDrives> boardDrives_;  // set once drives_ is
  // Mutable because finding a file's name walks to its directory.
  mutable HeldDirectories directories_;
  PathLookups lookups_;
  FileNames::NotFound notFound_ = [this](const BasicFileNames<std::string>& names) {
    return notFoundNote(names.dos, directoryOf(names));
  };
  AnsiTerminal* bellTerminal_ = nullptr;  // the terminal when it can ring a bell
  std::unique_ptr<PcSpeaker> speaker_;
  OwnChanges ownChanges_;
};

void PosixHost::startTone(double hertz, double seconds) {
  if (speaker_) {
    speaker_->startTone(hertz, seconds);
  } else if (bellTerminal_ != nullptr && seconds >= kShortestBellTone) {
    try {
      bellTerminal_->bell();
    } catch (...) {
      // A sound that cannot be played is not an error.
    }
  }
}

}  // namespace

std::unique_ptr<Host> makePlatformHost(std::string commandLine) {
  holdStandardDescriptors();
  installSignalHandlers();
  return std::make_unique<PosixHost>(std::move(commandLine));
}

}  // namespace kelvato
