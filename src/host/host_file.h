#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/file_stamp.h"

namespace kelvato {

/// One open file of the host. Every operation either does all it says or
/// raises Failure (kIo, with the OS reason). Destroying an open file closes
/// it quietly (never throws), which is what unwinding wants; the normal path
/// calls close() so a failure is not lost.
class HostFile {
 public:
  virtual ~HostFile() = default;

  /// Reads up to `size` bytes from the current position; how many were
  /// read, 0 only at the end of the file.
  virtual std::size_t read(char* buffer, std::size_t size) = 0;

  /// Reads up to `size` bytes at byte `offset` without moving the current
  /// position; how many were read (fewer at the end).
  virtual std::size_t readAt(std::uint64_t offset, char* buffer, std::size_t size) = 0;

  /// Writes all `size` bytes.
  virtual void write(const char* data, std::size_t size) = 0;

  /// Makes the bytes written so far durable on stable storage.
  virtual void sync() = 0;

  /// Makes the file's directory entry durable too, where the platform keeps
  /// it apart; nothing when this open did not create the file.
  virtual void syncEntry() = 0;

  /// The stamp of the open file now.
  virtual FileStamp stamp() = 0;

  /// Takes the board's lock through this file (an area file) until it is
  /// closed, without waiting and without keeping readers out; false when
  /// another process holds it (on POSIX the board's lock file beside it, or
  /// an fcntl write lock on any part of the file). Who holds it, and a lock
  /// that could not be taken as it should, are the host's notices. A lock
  /// file the board lacks is made only when `mayMakeLockFile`, so a dry run
  /// makes nothing and locks as it can without one.
  virtual bool tryLock(bool mayMakeLockFile) = 0;

  /// Closes the file; later calls do nothing.
  virtual void close() = 0;
};

/// How a replacement's commit ended, and what the host has to tell of it
/// (what it could not do as asked but went on without), in order.
struct Committed {
  ReplaceOutcome outcome = ReplaceOutcome::kReplaced;
  std::vector<std::string> notices;
};

/// The new content of a file, written beside it until a commit puts it in
/// the file's place. Destroying it uncommitted removes what was written;
/// the target stays as it was.
class ReplacementFile : public HostFile {
 public:
  /// Puts what was written in place of the target, whole and at once, when
  /// the target still has the stamp `*expected` (no check when null): the
  /// new content flushed first, the target's directory after.
  ///
  /// A list the host cannot replace so (other hard links, a rename the
  /// system refuses, an owner it cannot give) is written into where it
  /// stands instead, so a kill at any moment leaves the list whole or a
  /// ready mark that Host::finishInterruptedRewrite completes: the content
  /// is first marked ready under a name of its own, bound to the list as it
  /// is now, and flushed; then, when the list still has the stamp
  /// `*expected` and no other program has it open (new ones kept waiting
  /// where the host can), the list is emptied, written, flushed and read
  /// back, and the mark removed. When that fails once the list has been
  /// emptied, the restore source the replacement was made with is put back
  /// first, only while it still has its stamp and is not the list itself
  /// (and the mark dropped when that worked). A backup is never written in
  /// place: a rename that fails raises.
  virtual Committed commit(const FileStamp* expected) = 0;
};

}  // namespace kelvato
