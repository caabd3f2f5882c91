#include "platform/win32/command_line_tail.h"

namespace kelvato {

std::wstring_view commandLineTail(std::wstring_view commandLine) {
  bool quoted = false;
  std::size_t end = 0;
  for (; end < commandLine.size(); ++end) {
    const wchar_t c = commandLine[end];
    if (c == L'"') {
      quoted = !quoted;
    } else if (!quoted && (c == L' ' || c == L'\t')) {
      break;
    } else if (!quoted && commandLine.substr(end).starts_with(L"/?")) {
      // No file name holds a "?": this is "kelvato2/?", typed as DOS allowed.
      return commandLine.substr(end);
    }
  }
  if (end < commandLine.size()) ++end;  // the separator
  return commandLine.substr(end);
}

}  // namespace kelvato
