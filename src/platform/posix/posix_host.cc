#include "platform/common/platform_host.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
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
    return createPosixFileForWriting(names(dosPath));
  }

  std::unique_ptr<ReplacementFile> createReplacement(std::string_view dosPath,
                                                     std::string_view permissionsFrom,
                                                     ReplaceTarget target) override {
    return createPosixReplacement(
        names(dosPath), names(permissionsFrom), target,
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

  void takeBoardRights(std::string_view areaFilePath, std::string_view runAs) override {
    takePosixBoardRights(names(areaFilePath).host, runAs);
  }

  std::string environment(std::string_view name) override {
    // A name getenv cannot be asked about exactly is absent.
    if (name.find_first_of(std::string_view("=\0", 2)) != std::string_view::npos) return {};
    const char* value = std::getenv(std::string(name).c_str());
    return value != nullptr ? std::string(value) : std::string();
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
    FileNames names{std::string(dosPath), translateDosPath(dosPath, lookups_), ""};
    const std::optional<char> drive = dosDriveOf(dosPath);
    if (!names.host && drive && boardDriveDirectory(*drive, drives_).empty()) {
      names.unreachable = drives_.unmappedReason(*drive);
    }
    return names;
  }

  std::string commandLine_;
  bool outputIsTerminal_;
  ConfiguredDrives drives_;
  std::optional<std::string> settingsProblem_;  // why drives_ could not be loaded
  PathLookups lookups_ = hostPathLookups(drives_);
  std::unique_ptr<Terminal> terminal_;
  AnsiTerminal* bellTerminal_ = nullptr;  // the terminal when it can ring a bell
  std::unique_ptr<PcSpeaker> speaker_;
  HostNotices notices_;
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
