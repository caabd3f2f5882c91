#pragma once

#include <windows.h>

#include <string_view>

namespace kelvato {

/// Writes `line` (code page 437) and a line end to the error stream
/// `errors`: on a console as the glyphs of its bytes, wrapping at the
/// console's edge even while the console terminal has wrapping off; to a
/// pipe or a file (a log the Task Scheduler appends to) as its bytes and
/// CR LF, as every Windows program's lines end there. Never raises: when
/// the error stream cannot be written there is nobody left to tell.
void writeErrorLine(HANDLE errors, std::string_view line) noexcept;

}  // namespace kelvato
