// Standard output before any host exists, for what a program answers
// without its run-time support: the bytes as they are, with no line ends
// added, as the console's plain rendering writes them.
#include <windows.h>

#include <algorithm>

#include "platform/common/platform_host.h"

namespace kelvato {

bool writeStandardOutput(std::string_view bytes) {
  const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  if (output == nullptr || output == INVALID_HANDLE_VALUE) return false;
  while (!bytes.empty()) {
    const DWORD size = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1 << 20));
    DWORD written = 0;
    if (!WriteFile(output, bytes.data(), size, &written, nullptr) || written == 0) return false;
    bytes.remove_prefix(written);
  }
  return true;
}

}  // namespace kelvato
