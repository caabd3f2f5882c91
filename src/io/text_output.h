#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "host/host.h"
#include "io/io_block.h"

namespace kelvato {

class ComparingReplacement;

/// A text file opened for writing, written line by line through a buffer.
class TextOutput {
 public:
  /// Opens `dosPath` for writing in place (created when missing, emptied
  /// when present); raises Failure when it cannot.
  TextOutput(Host& host, std::string_view dosPath);
  /// Writes to `file`, which it owns from now on.
  explicit TextOutput(std::unique_ptr<HostFile> file) : file_(std::move(file)) {}

  /// Writes the line's bytes, then CR LF. Never wraps or cuts.
  void writeLine(std::string_view line);

  /// Writes the bytes as they stand: whole lines with their endings.
  void write(std::string_view bytes);

  /// Writes out the buffer, makes the file and its directory entry durable
  /// on stable storage and closes it; raises Failure when any of that
  /// fails. Later calls do nothing.
  void close();

 private:
  void requireOpen() const;
  void drain();

  std::unique_ptr<HostFile> file_;
  bool closed_ = false;
  IoBlock buffer_;  // the first `used_` bytes are pending
  std::size_t used_ = 0;
};

/// The new content of a file, written as text beside it and put in its
/// place, whole, by commit(). Destroyed uncommitted, it leaves the file as
/// it was. Where the host allows, the file is left alone when the new
/// content would be its very bytes (see ComparingReplacement).
class ReplacementOutput : public TextOutput {
 public:
  /// Starts the new content of `dosPath` (see Host::createReplacement).
  ReplacementOutput(Host& host, std::string_view dosPath, std::string_view permissionsFrom,
                    ReplaceTarget target, RestoreSource restore = {});

  /// Whether a commit left the file as it stood, its bytes being the new
  /// content already.
  bool leftAlone() const;

  /// Closes the output as close() does, then replaces the file when it
  /// still has the stamp `*expected` (no check when null; see
  /// ReplacementFile::commit).
  Committed commit(const FileStamp* expected);

 private:
  /// The new content, and the comparing one when the host allowed leaving
  /// the file alone (it is then that one).
  struct NewContent {
    std::unique_ptr<ReplacementFile> file;
    const ComparingReplacement* comparing = nullptr;
  };
  static NewContent newContentOf(Host& host, std::string_view dosPath,
                                 std::string_view permissionsFrom, ReplaceTarget target,
                                 RestoreSource restore);
  explicit ReplacementOutput(NewContent content);
  ReplacementOutput(ReplacementFile* replacement, NewContent&& content);

  ReplacementFile* replacement_;
  const ComparingReplacement* comparing_;  // none: the file is always replaced
};

}  // namespace kelvato
