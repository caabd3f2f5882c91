#include "io/text_input.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "io/plain_lines.h"
#include "io/scan/byte_scan.h"

namespace kelvato {

using namespace scan;

TextInput::TextInput(Host& host, std::string_view dosPath) : file_(host.openForReading(dosPath)) {}

bool TextInput::atEnd() {
  if (ended_) return true;
  // The usual case: the last line's ending is all taken and text follows.
  if (!pendingLf_ && next_ < end_ && buffer_[next_] != kCtrlZ) return false;
  takeEndingLf();
  ended_ = !byteAtHand() || buffer_[next_] == kCtrlZ;
  if (ended_ && next_ < end_) exact_ = false;  // a Ctrl-Z ends it
  return ended_;
}

std::string_view TextInput::readLine() {
  std::string_view plain;
  if (readPlainLine(plain)) return plain;
  std::string& line = line_;
  line.clear();
  if (ended_) return line;
  takeEndingLf();
  bool afterTextLf = false;  // a CR right after an LF of the text is text too
  for (;;) {
    if (next_ == end_ && !fill()) break;
    const char* first = buffer_.data() + next_;
    const char* stop = findControlByte(first, buffer_.data() + end_);
    if (stop != first) {
      // Plain bytes are taken as a run, not one at a time.
      line.append(first, static_cast<std::size_t>(stop - first));
      next_ += static_cast<std::size_t>(stop - first);
      afterTextLf = false;
      if (next_ == end_) continue;
    }
    const char byte = buffer_[next_];
    if (byte == kCtrlZ) break;
    ++next_;
    if (byte == kNul) {
      // Dropped; it still stands between its neighbours, so a CR after
      // LF NUL ends the line, and an LF after CR NUL is text.
      afterTextLf = false;
      exact_ = false;
      continue;
    }
    if (byte == kCr && !afterTextLf) {
      // The LF of CR LF is taken at once when it is at hand; past the
      // buffer's end it is looked for when reading goes on.
      if (next_ < end_) {
        const bool lf = buffer_[next_] == kLf;
        next_ += lf;
        exact_ = exact_ && lf;
      } else {
        pendingLf_ = true;
      }
      return line;
    }
    line += byte;
    afterTextLf = byte == kLf;
  }
  // The file or a Ctrl-Z ended the line before its ending.
  ended_ = true;
  exact_ = false;
  return line;
}

std::string_view TextInput::buffered() const {
  if (ended_ || pendingLf_) return {};
  return std::string_view(buffer_.data() + next_, end_ - next_);
}

// Most lines are plain text ended by CR LF, wholly inside the buffer: such a
// line is taken in one step.
bool TextInput::readPlainLine(std::string_view& line) {
  PlainLines lines(buffered());
  if (!lines.next(line)) return false;
  skip(lines.taken());
  return true;
}

bool TextInput::readAhead() {
  if (physicalEnd_ || ended_ || pendingLf_ || (next_ == 0 && end_ == IoBlock::kSize)) return false;
  std::memmove(buffer_.data(), buffer_.data() + next_, end_ - next_);
  end_ -= next_;
  next_ = 0;
  const std::size_t room = IoBlock::kSize - end_;
  const std::size_t got = std::min(file_->read(buffer_.data() + end_, room), room);
  end_ += got;
  physicalEnd_ = got == 0;
  return !physicalEnd_;
}

void TextInput::close() { file_->close(); }

bool TextInput::fill() {
  if (physicalEnd_) return false;
  next_ = 0;
  end_ = std::min(file_->read(buffer_.data(), IoBlock::kSize), IoBlock::kSize);
  physicalEnd_ = end_ == 0;
  return !physicalEnd_;
}

bool TextInput::byteAtHand() { return next_ < end_ || fill(); }

void TextInput::takeEndingLf() {
  if (!pendingLf_) return;
  pendingLf_ = false;
  if (byteAtHand() && buffer_[next_] == kLf) {
    ++next_;
  } else {
    exact_ = false;
  }
}

}  // namespace kelvato
