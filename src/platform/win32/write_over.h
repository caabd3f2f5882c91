#pragma once

#include <windows.h>

#include <cstdint>
#include <limits>
#include <string>

#include "platform/win32/file_names.h"
#include "platform/win32/unique_handle.h"

namespace kelvato {

/// Whether the runner may write the existing file at `path` as it stands
/// (its read-only attribute, and its security descriptor by the system's
/// own check): 0, or the error an open for writing meets. Another
/// program's hold on the file is no refusal: the system checks the right
/// before the sharing. Putting a new file in its place must never do what
/// writing it would not be allowed to.
DWORD writeRefusal(const std::wstring& path);

/// Opens the existing file at `path` to be written over where it stands
/// and read back, sharing it for reading only: nobody writes it meanwhile,
/// and a program that has it open for writing keeps it from being opened
/// (invalid, GetLastError() ERROR_SHARING_VIOLATION). Nothing is changed.
UniqueHandle tryOpenToWriteOver(const std::wstring& path);

/// The same for `target`; raises Failure, with the system's reason, when
/// it cannot be opened.
UniqueHandle openToWriteOver(const FileNames& target);

/// Every byte there is.
inline constexpr std::uint64_t kWholeFile = std::numeric_limits<std::uint64_t>::max();

/// Empties the file open at `target` (from openToWriteOver) and writes into
/// it the first `size` bytes of the file open at `source`, flushed; then
/// reads it back: it must hold exactly what was written (size and sum), or
/// Failure "read back".
void fillFrom(HANDLE target, const FileNames& targetNames, HANDLE source,
              const FileNames& sourceNames, std::uint64_t size);

/// Whether the first `size` bytes of the files open at `a` and `b` are the
/// same (both that long).
bool sameBeginning(HANDLE a, HANDLE b, std::uint64_t size);

}  // namespace kelvato
