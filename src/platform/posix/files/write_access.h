#pragma once

#include "platform/posix/files/held_directory.h"

namespace kelvato {

/// Whether the runner may write the existing file at `place` as it
/// stands, by the kernel's own rule for the effective identity (ACLs, a
/// read-only mount and root's rights included): 0, or the errno an open
/// for writing would meet. Putting a new file in its place must never do
/// what writing it would not be allowed to.
int writeRefusal(const Place& place);

/// The same for `mode` (R_OK, W_OK, X_OK, or'ed) on a file or directory.
int accessRefusal(const Place& place, int mode);

}  // namespace kelvato
