#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kelvato {

/// A file's two names: the DOS path the program used (code page 437), and
/// the Windows path it became (none when it names no file: a NUL byte, a
/// colon inside a name), and for a file the program writes on its way to
/// another, the role it plays ("the backup", "the new list"). Failures name
/// all of them, in code page 437: "<role> <dos> (<windows>): <operation>:
/// <reason>". A file of the host's own has no DOS path, and its failures
/// say "<role> <windows>: ..." ("a scratch file in C:\Temp: write: ...").
struct FileNames {
  std::string dos;
  std::optional<std::wstring> host;
  std::string role = {};
  /// Without a Windows path: why, when it is more than a missing file (a
  /// drive the board's configuration does not map).
  std::string unreachable = {};
  /// For a file that is not there: the words its reason ends with (where
  /// it was looked for), from the host that made the names and outlives
  /// them; none for a file of the host's own.
  const std::function<std::string(const FileNames&)>* notFound = nullptr;
};

/// "<role> <dos> (<windows>)", without what there is not ("<role>
/// <windows>" without a DOS path); a NUL byte shows as "\0", never cuts.
std::string describe(const FileNames& names);

/// Raises Failure (kIo) "<names>: <operation>: <reason>".
[[noreturn]] void raiseFileProblem(const FileNames& names, std::string_view operation,
                                   std::string_view reason);

/// Raises Failure (kIo) with the system's reason for Windows error `error`,
/// and for a file or folder that is not there the names' notFound words.
[[noreturn]] void raiseFileError(const FileNames& names, std::string_view operation, DWORD error);

/// The Windows path to open; raises Failure for a path that names no file
/// (as a missing file) or a device (CON, NUL, COM1...: never a list).
const std::wstring& pathToOpen(const FileNames& names);

/// The last name of a Windows path.
std::wstring_view baseName(std::wstring_view path);
/// `name` in the folder of `path`.
std::wstring siblingPath(std::wstring_view path, std::wstring_view name);

}  // namespace kelvato
