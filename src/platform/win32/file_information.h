#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "host/file_stamp.h"

namespace kelvato {

/// The sharing every open of this host allows: the board keeps reading,
/// writing and renaming its files while the program has them open.
inline constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

/// The stamp of the open file `file`: the volume's serial number, the
/// file's index on it, its size, its last write time and its change time
/// (in nanoseconds since 1970). The change time moves with every write and
/// every change of attributes, and no program can set it back as it can
/// the write time. Nothing when the system cannot say (GetLastError()
/// tells why).
std::optional<FileStamp> stampOf(HANDLE file);

/// The stamp of the file at `path`, links followed; nothing when it cannot
/// be opened to ask.
std::optional<FileStamp> stampAt(const std::wstring& path);

/// The information of the file at `path`, links followed; nothing when it
/// cannot be opened to ask.
std::optional<BY_HANDLE_FILE_INFORMATION> informationAt(const std::wstring& path);

/// The entry that holds the last name of `path` itself, never followed:
/// its name as the directory spells it, and its attributes.
struct DirectoryEntry {
  std::wstring name;
  DWORD attributes = 0;
  DWORD reparseTag = 0;  // with FILE_ATTRIBUTE_REPARSE_POINT: what sort of point
};

/// The entry at `path`; nothing when there is none (or the name holds a
/// wildcard, which names no single entry).
std::optional<DirectoryEntry> entryAt(const std::wstring& path);

/// Whether the entry is a link to elsewhere: a symbolic link or a junction.
bool isLink(const DirectoryEntry& entry);

}  // namespace kelvato
