#pragma once

#include <string>

#include "platform/posix/files/held_directory.h"

namespace kelvato {

/// A read lease on a file (Linux): the kernel grants it only while no other
/// process has the file open for writing, and tells us when one opens it
/// for writing later. Then the lease is given up at once, so the other
/// program waits no longer than it takes a signal to arrive, and the file
/// counts as written by someone else.
class ReadLease {
 public:
  enum class State {
    kHeld,         // nobody else has the file open for writing, so far
    kWriters,      // another process has it open for writing
    kUnavailable,  // no lease can be had here (not the owner, a network file system)
  };

  /// Asks for a lease on the regular file at `place` (no link followed).
  explicit ReadLease(const Place& place);
  ReadLease(const ReadLease&) = delete;
  ReadLease& operator=(const ReadLease&) = delete;
  ~ReadLease();

  /// Whether another process has opened the file for writing since, or
  /// had it open when the lease was asked for.
  bool writersSeen() const;
  /// kUnavailable tells why, as the system's reason, in `reason()`.
  State state() const { return state_; }
  const std::string& reason() const { return reason_; }

  /// Gives the lease up (before the run opens the file for writing itself).
  void release();

 private:
  int fd_ = -1;
  State state_ = State::kUnavailable;
  bool broken_ = false;  // the lease was broken before it was given up
  std::string reason_;
};

/// A write lease on a file the run has open for writing (Linux): the kernel
/// grants it only while no other process has the file open at all, and
/// while it is held every other open of the file waits (until it is given
/// up, or the system's lease-break time has passed). So a program that
/// opens the list to append while the run writes it whole appends to the
/// finished list.
class WriteLease {
 public:
  enum class State {
    kHeld,         // nobody else has the file open; new opens wait
    kOthers,       // another process has it open now
    kUnavailable,  // no lease can be had here (not the owner, a network file system)
  };

  /// Asks for the lease on `fd`, open for writing.
  explicit WriteLease(int fd);
  WriteLease(const WriteLease&) = delete;
  WriteLease& operator=(const WriteLease&) = delete;
  ~WriteLease();

  State state() const { return state_; }
  const std::string& reason() const { return reason_; }

  /// Gives the lease up: whoever waits to open the file goes on.
  void release();

 private:
  int fd_ = -1;
  State state_ = State::kUnavailable;
  std::string reason_;
};

}  // namespace kelvato
