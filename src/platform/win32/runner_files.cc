#include "platform/win32/runner_files.h"

#include <aclapi.h>

#include <memory>
#include <vector>

#include "platform/win32/unique_handle.h"

namespace kelvato {

namespace {

struct LocalFreer {
  void operator()(void* memory) const { LocalFree(memory); }
};

/// What GetTokenInformation says of `token` for `kind`; empty when it cannot.
std::vector<unsigned char> tokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS kind) {
  DWORD size = 0;
  GetTokenInformation(token, kind, nullptr, 0, &size);
  std::vector<unsigned char> buffer(size);
  if (size == 0 || !GetTokenInformation(token, kind, buffer.data(), size, &size)) return {};
  return buffer;
}

/// Whether `owner` is the user of this process's token or its default owner.
bool isRunner(PSID owner) {
  HANDLE opened = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &opened)) return false;
  const UniqueHandle token(opened);
  const std::vector<unsigned char> user = tokenInformation(token.get(), TokenUser);
  const std::vector<unsigned char> defaultOwner = tokenInformation(token.get(), TokenOwner);
  if (!user.empty() &&
      EqualSid(owner, reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid)) {
    return true;
  }
  return !defaultOwner.empty() &&
         EqualSid(owner, reinterpret_cast<const TOKEN_OWNER*>(defaultOwner.data())->Owner);
}

}  // namespace

bool isRunnersOwnFile(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION information{};
  if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &information)) {
    return false;
  }
  constexpr DWORD kNotAFile = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
  if ((information.dwFileAttributes & kNotAFile) != 0 || information.nNumberOfLinks != 1) {
    return false;
  }
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetSecurityInfo(file, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr,
                      nullptr, &descriptor) != ERROR_SUCCESS) {
    return false;
  }
  const std::unique_ptr<void, LocalFreer> owned(descriptor);
  return owner != nullptr && isRunner(owner);
}

}  // namespace kelvato
