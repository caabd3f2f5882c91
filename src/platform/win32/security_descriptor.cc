/*
 * Fetches the wanted parts as one block from GetSecurityInfo and passes the duty to free it to the
 * returned pointer.
 */
#include "platform/win32/security_descriptor.h"

#include <aclapi.h>

namespace kelvato {

SecurityDescriptor securityOf(HANDLE handle, SECURITY_INFORMATION wanted) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetSecurityInfo(handle, SE_FILE_OBJECT, wanted, nullptr, nullptr, nullptr, nullptr,
                      &descriptor) != ERROR_SUCCESS) {
    return nullptr;
  }
  return SecurityDescriptor(descriptor);
}

}  // namespace kelvato
