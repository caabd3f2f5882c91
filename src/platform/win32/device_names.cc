/*
 * Tells from the text alone whether Windows would take a name for a device, without asking the
 * system or touching the disk. namesDevice() cuts a path at either kind of slash and passes its
 * names to isDeviceName() until one matches; that compares the name, less its extension, with the
 * fixed lists above it.
 */
#include "platform/win32/device_names.h"

#include <algorithm>
#include <array>

namespace kelvato {

namespace {

constexpr std::array<std::wstring_view, 7> kPlainDevices = {L"CON",    L"PRN",     L"AUX",   L"NUL",
                                                            L"CONIN$", L"CONOUT$", L"CLOCK$"};
constexpr std::array<std::wstring_view, 2> kNumberedDevices = {L"COM", L"LPT"};

wchar_t asciiUpper(wchar_t c) { return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - 32) : c; }

bool equalIgnoringAsciiCase(std::wstring_view a, std::wstring_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [](wchar_t x, wchar_t y) { return asciiUpper(x) == asciiUpper(y); });
}

// Windows takes the superscript digits for port numbers as well.
bool isPortDigit(wchar_t c) {
  return (c >= L'1' && c <= L'9') || c == L'\u00B9' || c == L'\u00B2' || c == L'\u00B3';
}

bool isSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

}  // namespace

bool isDeviceName(std::wstring_view component) {
  // The device is the part before the first dot, and Windows drops the
  // blanks that end it: "nul .txt" is NUL.
  std::wstring_view stem = component.substr(0, component.find(L'.'));
  while (!stem.empty() && stem.back() == L' ') stem.remove_suffix(1);
  for (std::wstring_view device : kPlainDevices) {
    if (equalIgnoringAsciiCase(stem, device)) return true;
  }
  // Exactly one port digit may follow: "COM1" goes on to the comparison, while "COM10" fails on
  // its length and "COM0" on its digit.
  if (stem.size() != 4 || !isPortDigit(stem[3])) return false;
  return std::any_of(
      kNumberedDevices.begin(), kNumberedDevices.end(),
      [&](std::wstring_view device) { return equalIgnoringAsciiCase(stem.substr(0, 3), device); });
}

bool namesDevice(std::wstring_view path) {
  // Left in place, the drive would hide the device: "C:nul" would be compared whole and match
  // nothing.
  if (path.size() >= 2 && path[1] == L':') path.remove_prefix(2);
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = start;
    while (end < path.size() && !isSeparator(path[end])) ++end;
    // Leading or doubled separators give empty names, which are passed over: "\\.\COM1" is cut
    // into two empty names, "." and "COM1".
    if (end > start && isDeviceName(path.substr(start, end - start))) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace kelvato
