#include "platform/win32/leftover_temporaries.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>

#include "platform/common/temporary_names.h"
#include "platform/win32/file_information.h"
#include "platform/win32/file_names.h"
#include "platform/win32/runner_files.h"
#include "platform/win32/unique_handle.h"

namespace kelvato {

namespace {

/// Whether no process of id `id` runs any more. One that cannot be asked
/// about (another user's) is running, as far as this program can tell.
bool processIsGone(std::int64_t id) {
  // Checked before the cast below, which would cut a larger id down to the number of some
  // unrelated process.
  if (id > MAXDWORD) return true;  // no process ever has such an id
  const UniqueHandle process(OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(id)));
  // OpenProcess gives this error when no process has the id. Others, such as access denied, mean
  // that one exists, so its files are left alone.
  if (!process.valid()) return GetLastError() == ERROR_INVALID_PARAMETER;
  // An ended process can still be opened while someone holds a handle to it, so opening proves
  // nothing. Its handle is signalled once it has ended, and the zero timeout asks without waiting.
  return WaitForSingleObject(process.get(), 0) == WAIT_OBJECT_0;
}

/// Whether `entry` is a ready mark's name for `name`, whose case the folder
/// ignores.
bool isReadyMarkFor(std::wstring_view entry, std::wstring_view name) {
  const std::optional<std::wstring> marked = nameOfReadyMark(entry);
  return marked &&
         CompareStringOrdinal(marked->data(), static_cast<int>(marked->size()), name.data(),
                              static_cast<int>(name.size()), TRUE) == CSTR_EQUAL;
}

bool isRunnersAt(const std::wstring& path) {
  // The flag opens a link itself and not its target, so the ownership check sees the reparse point
  // and refuses it.
  const UniqueHandle file(CreateFileW(path.c_str(), READ_CONTROL | FILE_READ_ATTRIBUTES, kShareAll,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT,
                                      nullptr));
  return file.valid() && isRunnersOwnFile(file.get());
}

std::uint64_t ticksOf(const FILETIME& time) {
  return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

}  // namespace

std::wstring unfinishedNameFor(std::wstring_view name) {
  return unfinishedNameFor(name, GetCurrentProcessId());
}

void removeWhenRunners(const std::wstring& path) {
  // Asking for removal is what a live run's hold refuses.
  const UniqueHandle file(CreateFileW(path.c_str(), DELETE | READ_CONTROL | FILE_READ_ATTRIBUTES,
                                      kShareAll, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!file.valid() || !isRunnersOwnFile(file.get())) return;
  FILE_DISPOSITION_INFO disposition{};
  // This only marks the file; it goes once its handles are closed, ours at the end of this
  // function.
  disposition.DeleteFile = TRUE;
  SetFileInformationByHandle(file.get(), FileDispositionInfo, &disposition, sizeof disposition);
}

std::vector<std::wstring> removeLeftoverTemporaries(const std::wstring& path) {
  const std::wstring_view name = baseName(path);
  // A name with wildcards (which no Windows file has) matches no pattern.
  if (name.find_first_of(L"*?<>\"") != std::wstring_view::npos) return {};
  const std::wstring pattern = siblingPath(path, L"." + std::wstring(name) + L".kelvato-*");
  WIN32_FIND_DATAW found{};
  const HANDLE search =
      FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return {};
  std::vector<std::pair<std::uint64_t, std::wstring>> marks;
  do {
    const std::wstring entry = siblingPath(path, found.cFileName);
    if (isReadyMarkFor(found.cFileName, name)) {
      if (isRunnersAt(entry)) marks.emplace_back(ticksOf(found.ftLastWriteTime), entry);
      // Leaves before the owner test, so a mark is not deleted even when its process has ended.
      continue;
    }
    const std::optional<std::int64_t> process = temporaryOwnerOf(found.cFileName, name);
    // Files of this very process may still be in use, so its own id is skipped without asking the
    // system.
    if (!process || *process == GetCurrentProcessId() || !processIsGone(*process)) continue;
    removeWhenRunners(entry);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  // Descending by ticks puts the newest first; marks with equal times keep the order in which the
  // search found them.
  std::stable_sort(marks.begin(), marks.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<std::wstring> paths;
  for (auto& [time, mark] : marks) paths.push_back(std::move(mark));
  return paths;
}

}  // namespace kelvato
