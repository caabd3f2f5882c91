#include "platform/win32/board_drive_path.h"

#include <windows.h>

#include <algorithm>
#include <vector>

#include "platform/win32/wide_text.h"

namespace kelvato {

namespace {

// The walk is over bytes: the folder's names go through it as UTF-8
// (utf8FromWide), which keeps every one of them, and come back as they were.
std::wstring wideFromUtf8(std::string_view bytes) {
  const int size = static_cast<int>(bytes.size());
  const int length = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), size, nullptr, 0);
  if (length <= 0) return {};
  std::wstring text(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, bytes.data(), size, text.data(), length);
  return text;
}

bool isSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

/// The Windows path of a path the walk made ("/" between names).
std::wstring windowsPathOf(const std::string& walked) {
  std::wstring path = wideFromUtf8(walked);
  for (wchar_t& c : path) {
    if (c == L'/') c = L'\\';
  }
  return path;
}

/// The entries of `folder` in the order the file system lists them;
/// empty when it cannot be read.
std::vector<std::string> entriesOf(const std::wstring& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileExW((folder + L"\\*").c_str(), FindExInfoBasic, &found,
                                   FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring_view name = found.cFileName;
    if (name != L"." && name != L"..") names.push_back(utf8FromWide(name));
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return names;
}

std::wstring longPathOf(const std::wstring& path) {
  std::wstring result(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        GetLongPathNameW(path.c_str(), result.data(), static_cast<DWORD>(result.size()));
    if (length == 0) return {};
    if (length < result.size()) return result.substr(0, length);
    result.resize(length);
  }
}

/// Whether `path`, in the folder `folder` stands for, names an entry by
/// its own name, not by a short name the file system gave it: those hold
/// a "~", and the entry's long path then reads otherwise.
bool existsAsNamed(const std::wstring& path, const std::wstring& folder) {
  if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) return false;
  const std::wstring tail = path.substr(std::min(folder.size(), path.size()));
  if (tail.find(L'~') == std::wstring::npos) return true;
  const std::wstring whole = longPathOf(path);
  const std::wstring named = longPathOf(folder) + tail;
  return !whole.empty() &&
         CompareStringOrdinal(whole.data(), static_cast<int>(whole.size()), named.data(),
                              static_cast<int>(named.size()), TRUE) == CSTR_EQUAL;
}

}  // namespace

std::optional<std::wstring> boardDrivePath(std::string_view dosPath, std::wstring folder,
                                           const NumberedNameNote& numberedNameTaken) {
  while (folder.size() > 1 && isSeparator(folder.back())) folder.pop_back();
  const std::string root = utf8FromWide(folder);
  const PathLookups lookups{
      [&root](char) { return root; },
      [](const std::string& directory) { return entriesOf(windowsPathOf(directory)); },
      [&folder](const std::string& path) { return existsAsNamed(windowsPathOf(path), folder); }};
  const NumberedNameNote note = [&numberedNameTaken](const std::string& text) {
    if (numberedNameTaken) numberedNameTaken(cp437FromWide(wideFromUtf8(text)));
  };
  const std::optional<std::string> walked =
      translateDosPath(utf8FromWide(wideFromCp437(dosPath)), lookups, note);
  if (!walked) return std::nullopt;
  // The drive itself is its folder's root, never the current directory of
  // a drive its folder is the root of ("D:").
  if (*walked == root) return folder + L"\\";
  return windowsPathOf(*walked);
}

}  // namespace kelvato
