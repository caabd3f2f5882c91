#pragma once

#include <string_view>

namespace kelvato {

/// Whether Windows takes the name `component` for a device rather than a
/// file: CON, PRN, AUX, NUL, COM1-COM9, LPT1-LPT9 (the digits ¹ ² ³ too),
/// CONIN$, CONOUT$ and CLOCK$, in any case, with any extension and with
/// blanks before it.
bool isDeviceName(std::wstring_view component);

/// Whether any name along `path` is a device name (see isDeviceName); a
/// drive's "X:" is no name.
bool namesDevice(std::wstring_view path);

}  // namespace kelvato
