#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "platform/common/file_names.h"

namespace kelvato {

/// Windows paths are wide, and a failure shows them in code page 437; a
/// device (CON, NUL, COM1...) is never opened as a file of the board.
template <>
struct HostPathTraits<std::wstring> {
  static std::string text(const std::wstring& path);
  static std::string missingReason();
  static std::string_view refusal(const std::wstring& path);
};

/// A file's names (see BasicFileNames): its DOS path, in code page 437,
/// and the Windows path it became (none for a NUL byte or a colon inside a
/// name, too).
using FileNames = BasicFileNames<std::wstring>;

/// Raises Failure (kIo) with the system's reason for Windows error `error`
/// (GetLastError), and for a file or folder that is not there the names'
/// notFound words.
[[noreturn]] void raiseLastError(const FileNames& names, std::string_view operation, DWORD error);

/// The last name of a Windows path.
std::wstring_view baseName(std::wstring_view path);
/// `name` in the folder of `path`.
std::wstring siblingPath(std::wstring_view path, std::wstring_view name);

}  // namespace kelvato
