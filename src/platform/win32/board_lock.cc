#include "platform/win32/board_lock.h"

#include <sddl.h>

#include <optional>
#include <string>

#include "platform/win32/file_creator.h"
#include "platform/win32/security_descriptor.h"
#include "platform/win32/system_reason.h"
#include "platform/win32/wide_text.h"

namespace kelvato {

namespace {

constexpr std::wstring_view kLockFileName = L".kelvato.lock";
// The lock as before lies far beyond the end of any SFFAREA.DAT, so the
// bytes that readers want are never locked.
constexpr DWORD kAreaLockOffsetHigh = DWORD{1} << 30;  // offset 2^62
constexpr DWORD kShareWithRuns = FILE_SHARE_READ | FILE_SHARE_WRITE;
constexpr std::string_view kUnnamed = "by another process, which the system does not name";

/// Takes the exclusive lock of the byte at `offsetHigh` * 2^32 of `file`
/// without waiting; false when another handle holds it.
bool tryLockByte(HANDLE file, DWORD offsetHigh, const FileNames& names) {
  OVERLAPPED position{};
  position.OffsetHigh = offsetHigh;
  if (LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &position)) {
    return true;
  }
  const DWORD error = GetLastError();
  if (error == ERROR_LOCK_VIOLATION) return false;
  raiseLastError(names, "lock", error);
}

/// The owner in `descriptor`; null when it has none.
PSID ownerIn(const SecurityDescriptor& descriptor) {
  PSID owner = nullptr;
  BOOL defaulted = FALSE;
  if (!descriptor || !GetSecurityDescriptorOwner(descriptor.get(), &owner, &defaulted)) {
    return nullptr;
  }
  return owner;
}

/// Whether `owner` may own the lock file: SFFAREA.DAT's owner,
/// Administrators or SYSTEM.
bool mayOwnLockFile(PSID owner, PSID areaOwner) {
  return owner != nullptr &&
         (EqualSid(owner, areaOwner) || IsWellKnownSid(owner, WinBuiltinAdministratorsSid) ||
          IsWellKnownSid(owner, WinLocalSystemSid));
}

std::string sidText(PSID sid) {
  wchar_t* text = nullptr;
  if (!ConvertSidToStringSidW(sid, &text)) return "an unknown account";
  std::string shown = cp437FromWide(text);
  LocalFree(text);
  return shown;
}

/// The lock file open, or why there is none to use.
struct LockFile {
  UniqueHandle handle;
  std::string problem;
};

/// The lock file open as `file` when it may be used, else why not.
LockFile checked(UniqueHandle file, PSID areaOwner) {
  BY_HANDLE_FILE_INFORMATION information{};
  if (!GetFileInformationByHandle(file.get(), &information)) {
    return {{}, "cannot be used: " + systemReason(GetLastError())};
  }
  if ((information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    return {{}, "is a link"};
  }
  if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return {{}, "is not a regular file"};
  }
  if (information.nNumberOfLinks != 1) return {{}, "has other hard links"};
  const SecurityDescriptor security = securityOf(file.get(), OWNER_SECURITY_INFORMATION);
  const PSID owner = ownerIn(security);
  if (!mayOwnLockFile(owner, areaOwner)) {
    return {{},
            "is owned by " + (owner ? sidText(owner) : std::string("nobody")) +
                ", neither SFFAREA.DAT's owner, Administrators nor SYSTEM"};
  }
  return {std::move(file), {}};
}

/// A new lock file at `path`, open only to SFFAREA.DAT's owner,
/// Administrators and SYSTEM; invalid, GetLastError() telling why, when
/// it cannot be made.
UniqueHandle madeLockFile(const std::wstring& path, PSID areaOwner) {
  wchar_t* owner = nullptr;
  if (!ConvertSidToStringSidW(areaOwner, &owner)) return {};
  const std::wstring sddl = L"D:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;FA;;;" + std::wstring(owner) + L")";
  LocalFree(owner);
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                            &descriptor, nullptr)) {
    return {};
  }
  const SecurityDescriptor held(descriptor);
  SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
  return UniqueHandle(CreateFileW(path.c_str(), GENERIC_READ | READ_CONTROL, kShareWithRuns,
                                  &attributes, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr));
}

/// The lock file at `path`, made when it is not there yet and this run
/// gives what it makes an owner that may own it.
LockFile openLockFile(const std::wstring& path, HANDLE area, bool mayMake) {
  const SecurityDescriptor areaSecurity = securityOf(area, OWNER_SECURITY_INFORMATION);
  const PSID areaOwner = ownerIn(areaSecurity);
  if (areaOwner == nullptr) return {{}, "cannot be made: SFFAREA.DAT's owner cannot be read"};
  // Twice: another run may make it between the two opens.
  for (int attempt = 0; attempt < 2; ++attempt) {
    UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ | READ_CONTROL, kShareWithRuns,
                                  nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (file.valid()) return checked(std::move(file), areaOwner);
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND) return {{}, "cannot be opened: " + systemReason(error)};
    if (!mayMake) return {{}, {}};  // not there, and not to be made
    // What this run makes is its user's or its token's default owner's.
    const RunnerToken runner;
    const FileCreator& creator = runner.creator();
    if (!runner.known() ||
        !(isCreatorsOwn(areaOwner, creator) || mayOwnLockFile(creator.defaultOwner, areaOwner))) {
      return {{}, "is not there, and only SFFAREA.DAT's owner, Administrators or SYSTEM make it"};
    }
    file = madeLockFile(path, areaOwner);
    if (file.valid()) return {std::move(file), {}};
    if (GetLastError() != ERROR_FILE_EXISTS) {
      return {{}, "cannot be made: " + systemReason(GetLastError())};
    }
  }
  return {{}, "cannot be made: it keeps being replaced"};
}

}  // namespace

bool BoardLock::tryTake(HANDLE area, const FileNames& names, HostNotices* notices, bool mayMake) {
  if (held_) return true;
  const auto tell = [notices](std::string line) {
    if (notices != nullptr) notices->add(std::move(line));
  };
  const std::wstring path = siblingPath(requireHostPath(names), kLockFileName);
  const std::string shown = "the board's lock file " + cp437FromWide(path);
  LockFile lockFile = openLockFile(path, area, mayMake);
  if (lockFile.handle.valid()) {
    if (!tryLockByte(lockFile.handle.get(), 0, names)) {
      tell(shown + " is held " + std::string(kUnnamed));
      return false;
    }
    lockFile_ = std::move(lockFile.handle);
  } else {
    if (!lockFile.problem.empty()) {
      tell(shown + " " + lockFile.problem +
           "; SFFAREA.DAT is locked instead, which any reader can hold");
    }
    if (!tryLockByte(area, kAreaLockOffsetHigh, names)) {
      tell(describe(names) + " is locked " + std::string(kUnnamed));
      return false;
    }
  }
  held_ = true;
  return true;
}

void BoardLock::release() {
  lockFile_.reset();
  held_ = false;
}

}  // namespace kelvato
