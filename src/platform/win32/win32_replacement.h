#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "host/host_file.h"
#include "platform/win32/file_names.h"

namespace kelvato {

/// Starts the new content of the file (see Host::createReplacement): a
/// temporary beside what is replaced, named as it with the extension
/// "$$$", created afresh (whatever held that name is removed first) with
/// the hidden, system, archive and indexing attributes of
/// `attributesFrom`. A list that is a symbolic link or a junction is
/// replaced where it leads, the link kept; a backup's name is replaced
/// whatever it holds, never followed. The commit moves the temporary over
/// the target (MoveFileExW, written through); a list that cannot be
/// replaced (another process holds it open, it has other hard links) is
/// refused, so the caller can rewrite it in place.
std::unique_ptr<ReplacementFile> createWin32Replacement(const FileNames& names,
                                                        const FileNames& attributesFrom,
                                                        ReplaceTarget target);

/// The temporary's name for a target named `name`: its extension becomes "$$$".
std::wstring temporaryNameFor(std::wstring_view name);

/// `path` without the "\\?\" that GetFinalPathNameByHandleW puts before it,
/// where the path means the same without it.
std::wstring withoutExtendedPrefix(std::wstring_view path);

}  // namespace kelvato
