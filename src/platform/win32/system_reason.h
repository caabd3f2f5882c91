#pragma once

#include <windows.h>

#include <string>

namespace kelvato {

/// The system's own text for Windows error `error` (FormatMessageW), in
/// code page 437 like the rest of a failure's message, without the line
/// end and final full stop that the system adds; "Windows error N" when
/// the system has no text for it.
std::string systemReason(DWORD error);

}  // namespace kelvato
