/*
 * Works out which directory entry a replacement has to land on and what stands there now. A list's
 * links are followed to the final file, while a backup is taken at its very name, so a link there
 * counts as kOther. Both take over the folder's own spelling, and a list with more hard links also
 * carries a refusal text, which is left to the caller to act on.
 */
#include "platform/win32/replace_destination.h"

#include <algorithm>

#include "platform/win32/file_information.h"
#include "platform/win32/unique_handle.h"

namespace kelvato {

namespace {

constexpr std::wstring_view kExtendedPrefix = L"\\\\?\\";
constexpr std::wstring_view kExtendedUncPrefix = L"\\\\?\\UNC\\";

/// The file a link leads to, all links followed.
std::wstring linkTarget(const FileNames& names, const std::wstring& path) {
  UniqueHandle file(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                OPEN_EXISTING, 0, nullptr));
  if (!file.valid()) raiseLastError(names, "resolve link", GetLastError());
  std::wstring target(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        GetFinalPathNameByHandleW(file.get(), target.data(), static_cast<DWORD>(target.size()),
                                  FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0) raiseLastError(names, "resolve link", GetLastError());
    // On success the length leaves out the closing null; when the buffer is too small it includes
    // it. With 260 characters of room, 259 is a complete path, while 300 means growing the buffer
    // and asking again.
    if (length < target.size()) {
      target.resize(length);
      return withoutExtendedPrefix(target);
    }
    target.resize(length + 1);
  }
}

Standing standingOf(const std::optional<DirectoryEntry>& entry) {
  constexpr DWORD kNotAFile = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
  if (!entry) return Standing::kNothing;
  return (entry->attributes & kNotAFile) == 0 ? Standing::kFile : Standing::kOther;
}

/// The entry's own spelling of its name: moving onto "sffiles.bak" where
/// "SFFILES.BAK" stands would rename it on a file system that keeps case.
Destination spelledAsTheFolderHasIt(const std::wstring& path,
                                    const std::optional<DirectoryEntry>& entry) {
  return {entry ? siblingPath(path, entry->name) : path, standingOf(entry), std::nullopt};
}

}  // namespace

Destination listDestination(const FileNames& names, const std::wstring& path) {
  const std::optional<DirectoryEntry> entry = entryAt(path);
  if (!entry) return {path, Standing::kNothing, std::nullopt};
  Destination destination;
  if (isLink(*entry)) {
    std::wstring target = linkTarget(names, path);
    destination = spelledAsTheFolderHasIt(target, entryAt(target));
  } else {
    destination = spelledAsTheFolderHasIt(path, entry);
  }
  // Read after links are followed, so the count is that of the final file.
  const std::optional<BY_HANDLE_FILE_INFORMATION> information = informationAt(destination.path);
  if (information && information->nNumberOfLinks > 1) {
    destination.refusal = "it has other hard links";
  }
  return destination;
}

Destination backupDestination(const std::wstring& path) {
  return spelledAsTheFolderHasIt(path, entryAt(path));
}

std::wstring withoutExtendedPrefix(std::wstring_view path) {
  // Has to come before the shorter prefix, which it begins with. \\?\UNC\server\share becomes
  // \\server\share.
  if (path.substr(0, kExtendedUncPrefix.size()) == kExtendedUncPrefix) {
    return L"\\\\" + std::wstring(path.substr(kExtendedUncPrefix.size()));
  }
  const std::wstring_view rest = path.substr(std::min(path.size(), kExtendedPrefix.size()));
  // \\?\C:\a becomes C:\a. A path without a drive letter, or with MAX_PATH or more characters
  // left, keeps the prefix it depends on.
  if (path.substr(0, kExtendedPrefix.size()) == kExtendedPrefix && rest.size() >= 3 &&
      rest[1] == L':' && rest[2] == L'\\' && rest.size() < MAX_PATH) {
    return std::wstring(rest);
  }
  return std::wstring(path);
}

}  // namespace kelvato
