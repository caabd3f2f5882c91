#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "platform/common/byte_sink.h"

namespace kelvato {

/// Writes all of `bytes` to `handle` with WriteFile, byte for byte (no
/// text-mode line ends); raises Failure (kIo, "<name>: <reason>") when a
/// write fails.
void writeAllToHandle(HANDLE handle, std::string_view bytes, const std::string& name);

/// A sink that writes its bytes to `handle` as writeAllToHandle does, or,
/// when `handle` is a console, the characters of its UTF-8 with
/// WriteConsoleW. A missing handle (the program was started without it)
/// takes every byte and keeps none, as a closed output would on /dev/null.
ByteSink handleSink(HANDLE handle, std::string name);

/// Whether `handle` is a console (GetConsoleMode answers only for one).
bool isConsole(HANDLE handle);

}  // namespace kelvato
