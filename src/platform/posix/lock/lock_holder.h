#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <istream>
#include <optional>

namespace kelvato {

/// The process that holds a lock (flock, record or open file description
/// lock) on the file whose status is `file`, by the system's table of
/// locks in the form of /proc/locks, read from `locks`: the first holder,
/// waiters passed over, that is neither this process nor unnamed (an open
/// file description lock names none). Nothing when the table names none.
std::optional<pid_t> lockHolderIn(std::istream& locks, const struct stat& file);

/// The same from the system's own table; nothing where there is none.
std::optional<pid_t> lockHolder(const struct stat& file);

}  // namespace kelvato
