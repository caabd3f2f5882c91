#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "host/host.h"
#include "spitfire/io_block.h"

namespace kelvato {

/// A text file opened for writing (created when missing, emptied when
/// present), written line by line through a buffer.
class TextOutput {
 public:
  /// Opens `dosPath` for writing; raises Failure when it cannot.
  TextOutput(Host& host, std::string_view dosPath);

  /// Writes the line's bytes, then CR LF. Never wraps or cuts.
  void writeLine(std::string_view line);

  /// Writes the bytes as they stand: whole lines with their endings.
  void write(std::string_view bytes);

  /// Writes out the buffer, makes the file durable on stable storage and
  /// closes it; raises Failure when any of that fails.
  void close();

 private:
  void requireOpen() const;
  void drain();

  std::unique_ptr<HostFile> file_;
  IoBlock buffer_;  // the first `used_` bytes are pending
  std::size_t used_ = 0;
};

}  // namespace kelvato
