#pragma once

#include "host/file_stamp.h"
#include "platform/win32/file_names.h"

namespace kelvato {

/// Whether the file a replacement of `names` would stand in for may be
/// left as it is when the new content has its very bytes (see
/// Host::mayLeaveAlone): a regular file where the replacement would go (a
/// list's where its links lead, a backup's at its very name, with no other
/// name), that the runner may open to read, write and remove while no
/// other program has it open for writing (the commit would count the list
/// as changed) or without sharing it (the replacement or the write in
/// place could not go through), in a folder where it may add a file, and
/// that has already what the replacement would end with: the attributes
/// of `attributesFrom` (see hasAttributesOfReplacement) and the owner,
/// group and label of a new file (see hasRunnersNewFileSecurity). Only
/// asks; never raises: any doubt says no, and the replacement then says
/// why it cannot be made.
bool win32MayLeaveAlone(const FileNames& names, const FileNames& attributesFrom,
                        ReplaceTarget target) noexcept;

}  // namespace kelvato
