/*
 * Turns an error number into message text: the system allocates the wide text, a local owner frees
 * it, and the trimmed view is converted before that happens.
 */
#include "platform/win32/system_reason.h"

#include <memory>

#include "platform/win32/wide_text.h"

namespace kelvato {

namespace {

struct LocalFreer {
  void operator()(wchar_t* text) const { LocalFree(text); }
};

}  // namespace

std::string systemReason(DWORD error) {
  wchar_t* buffer = nullptr;
  // Inserts are ignored because no arguments are supplied for them.
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  const std::unique_ptr<wchar_t, LocalFreer> owned(buffer);
  std::wstring_view text(buffer != nullptr ? buffer : L"", buffer != nullptr ? length : 0);
  // Line ends go first, as they hide the full stop: "Access is denied.\r\n" becomes "Access is
  // denied".
  while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ')) {
    text.remove_suffix(1);
  }
  if (!text.empty() && text.back() == L'.') text.remove_suffix(1);
  if (text.empty()) return "Windows error " + std::to_string(error);
  return cp437FromWide(text);
}

}  // namespace kelvato
