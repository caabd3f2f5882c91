#pragma once

#include <cstddef>
#include <cstdint>

namespace kelvato {

/// One open file of the host. Every operation either does all it says or
/// raises Failure (kIo, with the OS reason); none returns an error code.
/// Destroying an open file closes it quietly (never throws), which is what
/// unwinding wants; the normal path calls close() so a failure is not lost.
class HostFile {
 public:
  virtual ~HostFile() = default;

  /// Reads up to `size` bytes from the current position; returns how many
  /// were read, 0 only at the end of the file.
  virtual std::size_t read(char* buffer, std::size_t size) = 0;

  /// Reads up to `size` bytes at byte `offset` (0-based) without moving the
  /// current position; returns how many were read (fewer at the end).
  virtual std::size_t readAt(std::uint64_t offset, char* buffer, std::size_t size) = 0;

  /// Writes all `size` bytes.
  virtual void write(const char* data, std::size_t size) = 0;

  /// Makes everything written so far durable on stable storage, and the
  /// file's directory entry too when this open created the file.
  virtual void sync() = 0;

  /// Closes the file; later calls do nothing.
  virtual void close() = 0;
};

}  // namespace kelvato
