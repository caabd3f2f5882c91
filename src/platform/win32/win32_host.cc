#include <windows.h>

#include <cwchar>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/failure.h"
#include "platform/common/configured_drives.h"
#include "platform/common/held_reasons.h"
#include "platform/common/host_notices.h"
#include "platform/common/nuls_shown.h"
#include "platform/common/plain_terminal.h"
#include "platform/common/platform_host.h"
#include "platform/common/terminal_choice.h"
#include "platform/common/unknown_variables.h"
#include "platform/win32/beeper.h"
#include "platform/win32/board_drive_path.h"
#include "platform/win32/console_control.h"
#include "platform/win32/console_terminal.h"
#include "platform/win32/dosbox_config_file.h"
#include "platform/win32/environment.h"
#include "platform/win32/error_stream.h"
#include "platform/win32/handle_sink.h"
#include "platform/win32/interrupted_rewrite.h"
#include "platform/win32/leave_alone.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/win32_clock.h"
#include "platform/win32/win32_file.h"
#include "platform/win32/win32_replacement.h"
#include "platform/win32/windows_path.h"

namespace kelvato {

namespace {

constexpr const char* kStandardOutputName = "standard output";
// A console has no TERM to tell what it is; it draws what the console API asks.
constexpr std::string_view kConsoleTerm = "windows-console";

/// The console's size as the screens care: the buffer's width, where rows
/// wrap, and the window's height, what shows at once; nothing when
/// `output` is no console.
std::optional<TerminalSize> consoleSize(HANDLE output) {
  CONSOLE_SCREEN_BUFFER_INFO information{};
  if (!GetConsoleScreenBufferInfo(output, &information)) return std::nullopt;
  return TerminalSize{information.dwSize.X,
                      information.srWindow.Bottom - information.srWindow.Top + 1};
}

std::unique_ptr<Terminal> terminalOn(HANDLE output) {
  const std::optional<std::wstring> term = environmentVariable(L"TERM");
  const std::optional<std::wstring> noColor = environmentVariable(L"NO_COLOR");
  const std::string termText = term ? cp437FromWide(*term) : std::string(kConsoleTerm);
  const std::string noColorText = noColor ? cp437FromWide(*noColor) : std::string();
  TerminalFacts facts{isConsole(output), termText, std::nullopt};
  if (noColor) facts.noColor = noColorText;
  facts.size = consoleSize(output);
  const Rendering rendering = chooseRendering(facts);
  if (rendering == Rendering::kPlain) {
    return std::make_unique<PlainTerminal>(handleSink(output, kStandardOutputName));
  }
  return std::make_unique<ConsoleTerminal>(output, rendering == Rendering::kTerminal);
}

/// The process's current folder, for the reasons of relative paths; empty
/// when the system will not tell.
std::wstring currentFolder() {
  const DWORD size = GetCurrentDirectoryW(0, nullptr);
  if (size == 0) return {};
  std::wstring folder(size, L'\0');
  const DWORD length = GetCurrentDirectoryW(size, folder.data());
  if (length == 0 || length >= size) return {};
  folder.resize(length);
  return folder;
}

/// The names of the variables set in the process's environment (not the
/// hidden "=C:" ones of the drives' folders).
std::vector<std::wstring> variableNames() {
  std::vector<std::wstring> names;
  wchar_t* block = GetEnvironmentStringsW();
  if (block == nullptr) return names;
  for (const wchar_t* entry = block; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
    const std::wstring_view text = entry;
    if (!text.starts_with(L'=')) names.emplace_back(text.substr(0, text.find(L'=')));
  }
  FreeEnvironmentStringsW(block);
  return names;
}

std::unique_ptr<Beeper> startBeeper() {
  try {
    return std::make_unique<Beeper>();
  } catch (...) {
    return nullptr;  // no thread for tones: the run goes on without sound
  }
}

class Win32Host : public Host {
 public:
  explicit Win32Host(std::string commandLine)
      : commandLine_(std::move(commandLine)),
        outputIsTerminal_(isConsole(GetStdHandle(STD_OUTPUT_HANDLE))),
        terminal_(terminalOn(GetStdHandle(STD_OUTPUT_HANDLE))),
        beeper_(startBeeper()) {
    try {
      drives_ = loadConfiguredDrives();
    } catch (const Failure& failure) {
      // Told when the run asks, before its first screen.
      settingsProblem_ = failure.message();
    }
    if (const std::optional<std::wstring> sfPath = environmentVariable(L"SFPATH")) {
      environmentSfPath_ = cp437FromWide(*sfPath);
    }
    // Windows looks names up without regard to case: "kelvato_hold" is KELVATO_HOLD.
    for (const std::wstring& name : variableNames()) {
      if (std::optional<std::string> notice = unknownVariableNotice(cp437FromWide(name), true)) {
        notices_.add(std::move(*notice));
      }
    }
  }

  ~Win32Host() override {
    terminal_->finish();
    if (held_) {
      for (const std::string& line : held_->release()) {
        writeErrorLine(GetStdHandle(STD_ERROR_HANDLE), line);
      }
    }
  }

  std::unique_ptr<HostFile> openForReading(std::string_view dosPath) override {
    return openWin32FileForReading(names(dosPath), &notices_);
  }

  std::unique_ptr<HostFile> createForWriting(std::string_view dosPath) override {
    return createWin32FileForWriting(names(dosPath));
  }

  std::unique_ptr<ReplacementFile> createReplacement(std::string_view dosPath,
                                                     std::string_view permissionsFrom,
                                                     ReplaceTarget target) override {
    return createWin32Replacement(
        names(dosPath), names(permissionsFrom), target,
        [this](std::string_view path) { return names(path); }, notices_);
  }

  InterruptedRewrite finishInterruptedRewrite(std::string_view dosPath) override {
    return finishWin32InterruptedRewrite(names(dosPath), notices_);
  }

  std::string nextNotice() override { return notices_.next(); }

  bool mayLeaveAlone(std::string_view dosPath, std::string_view permissionsFrom,
                     ReplaceTarget target) override {
    return win32MayLeaveAlone(names(dosPath), names(permissionsFrom), target);
  }

  std::unique_ptr<HostFile> createScratchFile() override { return createWin32ScratchFile(); }

  void checkReplaceable(std::string_view dosPath, ReplaceTarget target) override {
    checkWin32Replaceable(names(dosPath), target);
  }

  void takeBoardRights(std::string_view, std::string_view) override {
    // A run has the rights of the account it was started under: the
    // scheduled task's says whose they are.
  }

  std::string environment(std::string_view name) override {
    // A name Windows cannot be asked about exactly is absent.
    if (name.empty() || name.find_first_of(std::string_view("=\0", 2)) != std::string_view::npos) {
      return {};
    }
    const std::optional<std::wstring> value = environmentVariable(wideFromCp437(name));
    const std::string text = value ? cp437FromWide(*value) : std::string();
    // The board's own SET SFPATH, where the environment has none.
    return name == "SFPATH" ? drives_.sfPath(text) : text;
  }

  std::string commandLineText() override { return commandLine_; }
  Terminal& terminal() override { return *terminal_; }

  void checkSettings() override {
    if (settingsProblem_) raiseFailure(FailureKind::kIo, *settingsProblem_);
  }

  void startTone(double hertz, double seconds) override {
    if (beeper_) beeper_->startTone(hertz, seconds);
  }

  double monotonicSeconds() override { return monotonicClockSeconds(); }
  std::int64_t localTimeOfDayMicros() override { return localTimeOfDayMicrosNow(); }
  void sleepFor(double seconds) override { processStopNotes().waitFor(seconds); }
  StopRequest pendingStop() override { return processStopNotes().pending(); }
  bool outputIsTerminal() override { return outputIsTerminal_; }

  // A reason line carries the board's names and paths, and the board's
  // bytes must never act on the console the line lands on.
  void reportProblem(std::string_view line) override {
    const std::string shown = withControlsShown(line);
    if (held_) {
      held_->hold(shown);
    } else {
      writeErrorLine(GetStdHandle(STD_ERROR_HANDLE), shown);
    }
  }

 private:
  FileNames names(std::string_view dosPath) const {
    const std::string boardPath = drives_.boardPath(dosPath);
    // With the board's configuration given, a drive it does not map is
    // none of the board's, whatever the machine has under that letter.
    const std::optional<char> drive = dosDriveOf(boardPath);
    if (drive && drives_.given() && boardDriveDirectory(*drive, drives_).empty()) {
      return {.dos = std::string(dosPath),
              .host = std::nullopt,
              .unreachable = drives_.unmappedReason(*drive),
              .notFound = &notFound_};
    }
    const auto directory = [this](char letter) { return boardDriveDirectory(letter, drives_); };
    std::optional<std::wstring> host = windowsPathFor(boardPath, directory);
    // On a drive of the board's the names are DOSBox's own, "~N" names too.
    const std::wstring folder = drive ? directory(*drive) : std::wstring();
    if (host && !folder.empty()) {
      host = boardDrivePath(boardPath, folder,
                            [this](const std::string& note) { notices_.addOnce(note, note); });
    }
    return {.dos = std::string(dosPath), .host = std::move(host), .notFound = &notFound_};
  }

  /// Where a file that is not there was looked for, and where SFPATH came from.
  std::string notFoundNote(const FileNames& names) const {
    LookedFor looked{names.dos, std::nullopt, currentFolder_, std::nullopt};
    std::string folder;
    if (names.host) {
      folder = folderFrom(cp437FromWide(*names.host));
      looked.directory = folder;
    }
    if (environmentSfPath_) looked.environmentSfPath = *environmentSfPath_;
    return drives_.notFoundNote(looked);
  }

  /// The folder of Windows path `path`, from a drive's root or a share.
  std::string folderFrom(const std::string& path) const {
    const std::size_t separator = path.find_last_of("\\/");
    if (separator == std::string::npos) return currentFolder_;
    // "C:\SFFAREA.DAT" is in "C:\", not in the drive's current folder "C:".
    const bool atRoot = separator == 0 || (separator == 2 && path[1] == ':');
    const std::string folder = path.substr(0, atRoot ? separator + 1 : separator);
    if (isAbsoluteWindowsPath(folder) || dosDriveOf(folder)) return folder;
    if (folder.front() == '\\' || folder.front() == '/') {
      return currentFolder_.substr(0, dosDriveOf(currentFolder_) ? 2 : 0) + folder;
    }
    return currentFolder_ + "\\" + folder;
  }

  ConsoleControlHandler controlHandler_;
  std::string commandLine_;
  bool outputIsTerminal_;
  std::unique_ptr<Terminal> terminal_;
  std::unique_ptr<Beeper> beeper_;
  ConfiguredDrives drives_;
  std::optional<std::string> settingsProblem_;    // why drives_ could not be loaded
  std::optional<std::string> environmentSfPath_;  // SFPATH as the environment has it
  std::string currentFolder_ = cp437FromWide(currentFolder());
  std::function<std::string(const FileNames&)> notFound_ = [this](const FileNames& names) {
    return notFoundNote(names);
  };
  // Standard error on the console too (a process has one console): the
  // reasons wait for the end of the run instead of landing in the screen.
  std::optional<HeldReasons> held_ =
      isConsole(GetStdHandle(STD_OUTPUT_HANDLE)) && isConsole(GetStdHandle(STD_ERROR_HANDLE))
          ? std::optional<HeldReasons>(std::in_place)
          : std::nullopt;
  // Mutable because finding a file's name may have something to tell.
  mutable HostNotices notices_;
};

}  // namespace

std::unique_ptr<Host> makePlatformHost(std::string commandLine) {
  return std::make_unique<Win32Host>(std::move(commandLine));
}

}  // namespace kelvato
