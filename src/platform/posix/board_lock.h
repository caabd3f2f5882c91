#pragma once

#include "platform/posix/file_names.h"

namespace kelvato {

/// The lock a run holds on its board, through the open area file.
///
/// The area file's own flock alone can be passed by: an editor that saves
/// SFFAREA.DAT by renaming a new file over it leaves that lock on the old
/// file, and the board's programs (DOS ones under a sharing emulation, many
/// tools) lock records with fcntl, which flock never sees. So the board is
/// taken only with all three: no other process holding an fcntl write lock
/// on any byte of the area file, an flock on the directory that holds it
/// (which no rename moves, and for which no file is made), and the area
/// file's flock. Readers, and read locks, are never in the way.
class BoardLock {
 public:
  BoardLock() = default;
  BoardLock(const BoardLock&) = delete;
  BoardLock& operator=(const BoardLock&) = delete;
  ~BoardLock() { release(); }

  /// Takes the board of the area file `area`, open as `areaFd`, without
  /// waiting. True when held (now or already); false, holding nothing, when
  /// another process holds any part. Raises Failure (kIo) naming `area` when
  /// a lock cannot be tried at all.
  bool tryTake(int areaFd, const FileNames& area);

  /// Gives the directory's lock up; the area file's goes with its descriptor.
  void release();

 private:
  int directoryFd_ = -1;  // open, with its flock, while the board is held
};

}  // namespace kelvato
