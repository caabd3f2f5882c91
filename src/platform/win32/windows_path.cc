#include "platform/win32/windows_path.h"

#include <vector>

#include "base/ascii.h"
#include "platform/win32/environment.h"
#include "platform/win32/wide_text.h"

namespace kelvato {

namespace {

constexpr std::wstring_view kDriveVariablePrefix = L"KELVATO_DRIVE_";

bool isSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

/// Where a path starts, and whether ".." may climb above that start.
struct PathStart {
  std::wstring prefix;  // "", "\", "X:", "X:\" or a drive's directory
  std::wstring_view rest;
  bool rooted = false;        // ".." stops at the start
  bool onBoardDrive = false;  // a drive the board's DOSBox mounts
};

PathStart startOf(std::wstring_view path, const DriveDirectory& driveDirectory) {
  if (path.size() >= 2 && path[1] == L':' && path[0] < 0x80 &&
      isAsciiLetter(static_cast<char>(path[0]))) {
    const char letter = toAsciiUpper(static_cast<char>(path[0]));
    std::wstring_view rest = path.substr(2);
    std::wstring directory = driveDirectory(letter);
    if (!directory.empty()) {
      // The drive's directory is its root: a path on the drive never leaves it.
      while (directory.size() > 1 && isSeparator(directory.back())) directory.pop_back();
      return {directory + L"\\", rest, true, true};
    }
    const bool fromRoot = !rest.empty() && isSeparator(rest.front());
    return {std::wstring(1, static_cast<wchar_t>(letter)) + (fromRoot ? L":\\" : L":"), rest,
            fromRoot};
  }
  if (!path.empty() && isSeparator(path.front())) return {L"\\", path, true};
  return {L"", path, false};
}

}  // namespace

std::optional<std::wstring> windowsPathFor(std::string_view dosPath,
                                           const DriveDirectory& driveDirectory) {
  if (dosPath.find('\0') != std::string_view::npos) return std::nullopt;
  const std::wstring path = wideFromCp437(dosPath);
  const PathStart start = startOf(path, driveDirectory);
  std::vector<std::wstring_view> names;
  std::size_t climbs = 0;  // leading ".." of a path relative to the current directory
  std::size_t at = 0;
  while (at <= start.rest.size()) {
    std::size_t end = at;
    while (end < start.rest.size() && !isSeparator(start.rest[end])) ++end;
    const std::wstring_view name = start.rest.substr(at, end - at);
    at = end + 1;
    if (name.empty() || name == L".") continue;
    if (name.find(L':') != std::wstring_view::npos) return std::nullopt;
    if (name != L"..") {
      names.push_back(name);
    } else if (!names.empty()) {
      names.pop_back();
    } else if (!start.rooted) {
      ++climbs;
    }
  }
  std::wstring result = start.prefix;
  const auto append = [&result](std::wstring_view name) {
    // "X:" stays drive-relative: no separator after its colon.
    if (!result.empty() && result.back() != L'\\' && result.back() != L':') result += L'\\';
    result += name;
  };
  for (std::size_t i = 0; i < climbs; ++i) append(L"..");
  for (std::wstring_view name : names) {
    if (!start.onBoardDrive) {
      append(name);
      continue;
    }
    // DOS names a drive's files in capitals: the file system finds any
    // spelling of them, and a file created comes out as DOSBox creates it.
    std::wstring upper(name);
    for (wchar_t& c : upper) {
      if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
    }
    append(upper);
  }
  if (result.empty()) result = L".";
  return result;
}

std::wstring driveDirectoryFromEnvironment(char letter) {
  std::wstring name(kDriveVariablePrefix);
  name += static_cast<wchar_t>(letter);
  // Unset becomes empty, which startOf takes as an unmapped drive.
  return environmentVariable(name).value_or(std::wstring());
}

}  // namespace kelvato
