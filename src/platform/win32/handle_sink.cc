/*
 * Makes sinks that push their bytes to a Windows handle, looping because one call may take less
 * than it was given. handleSink picks the road once, when the sink is made: discard for a missing
 * handle, characters for a console, raw bytes for the rest. A sink holds the handle without owning
 * it, so the handle must stay open while the sink is used.
 */
#include "platform/win32/handle_sink.h"

#include <algorithm>

#include "base/failure.h"
#include "platform/win32/system_reason.h"

namespace kelvato {

namespace {

// 1 GiB, which fits both the DWORD of WriteFile and the int of MultiByteToWideChar.
constexpr std::size_t kLargestWrite = std::size_t{1} << 30;

bool isMissing(HANDLE handle) { return handle == nullptr || handle == INVALID_HANDLE_VALUE; }

[[noreturn]] void raiseWriteFailure(const std::string& name, DWORD error) {
  raiseFailure(FailureKind::kIo, name + ": " + systemReason(error));
}

/// Writes UTF-8 text to a console as its characters: WriteFile would hand
/// the console bytes to be read in its own code page.
void writeAllToConsole(HANDLE console, std::string_view utf8, const std::string& name) {
  while (!utf8.empty()) {
    // Cut at a character's start, so no character is split between two calls.
    std::size_t size = std::min(utf8.size(), kLargestWrite);
    // A byte 10xxxxxx continues a character: a cut before the last byte of E2 94 80 moves back two
    // places, to before E2.
    while (size < utf8.size() && size > 0 &&
           (static_cast<unsigned char>(utf8[size]) & 0xC0) == 0x80) {
      --size;
    }
    // UTF-16 takes no more units than UTF-8 takes bytes, so `size` units are enough.
    std::wstring text(size, L'\0');
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(size),
                                           text.data(), static_cast<int>(size));
    if (length <= 0) raiseWriteFailure(name, GetLastError());
    std::wstring_view rest(text.data(), static_cast<std::size_t>(length));
    while (!rest.empty()) {
      DWORD put = 0;
      if (!WriteConsoleW(console, rest.data(), static_cast<DWORD>(rest.size()), &put, nullptr)) {
        raiseWriteFailure(name, GetLastError());
      }
      // A success that took nothing would repeat forever, so it counts as a write fault.
      if (put == 0) raiseWriteFailure(name, ERROR_WRITE_FAULT);
      rest.remove_prefix(put);
    }
    utf8.remove_prefix(size);
  }
}

}  // namespace

void writeAllToHandle(HANDLE handle, std::string_view bytes, const std::string& name) {
  while (!bytes.empty()) {
    DWORD put = 0;
    const auto size = static_cast<DWORD>(std::min(bytes.size(), kLargestWrite));
    if (!WriteFile(handle, bytes.data(), size, &put, nullptr)) {
      raiseWriteFailure(name, GetLastError());
    }
    if (put == 0) raiseWriteFailure(name, ERROR_WRITE_FAULT);
    bytes.remove_prefix(put);
  }
}

ByteSink handleSink(HANDLE handle, std::string name) {
  if (isMissing(handle)) return [](std::string_view) {};
  if (isConsole(handle)) {
    return [handle, name = std::move(name)](std::string_view bytes) {
      writeAllToConsole(handle, bytes, name);
    };
  }
  return [handle, name = std::move(name)](std::string_view bytes) {
    writeAllToHandle(handle, bytes, name);
  };
}

bool isConsole(HANDLE handle) {
  DWORD mode = 0;
  return !isMissing(handle) && GetConsoleMode(handle, &mode) != 0;
}

}  // namespace kelvato
