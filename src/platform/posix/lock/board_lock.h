#pragma once

#include "platform/common/host_notices.h"
#include "platform/posix/files/file_names.h"
#include "platform/posix/files/held_directory.h"

namespace kelvato {

/// The name of the board's lock file, beside SFFAREA.DAT.
inline constexpr const char* kBoardLockFileName = ".kelvato.lock";

/// The lock a run holds on its board, taken through the open area file.
///
/// A lock on SFFAREA.DAT itself, or on its directory, could be held by any
/// reader of the board, and would keep every run out. So the board is
/// taken on a file of the program's own beside SFFAREA.DAT, .kelvato.lock,
/// that only those who may write SFFAREA.DAT can open: made by the first
/// run with SFFAREA.DAT's owner and group, readable and writable by the
/// owner, and by the group or others only where they may write SFFAREA.DAT
/// (0600 beside a 0644 file, 0660 beside a 0664 one). It is used only when
/// it is a regular file with one link owned by SFFAREA.DAT's owner or root,
/// and nothing is ever written into it. No rename of SFFAREA.DAT moves it.
///
/// The board's programs (DOS ones under a sharing emulation, many tools)
/// lock records of SFFAREA.DAT with fcntl, so an fcntl write lock on any
/// byte of it makes the board busy too; readers, and read locks, never do.
/// Among them is DOSBox-X's write lock at byte 4 GiB, its lock of a DOS
/// share mode that denies others reading, which is told as such; its read
/// lock there, a mode that denies writing only, lets the run in.
///
/// Where no lock file can be made or used (a read-only board directory, a
/// runner who may not make it), that is told once and the board is locked
/// without one: an flock on SFFAREA.DAT's directory (which no rename
/// moves) and one on SFFAREA.DAT.
class BoardLock {
 public:
  BoardLock() = default;
  BoardLock(const BoardLock&) = delete;
  BoardLock& operator=(const BoardLock&) = delete;
  ~BoardLock() { release(); }

  /// Takes the board of the area file `area`, open as `areaFd` at `place`, without
  /// waiting. True when held (now or already); false, holding nothing,
  /// when another process holds any part, with which process where the
  /// system tells, added to `notices` (when given) as is a lock file that
  /// could not be had. Raises Failure (kIo) naming `area` when a lock
  /// cannot be tried at all. Where there is no lock file, one is made only
  /// when `mayMake`; otherwise the board is locked without one, quietly.
  bool tryTake(int areaFd, const FileNames& area, const Place& place, HostNotices* notices,
               bool mayMake = true);

  /// Gives the lock up; the area file's flock, where it was taken, goes
  /// with its descriptor.
  void release();

 private:
  int heldFd_ = -1;  // the lock file, or the directory, open with its flock
};

}  // namespace kelvato
