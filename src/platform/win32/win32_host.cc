#include <windows.h>

#include <cwchar>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/common/board_host.h"
#include "platform/common/plain_terminal.h"
#include "platform/common/platform_host.h"
#include "platform/common/terminal_choice.h"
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
/// hidden "=C:" ones of the drives' folders), in code page 437.
std::vector<std::string> variableNames() {
  std::vector<std::string> names;
  wchar_t* block = GetEnvironmentStringsW();
  if (block == nullptr) return names;
  for (const wchar_t* entry = block; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
    const std::wstring_view text = entry;
    if (!text.starts_with(L'=')) names.push_back(cp437FromWide(text.substr(0, text.find(L'='))));
  }
  FreeEnvironmentStringsW(block);
  return names;
}

std::optional<std::string> variable(std::string_view name) {
  const std::optional<std::wstring> value = environmentVariable(wideFromCp437(name));
  if (!value) return std::nullopt;
  return cp437FromWide(*value);
}

void writeError(std::string_view line) noexcept {
  writeErrorLine(GetStdHandle(STD_ERROR_HANDLE), line);
}

std::unique_ptr<Beeper> startBeeper() {
  try {
    return std::make_unique<Beeper>();
  } catch (...) {
    return nullptr;  // no thread for tones: the run goes on without sound
  }
}

class Win32Host : public BoardHost {
 public:
  explicit Win32Host(std::string commandLine)
      : BoardHost({.commandLine = std::move(commandLine),
                   .outputIsTerminal = isConsole(GetStdHandle(STD_OUTPUT_HANDLE)),
                   // Standard error on the console too (a process has one
                   // console): the reasons wait for the end of the run
                   // instead of landing in the screen.
                   .errorsOnTheConsole = isConsole(GetStdHandle(STD_OUTPUT_HANDLE)) &&
                                         isConsole(GetStdHandle(STD_ERROR_HANDLE)),
                   .currentDirectory = cp437FromWide(currentFolder()),
                   .variableNames = variableNames(),
                   // Windows looks names up without regard to case:
                   // "kelvato_hold" is KELVATO_HOLD.
                   .namesIgnoreCase = true,
                   .loadDrives = loadConfiguredDrives,
                   .variable = variable,
                   .writeErrorLine = writeError}),
        beeper_(startBeeper()) {
    terminal_ = terminalOn(GetStdHandle(STD_OUTPUT_HANDLE));
  }

  ~Win32Host() override { finishRun(); }

  std::unique_ptr<HostFile> openForReading(std::string_view dosPath) override {
    return openWin32FileForReading(names(dosPath), &notices_);
  }

  std::unique_ptr<HostFile> createForWriting(std::string_view dosPath) override {
    return createWin32FileForWriting(names(dosPath));
  }

  std::unique_ptr<ReplacementFile> createReplacement(std::string_view dosPath,
                                                     std::string_view permissionsFrom,
                                                     ReplaceTarget target,
                                                     RestoreSource restore) override {
    std::optional<Win32Restore> restoreSource;
    if (!restore.dosPath.empty()) {
      restoreSource = Win32Restore{names(restore.dosPath), std::nullopt};
      if (restore.stamp != nullptr) restoreSource->stamp = *restore.stamp;
    }
    return createWin32Replacement(names(dosPath), names(permissionsFrom), target,
                                  std::move(restoreSource), notices_);
  }

  InterruptedRewrite finishInterruptedRewrite(std::string_view dosPath) override {
    return finishWin32InterruptedRewrite(names(dosPath), notices_);
  }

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

  void startTone(double hertz, double seconds) override {
    if (beeper_) beeper_->startTone(hertz, seconds);
  }

  double monotonicSeconds() override { return monotonicClockSeconds(); }
  std::int64_t localTimeOfDayMicros() override { return localTimeOfDayMicrosNow(); }
  void sleepFor(double seconds) override { processStopNotes().waitFor(seconds); }
  StopRequest pendingStop() override { return processStopNotes().pending(); }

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

  /// The folder, from a drive's root or a share, that the names' Windows
  /// path is in; none without one.
  std::optional<std::string> folderOf(const FileNames& names) const {
    if (!names.host) return std::nullopt;
    const std::string path = cp437FromWide(*names.host);
    const std::string& current = currentDirectory();
    const std::size_t separator = path.find_last_of("\\/");
    if (separator == std::string::npos) return current;
    // "C:\SFFAREA.DAT" is in "C:\", not in the drive's current folder "C:".
    const bool atRoot = separator == 0 || (separator == 2 && path[1] == ':');
    const std::string folder = path.substr(0, atRoot ? separator + 1 : separator);
    if (isAbsoluteWindowsPath(folder) || dosDriveOf(folder)) return folder;
    if (folder.front() == '\\' || folder.front() == '/') {
      return current.substr(0, dosDriveOf(current) ? 2 : 0) + folder;
    }
    return current + "\\" + folder;
  }

  ConsoleControlHandler controlHandler_;
  std::unique_ptr<Beeper> beeper_;
  FileNames::NotFound notFound_ = [this](const FileNames& names) {
    return notFoundNote(names.dos, folderOf(names));
  };
};

}  // namespace

std::unique_ptr<Host> makePlatformHost(std::string commandLine) {
  return std::make_unique<Win32Host>(std::move(commandLine));
}

}  // namespace kelvato
