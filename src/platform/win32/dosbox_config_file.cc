// The board's DOSBox configuration, as KELVATO_DOSBOX_CONF names it.
#include "platform/win32/dosbox_config_file.h"

#include <windows.h>

#include <optional>

#include "platform/win32/environment.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/win32_file.h"
#include "platform/win32/windows_path.h"

namespace kelvato {

namespace {

// Calls the system twice, first to measure and then to fill. The size is passed explicitly, so no
// terminator is counted or needed. An empty result stands for a failed conversion as well as for
// empty text; with MB_ERR_INVALID_CHARS in `flags`, malformed input is such a failure.
std::wstring wideIn(UINT codePage, DWORD flags, std::string_view text) {
  const int size = static_cast<int>(text.size());
  const int length = MultiByteToWideChar(codePage, flags, text.data(), size, nullptr, 0);
  if (length <= 0) return {};
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(codePage, flags, text.data(), size, wide.data(), length);
  return wide;
}

/// The configuration's kind of bytes for a Windows text: UTF-8.
std::string configTextFromWide(std::wstring_view text) {
  const int size = static_cast<int>(text.size());
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return {};
  std::string bytes(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), size, bytes.data(), length, nullptr, nullptr);
  return bytes;
}

// Treats a variable set to nothing as unset, a difference that environmentVariable() itself keeps.
std::optional<std::wstring> nonEmptyVariable(const std::wstring& name) {
  std::optional<std::wstring> value = environmentVariable(name);
  if (value && value->empty()) return std::nullopt;
  return value;
}

std::wstring folderOf(const std::wstring& path) {
  const std::size_t separator = path.find_last_of(L"\\/");
  if (separator == std::wstring::npos) return L".";
  // "C:\dosbox.conf" is in "C:\", not in the drive's current folder "C:".
  const bool driveRoot = separator == 2 && path[1] == L':';
  // A separator that is the root itself stays: "\dosbox.conf" gives "\", while
  // "D:\bbs\dosbox.conf" is cut at index 6 to "D:\bbs".
  return path.substr(0, separator == 0 || driveRoot ? separator + 1 : separator);
}

}  // namespace

std::wstring wideFromConfigText(std::string_view text) {
  if (text.empty()) return {};
  std::wstring wide = wideIn(CP_UTF8, MB_ERR_INVALID_CHARS, text);
  // The text is not empty here, so an empty result means it was not valid UTF-8. One stray byte
  // 0xE9 before a plain letter sends the whole text through the ANSI code page, not just that
  // byte.
  return wide.empty() ? wideIn(CP_ACP, 0, text) : wide;
}

std::wstring boardDriveDirectory(char letter, const ConfiguredDrives& drives) {
  std::wstring fromVariable = driveDirectoryFromEnvironment(letter);
  if (!fromVariable.empty()) return fromVariable;
  const std::string* mounted = drives.directory(letter);
  // The variable's value is UTF-16 already; only the mounted folder is still in the
  // configuration's bytes and needs converting.
  return mounted != nullptr ? wideFromConfigText(*mounted) : std::wstring();
}

ConfiguredDrives loadConfiguredDrives() {
  const std::wstring variable = wideFromCp437(kDosboxConfigVariable);
  const std::optional<std::wstring> path = nonEmptyVariable(variable);
  // Without a configuration named, no file is opened and no drives are configured.
  if (!path) return {};
  const std::unique_ptr<HostFile> file = openWin32FileForReading({kDosboxConfigVariable, *path});
  std::optional<std::string> home;
  if (const std::optional<std::wstring> value = nonEmptyVariable(L"HOME")) {
    home = configTextFromWide(*value);
  }
  // The home folder and the configuration's own folder go in as UTF-8, the encoding
  // wideFromConfigText() tries first. Code page 437, used for the name below, cannot hold every
  // Windows path.
  const MountPathRules rules{isAbsoluteWindowsPath, home, configTextFromWide(folderOf(*path))};
  const std::string name = cp437FromWide(*path);
  return ConfiguredDrives(name, readDosboxConfig(*file, name, rules));
}

}  // namespace kelvato
