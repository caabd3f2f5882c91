#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/win32/file_names.h"

namespace kelvato {

/// What stands where a replacement goes.
enum class Standing {
  kNothing,  // a new file
  kFile,     // a regular file, replaced keeping what it has
  kOther,    // a folder, or a link at a backup's name: replaced by name
};

/// Where a commit puts the new content.
struct Destination {
  std::wstring path;
  Standing standing = Standing::kNothing;
  /// Why a list is written where it stands rather than replaced: with
  /// other hard links, every name must keep seeing it.
  std::optional<std::string> refusal;
};

/// A list's: the file a link or junction leads to, all links followed, or
/// the entry as the folder spells it ("SFFILES.BBS" where "sffiles.bbs"
/// was asked for, so a replacement keeps the name).
Destination listDestination(const FileNames& names, const std::wstring& path);

/// A backup's: the entry itself as the folder spells it, never followed.
Destination backupDestination(const std::wstring& path);

/// `path` without the "\\?\" that GetFinalPathNameByHandleW puts before it,
/// where the path means the same without it.
std::wstring withoutExtendedPrefix(std::wstring_view path);

}  // namespace kelvato
