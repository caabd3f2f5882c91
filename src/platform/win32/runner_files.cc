/*
 * Decides from an open handle, not a path, whether a file counts as the runner's own, so a caller
 * can act on the same handle afterwards. The cheap checks of type and links come before the owner
 * is read.
 */
#include "platform/win32/runner_files.h"

#include "platform/win32/file_creator.h"
#include "platform/win32/security_descriptor.h"

namespace kelvato {

bool isRunnersOwnFile(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION information{};
  if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &information)) {
    return false;
  }
  constexpr DWORD kNotAFile = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
  if ((information.dwFileAttributes & kNotAFile) != 0 || information.nNumberOfLinks != 1) {
    return false;
  }
  const SecurityDescriptor descriptor = securityOf(file, OWNER_SECURITY_INFORMATION);
  // Points into `descriptor`, which must outlive its use.
  PSID owner = nullptr;
  BOOL defaulted = FALSE;
  if (!descriptor || !GetSecurityDescriptorOwner(descriptor.get(), &owner, &defaulted)) {
    return false;
  }
  return isCreatorsOwn(owner, RunnerToken().creator());
}

}  // namespace kelvato
