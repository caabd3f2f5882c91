#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/win32/file_names.h"
#include "platform/win32/unique_handle.h"

namespace kelvato {

// A file a run makes beside a list (a temporary, a ready mark) is held
// open from its creation until it is gone or in place: read, written,
// renamed and removed through that one handle, and shared for reading
// only. Another run's tidy or finish that opens it to write or remove it
// then meets a sharing violation, and leaves it alone.

/// The access of a held file, and the sharing that keeps others out.
inline constexpr DWORD kHeldAccess = GENERIC_READ | GENERIC_WRITE | DELETE | READ_CONTROL;
inline constexpr DWORD kHeldSharing = FILE_SHARE_READ;

/// The existing file at `path` itself (never followed), opened as held;
/// invalid when it cannot be, GetLastError() telling why
/// (ERROR_SHARING_VIOLATION: a live run holds it).
UniqueHandle openHeld(const std::wstring& path);

/// Gives the file open at `file` (with DELETE) the name `to`, never over a
/// file that stands there: 0, or the system's error.
DWORD renameOpenFile(HANDLE file, const std::wstring& to);

/// Has the file open at `file` (with DELETE) removed once its last handle
/// is closed: 0, or the system's error.
DWORD removeOpenFile(HANDLE file);

/// The size of the file open at `file`.
std::uint64_t sizeOfOpenFile(HANDLE file, const FileNames& names);

/// Up to `size` bytes of the file open at `file` from `offset`: how many
/// there were.
std::size_t readAtOffset(HANDLE file, const FileNames& names, std::uint64_t offset, char* buffer,
                         std::size_t size);

/// Writes all of `bytes` at `offset` of the file open at `file`.
void writeAtOffset(HANDLE file, const FileNames& names, std::uint64_t offset,
                   std::string_view bytes);

/// Cuts the file open at `file` to its first `size` bytes, flushed.
void cutTo(HANDLE file, const FileNames& names, std::uint64_t size);

}  // namespace kelvato
