#include "platform/win32/leave_alone.h"

#include "platform/win32/device_names.h"
#include "platform/win32/file_information.h"
#include "platform/win32/new_file_security.h"
#include "platform/win32/replace_destination.h"
#include "platform/win32/replacement_attributes.h"
#include "platform/win32/unique_handle.h"

namespace kelvato {

namespace {

/// The file at `path` itself, never followed, opened as every road of the
/// replacement needs it: to read (and read its security), to write in
/// place, to be removed by ReplaceFileW.
UniqueHandle openAsReplaced(const std::wstring& path) {
  return UniqueHandle(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                                  FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

/// The folder that holds `path`, open where the runner may create a file
/// in it, as the replacement's new file is.
UniqueHandle openFolderToAddTo(const std::wstring& path) {
  std::wstring folder = siblingPath(path, L"");
  if (folder.empty()) folder = L".";
  return UniqueHandle(CreateFileW(folder.c_str(), FILE_ADD_FILE | READ_CONTROL, kShareAll, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

bool mayLeaveAlone(const FileNames& names, const FileNames& attributesFrom, ReplaceTarget target) {
  if (!names.host || namesDevice(*names.host)) return false;
  const Destination destination = target == ReplaceTarget::kList
                                      ? listDestination(names, *names.host)
                                      : backupDestination(*names.host);
  if (destination.standing != Standing::kFile) return false;
  const UniqueHandle file = openAsReplaced(destination.path);
  BY_HANDLE_FILE_INFORMATION information{};
  if (!file.valid() || GetFileType(file.get()) != FILE_TYPE_DISK ||
      !GetFileInformationByHandle(file.get(), &information)) {
    return false;
  }
  if (!hasAttributesOfReplacement(information.dwFileAttributes,
                                  attributesForReplacement(attributesFrom))) {
    return false;
  }
  // A list with other names is written in place, where they all see it; a
  // backup's name gets a file of its own, which leaving it would not give.
  if (target == ReplaceTarget::kBackup && information.nNumberOfLinks != 1) return false;
  const UniqueHandle folder = openFolderToAddTo(destination.path);
  return folder.valid() && hasRunnersNewFileSecurity(file.get(), folder.get());
}

}  // namespace

bool win32MayLeaveAlone(const FileNames& names, const FileNames& attributesFrom,
                        ReplaceTarget target) noexcept {
  try {
    return mayLeaveAlone(names, attributesFrom, target);
  } catch (...) {
    return false;
  }
}

}  // namespace kelvato
