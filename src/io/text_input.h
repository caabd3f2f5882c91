#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "host/host.h"
#include "io/io_block.h"

namespace kelvato {

/// A file list opened for reading, split into lines by the list rules: CR or
/// CR LF ends a line, an LF not right after an ending CR stays in the text (and
/// so does a CR right after such an LF), NUL bytes are dropped, Ctrl-Z or the
/// end of the file ends the input. A NUL is dropped where it stands, after
/// the rules have looked at it as a byte: CR NUL LF is a line ending and an
/// LF of the text, and a file holding only NULs reads as one empty line.
/// Reads through a buffer, never a byte at a time.
class TextInput {
 public:
  /// Opens `dosPath` for reading; raises Failure when it cannot.
  TextInput(Host& host, std::string_view dosPath);

  /// True at the end of the file or when the next unread byte is Ctrl-Z;
  /// once true it stays true.
  bool atEnd();

  /// Reads the next line (without its ending). A line of any length is read
  /// whole. The view is good until the next call on this input. Call only
  /// while atEnd() is false.
  std::string_view readLine();

  /// The bytes read ahead from the start of the next line, to be taken as
  /// they stand (see PlainLines); good until the next call on this input.
  /// Call only while atEnd() is false; never empty then.
  std::string_view buffered() const;

  /// Takes the first `size` bytes of buffered(), which must end a line.
  void skip(std::size_t size) { next_ += size; }

  /// Moves buffered() to the front of the buffer and reads more after it,
  /// for a line that runs past the bytes at hand; false when the buffer is
  /// full already or the file has no more.
  bool readAhead();

  /// The stamp of the open file now.
  FileStamp stamp() { return file_->stamp(); }

  /// Whether the bytes taken so far are exactly the lines read, each with
  /// CR LF after it: no NUL, Ctrl-Z, CR without its LF or last line without
  /// its ending was met. Writing the lines out so gives the file back.
  bool exact() const { return exact_; }

  /// Closes the file; raises Failure when closing fails.
  void close();

 private:
  /// Takes the next line when it is plain text ended by CR LF within the
  /// buffer, as a view of the buffer; false, having taken nothing, otherwise.
  bool readPlainLine(std::string_view& line);
  /// Refills the buffer with one host read; false at the physical end.
  bool fill();
  /// Whether a byte is at hand at next_, refilling the buffer if need be;
  /// false at the physical end.
  bool byteAtHand();
  /// Consumes the LF that completes a CR ending, when it is the next byte.
  void takeEndingLf();

  std::unique_ptr<HostFile> file_;
  IoBlock buffer_;
  std::size_t next_ = 0;
  std::size_t end_ = 0;
  bool physicalEnd_ = false;  // the host has reported the end of the file
  bool pendingLf_ = false;    // the last line ended in CR; an LF may follow
  bool ended_ = false;
  bool exact_ = true;
  std::string line_;  // a line that is not plain, or not wholly in the buffer
};

}  // namespace kelvato
