#pragma once

#include "host/file_stamp.h"
#include "platform/posix/files/file_names.h"

namespace kelvato {

/// Whether the file a replacement of `names` would stand in for may be left
/// as it is when the new content has its very bytes (see
/// Host::mayLeaveAlone): only where replacing it would have been allowed
/// and would have given it nothing it has not, so leaving it changes
/// nothing but its inode and dates. Never raises: any doubt says no, and
/// the replacement then says why it cannot be made.
bool posixMayLeaveAlone(const FileNames& names, const FileNames& permissionsFrom,
                        ReplaceTarget target) noexcept;

}  // namespace kelvato
