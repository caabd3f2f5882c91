/*
 * Splits a buffered file into lines, dropping NULs and ending at Ctrl-Z or the physical end. A CR
 * ends a line at once; the LF that may follow is only noted in pendingLf_ and taken by the next
 * atEnd or readLine, so it may arrive in a later buffer. Once ended_ is set, nothing more is read.
 */
#include "spitfire/text_input.h"

#include <algorithm>

namespace kelvato {

namespace {

constexpr std::size_t kBufferSize = 64 * 1024;
constexpr char kNul = '\0';
constexpr char kLf = '\n';
constexpr char kCr = '\r';
constexpr char kCtrlZ = '\x1A';

bool isControlByte(char byte) {
  return byte == kNul || byte == kLf || byte == kCr || byte == kCtrlZ;
}

}  // namespace

TextInput::TextInput(Host& host, std::string_view dosPath)
    : file_(host.openForReading(dosPath)), buffer_(kBufferSize) {}

bool TextInput::atEnd() {
  if (ended_) return true;
  takeEndingLf();
  ended_ = !skipNuls() || buffer_[next_] == kCtrlZ;
  return ended_;
}

void TextInput::readLine(std::string& line) {
  line.clear();
  if (ended_) return;
  takeEndingLf();
  bool afterTextLf = false;  // a CR right after an LF of the text is text too
  while (skipNuls()) {
    const auto first = buffer_.begin() + static_cast<std::ptrdiff_t>(next_);
    const auto stop =
        std::find_if(first, buffer_.begin() + static_cast<std::ptrdiff_t>(end_), isControlByte);
    if (stop != first) {
      // Plain bytes are taken as a run, not one at a time.
      line.append(&*first, static_cast<std::size_t>(stop - first));
      next_ = static_cast<std::size_t>(stop - buffer_.begin());
      afterTextLf = false;
      continue;
    }
    const char byte = *first;
    if (byte == kCtrlZ) break;
    ++next_;
    if (byte == kCr && !afterTextLf) {
      pendingLf_ = true;
      return;
    }
    // An LF here belongs to the text: the bytes a, LF, CR, b, CR make one line holding a, LF, CR,
    // b.
    line += byte;
    afterTextLf = byte == kLf;
  }
  // Ctrl-Z stays unconsumed, and text gathered before the end is still handed back as a last line.
  ended_ = true;
}

void TextInput::close() { file_->close(); }

bool TextInput::fill() {
  if (physicalEnd_) return false;
  next_ = 0;
  end_ = std::min(file_->read(buffer_.data(), buffer_.size()), buffer_.size());
  physicalEnd_ = end_ == 0;
  return !physicalEnd_;
}

// True leaves next_ on a byte other than NUL, after as many refills as that takes, so callers may
// read buffer_[next_] directly.
bool TextInput::skipNuls() {
  for (;;) {
    if (next_ == end_ && !fill()) return false;
    const auto first = buffer_.begin() + static_cast<std::ptrdiff_t>(next_);
    const auto last = buffer_.begin() + static_cast<std::ptrdiff_t>(end_);
    const auto found = std::find_if(first, last, [](char byte) { return byte != kNul; });
    next_ = static_cast<std::size_t>(found - buffer_.begin());
    if (found != last) return true;
  }
}

void TextInput::takeEndingLf() {
  if (!pendingLf_) return;
  pendingLf_ = false;
  if (skipNuls() && buffer_[next_] == kLf) ++next_;
}

}  // namespace kelvato
