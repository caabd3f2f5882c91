#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "host/host.h"

namespace kelvato {

/// A text file opened for writing (created when missing, emptied when
/// present), written line by line through a buffer.
class TextOutput {
 public:
  /// Opens `dosPath` for writing; raises Failure when it cannot.
  TextOutput(Host& host, std::string_view dosPath);

  /// Writes the line's bytes, then CR LF. Never wraps or cuts.
  void writeLine(std::string_view line);

  /// Writes out the buffer, makes the file durable on stable storage and
  /// closes it; raises Failure when any of that fails.
  void close();

 private:
  void append(std::string_view bytes);
  void drain();

  std::unique_ptr<HostFile> file_;
  std::string buffer_;  // a fixed block; the first `used_` bytes are pending
  std::size_t used_ = 0;
};

}  // namespace kelvato
