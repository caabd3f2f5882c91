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

#include "base/failure.h"
#include "platform/common/ansi_terminal.h"
#include "platform/common/configured_drives.h"
#include "platform/common/dos_path.h"
#include "platform/common/held_reasons.h"
#include "platform/common/nuls_shown.h"
#include "platform/common/plain_terminal.h"
#include "platform/common/terminal_choice.h"
#include "platform/common/unknown_variables.h"
#include "platform/posix/descriptor_io.h"
#include "platform/posix/descriptor_sink.h"
#include "platform/posix/directory_lookups.h"
#include "platform/posix/leave_alone.h"
#include "platform/posix/pc_speaker.h"
#include "platform/posix/posix_clock.h"
#include "platform/posix/posix_file.h"
#include "platform/posix/posix_replacement.h"
#include "platform/posix/signals.h"
#include "platform/posix/user_rights.h"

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

std::optional<std::string_view> variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string_view(value);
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

class PosixHost : public Host {
 public:
  explicit PosixHost(std::string commandLine)
      : commandLine_(std::move(commandLine)), outputIsTerminal_(isatty(kStandardOutput) == 1) {
    tzset();
    try {
      drives_ = loadConfiguredDrives();
    } catch (const Failure& failure) {
      // Told when the run asks, before its first screen.
      settingsProblem_ = failure.message();
    }
    boardDrives_.emplace(drives_);
    lookups_ = hostPathLookups(*boardDrives_, directories_);
    if (const std::optional<std::string_view> sfPath = variable("SFPATH")) {
      environmentSfPath_ = std::string(*sfPath);
    }
    noteUnknownVariables();
    const Rendering rendering = chooseRendering(
        {outputIsTerminal_, variable("TERM"), variable("NO_COLOR"), terminalSize(kStandardOutput)});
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

  ~PosixHost() override {
    terminal_->finish();
    if (held_) {
      for (const std::string& line : held_->release()) writeError(line);
    }
  }

  std::unique_ptr<HostFile> openForReading(std::string_view dosPath) override {
    return openPosixFileForReading(names(dosPath), &notices_);
  }

  std::unique_ptr<HostFile> createForWriting(std::string_view dosPath) override {
    return createPosixFileForWriting(namesOfMade(dosPath));
  }

  std::unique_ptr<ReplacementFile> createReplacement(std::string_view dosPath,
                                                     std::string_view permissionsFrom,
                                                     ReplaceTarget target) override {
    return createPosixReplacement(
        namesOfMade(dosPath), names(permissionsFrom), target,
        [this](std::string_view path) { return names(path); }, notices_, ownChanges_);
  }

  InterruptedRewrite finishInterruptedRewrite(std::string_view dosPath) override {
    return finishPosixInterruptedRewrite(names(dosPath), notices_);
  }

  std::string nextNotice() override { return notices_.next(); }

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

  std::string environment(std::string_view name) override {
    // A name getenv cannot be asked about exactly is absent.
    if (name.find_first_of(std::string_view("=\0", 2)) != std::string_view::npos) return {};
    const char* value = std::getenv(std::string(name).c_str());
    std::string text = value != nullptr ? std::string(value) : std::string();
    // The board's own SET SFPATH, where the environment has none.
    return name == kSfPathVariable ? drives_.sfPath(text) : text;
  }

  std::string commandLineText() override { return commandLine_; }
  Terminal& terminal() override { return *terminal_; }

  void checkSettings() override {
    if (settingsProblem_) raiseFailure(FailureKind::kIo, *settingsProblem_);
  }

  void startTone(double hertz, double seconds) override;
  double monotonicSeconds() override { return monotonicClockSeconds(); }
  std::int64_t localTimeOfDayMicros() override { return localTimeOfDayMicrosNow(); }
  void sleepFor(double seconds) override { sleepSeconds(seconds); }
  StopRequest pendingStop() override { return pendingStopRequest(); }
  bool outputIsTerminal() override { return outputIsTerminal_; }

  // A reason line carries the board's names and paths, and the board's
  // bytes must never act on the terminal the line lands on.
  void reportProblem(std::string_view line) override {
    const std::string shown = withControlsShown(line);
    if (held_) {
      held_->hold(shown);
    } else {
      writeError(shown);
    }
  }

 private:
  static void writeError(std::string_view line) {
    // The error stream is for cron mail and logs; when it cannot be
    // written there is nobody left to tell.
    writeAllToDescriptor(kStandardError, std::string(line) + "\n");
  }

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

  /// Where a file that is not there was looked for, and where SFPATH came from.
  std::string notFoundNote(const BasicFileNames<std::string>& names) const {
    LookedFor looked{names.dos, std::nullopt, currentDirectory_, std::nullopt};
    std::string directory;
    if (names.host) {
      directory = parentDirectory(*names.host);
      if (directory == ".") {
        directory = currentDirectory_;
      } else if (!directory.starts_with('/')) {
        directory = currentDirectory_ + "/" + directory;
      }
      looked.directory = directory;
    }
    if (environmentSfPath_) looked.environmentSfPath = *environmentSfPath_;
    return drives_.notFoundNote(looked);
  }

  /// A notice for each variable of the program's kind that it does not
  /// know, by name: the environment's own order is no one's.
  void noteUnknownVariables() {
    std::vector<std::string_view> names;
    for (char** entry = environ; *entry != nullptr; ++entry) {
      const std::string_view text = *entry;
      names.push_back(text.substr(0, text.find('=')));
    }
    std::sort(names.begin(), names.end());
    for (std::string_view name : names) {
      if (std::optional<std::string> notice = unknownVariableNotice(name, false)) {
        notices_.add(std::move(*notice));
      }
    }
  }

  static constexpr std::string_view kSfPathVariable = "SFPATH";

  std::string commandLine_;
  bool outputIsTerminal_;
  ConfiguredDrives drives_;
  std::optional<std::string> settingsProblem_;  // why drives_ could not be loaded
  std::optional<BoardDrives> boardDrives_;      // set once drives_ is
  // Mutable because finding a file's name walks to its directory.
  mutable HeldDirectories directories_;
  PathLookups lookups_;
  mutable std::set<std::string> numberedNotes_;   // told once each
  std::optional<std::string> environmentSfPath_;  // SFPATH as the environment has it
  std::string currentDirectory_ = currentHostDirectory();
  FileNames::NotFound notFound_ = [this](const BasicFileNames<std::string>& names) {
    return notFoundNote(names);
  };
  std::unique_ptr<Terminal> terminal_;
  AnsiTerminal* bellTerminal_ = nullptr;  // the terminal when it can ring a bell
  std::unique_ptr<PcSpeaker> speaker_;
  // Mutable because finding a file's name may have something to tell.
  mutable HostNotices notices_;
  OwnChanges ownChanges_;
  // On the console's own terminal the reasons wait for the end of the run.
  std::optional<HeldReasons> held_ =
      errorsShareTheTerminal() ? std::optional<HeldReasons>(std::in_place) : std::nullopt;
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
