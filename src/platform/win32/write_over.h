#pragma once

#include <windows.h>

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

/// Opens the existing file `target` to be written over where it stands,
/// sharing it for reading only: nobody writes it meanwhile, and a program
/// that has it open for writing keeps it from being opened (Failure, with
/// the system's reason). Nothing is changed yet.
UniqueHandle openToWriteOver(const FileNames& target);

/// Empties the file open on `target` (from openToWriteOver), writes the
/// bytes of the file `source` into it, flushes and closes it.
void fillFrom(UniqueHandle target, const FileNames& targetNames, const FileNames& source);

/// Both: the bytes of `source` written over `target`, flushed.
void writeOver(const FileNames& target, const FileNames& source);

}  // namespace kelvato
