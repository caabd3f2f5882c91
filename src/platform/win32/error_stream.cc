#include "platform/win32/error_stream.h"

#include <string>

#include "platform/win32/handle_sink.h"
#include "platform/win32/wide_text.h"

namespace kelvato {

namespace {

void writeToConsole(HANDLE console, std::string_view line) {
  const std::wstring text = wideGlyphsFromCp437(line) + L"\r\n";
  // The screen buffer is shared with standard output, whose terminal
  // switched wrapping off; a long report must still be read whole.
  DWORD mode = 0;
  const bool rewrap = GetConsoleMode(console, &mode) && (mode & ENABLE_WRAP_AT_EOL_OUTPUT) == 0 &&
                      SetConsoleMode(console, mode | ENABLE_WRAP_AT_EOL_OUTPUT);
  std::wstring_view rest = text;
  DWORD put = 0;
  while (!rest.empty() &&
         WriteConsoleW(console, rest.data(), static_cast<DWORD>(rest.size()), &put, nullptr) &&
         put > 0) {
    rest.remove_prefix(put);
  }
  if (rewrap) SetConsoleMode(console, mode);
}

}  // namespace

void writeErrorLine(HANDLE errors, std::string_view line) noexcept {
  try {
    if (isConsole(errors)) {
      writeToConsole(errors, line);
    } else {
      handleSink(errors, "standard error")(std::string(line) + "\r\n");
    }
  } catch (...) {
    // Nowhere left to report that the report failed.
  }
}

}  // namespace kelvato
