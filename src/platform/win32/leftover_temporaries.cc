#include "platform/win32/leftover_temporaries.h"

#include <windows.h>

#include <cstdint>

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
  if (id > MAXDWORD) return true;  // no process ever has such an id
  const UniqueHandle process(OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(id)));
  if (!process.valid()) return GetLastError() == ERROR_INVALID_PARAMETER;
  return WaitForSingleObject(process.get(), 0) == WAIT_OBJECT_0;
}

/// Removes the file at `path` when it is the runner's own, checked and
/// removed through one handle, so nothing can be put in its place between.
void removeWhenRunners(const std::wstring& path) {
  const UniqueHandle file(CreateFileW(path.c_str(), DELETE | READ_CONTROL | FILE_READ_ATTRIBUTES,
                                      kShareAll, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!file.valid() || !isRunnersOwnFile(file.get())) return;
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = TRUE;
  SetFileInformationByHandle(file.get(), FileDispositionInfo, &disposition, sizeof disposition);
}

}  // namespace

void removeLeftoverTemporaries(const std::wstring& path) {
  const std::wstring_view name = baseName(path);
  // A name with wildcards (which no Windows file has) matches no pattern.
  if (name.find_first_of(L"*?<>\"") != std::wstring_view::npos) return;
  const std::wstring pattern = siblingPath(path, L"." + std::wstring(name) + L".kelvato-*");
  WIN32_FIND_DATAW found{};
  const HANDLE search =
      FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    const std::optional<std::int64_t> process = temporaryOwnerOf(found.cFileName, name);
    if (!process || *process == GetCurrentProcessId() || !processIsGone(*process)) continue;
    removeWhenRunners(siblingPath(path, found.cFileName));
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

}  // namespace kelvato
