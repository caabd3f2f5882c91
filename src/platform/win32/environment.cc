#include "platform/win32/environment.h"

#include <windows.h>

namespace kelvato {

std::optional<std::wstring> environmentVariable(const std::wstring& name) {
  std::wstring value(64, L'\0');
  for (;;) {
    SetLastError(ERROR_SUCCESS);
    const DWORD length =
        GetEnvironmentVariableW(name.c_str(), value.data(), static_cast<DWORD>(value.size()));
    if (length == 0) {
      // Zero is both "unset" and "set to nothing"; only the error tells.
      if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::wstring();
    }
    if (length < value.size()) {
      value.resize(length);
      return value;
    }
    value.resize(length);  // the size needed, its terminator included; it may grow meanwhile
  }
}

}  // namespace kelvato
