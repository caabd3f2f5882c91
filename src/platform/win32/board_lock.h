#pragma once

#include <windows.h>

#include "platform/common/host_notices.h"
#include "platform/win32/file_names.h"
#include "platform/win32/unique_handle.h"

namespace kelvato {

/// The lock a run holds on its board, taken through the open area file.
///
/// A byte range lock needs no more than a handle open for reading, so one
/// on SFFAREA.DAT could be held by any reader of the board and keep every
/// run out. The board is taken on a file of the program's own beside it,
/// .kelvato.lock, as on Linux: made by the first run whose new files get
/// an owner that may own it (SFFAREA.DAT's owner's run, an elevated
/// administrator's or SYSTEM's), with an access list that lets only
/// SFFAREA.DAT's owner, Administrators and SYSTEM open it, and used only
/// when it is a file (no folder, no link) with one name owned by
/// SFFAREA.DAT's owner, Administrators or SYSTEM. Nothing is ever written
/// into it. Windows does not say who holds a lock.
///
/// Where no lock file can be made or used, that is told once and the board
/// is locked without one: a byte of SFFAREA.DAT far beyond its end, so that
/// the board reading it is never kept waiting.
class BoardLock {
 public:
  /// Takes the board of the area file `names`, open as `area`, without
  /// waiting. True when held (now or already); false, holding nothing,
  /// when another process holds it, which is added to `notices` (when
  /// given) as is a lock file that could not be had. Raises Failure (kIo)
  /// naming the area file when a lock cannot be tried at all.
  /// Where there is no lock file, one is made only when `mayMake`;
  /// otherwise the board is locked without one, quietly.
  bool tryTake(HANDLE area, const FileNames& names, HostNotices* notices, bool mayMake = true);

  /// Gives the lock file up; a lock on the area file goes with its handle.
  void release();

 private:
  UniqueHandle lockFile_;
  bool held_ = false;
};

}  // namespace kelvato
