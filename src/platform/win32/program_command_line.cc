// The command-line text on Windows: the program gets its command line whole,
// so the tail is taken from it as typed, and argc/argv (already split and
// unquoted by the C run-time) are not used.
#include <windows.h>

#include <string>

#include "platform/common/platform_host.h"
#include "platform/win32/command_line_tail.h"
#include "platform/win32/wide_text.h"

namespace kelvato {

std::string programCommandLine(int, char**) {
  const wchar_t* commandLine = GetCommandLineW();
  return cp437FromWide(commandLineTail(commandLine != nullptr ? commandLine : L""));
}

}  // namespace kelvato
