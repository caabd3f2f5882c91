#pragma once

#include <windows.h>

#include "platform/win32/file_names.h"

namespace kelvato {

/// The attributes a replacement's new file is created with: the hidden,
/// system, archive and indexing ones of `model` (the entry at its name),
/// FILE_ATTRIBUTE_NORMAL when it has none or cannot be asked. Read-only is
/// left out: a read-only file is never replaced, and a new file left
/// read-only by a killed run could not be removed.
DWORD attributesForReplacement(const FileNames& model);

/// Whether a file with `attributes` already has the ones a replacement
/// created with `given` would end with. ReplaceFileW keeps the replaced
/// file's attributes where Windows carries them over, and wine gives the
/// new file's: only where both agree does leaving the file change nothing.
/// The archive bit does not count: every new file has it, and it only says
/// that the file was written since the last backup, as a date does.
/// Compression and encryption ReplaceFileW keeps. Anything else a new file
/// never has (read-only, a reparse point, sparse, temporary, offline, a
/// folder...) says no.
bool hasAttributesOfReplacement(DWORD attributes, DWORD given);

}  // namespace kelvato
