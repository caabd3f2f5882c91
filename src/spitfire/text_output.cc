#include "spitfire/text_output.h"

#include "errors/failure.h"

namespace kelvato {

namespace {

constexpr std::size_t kBufferSize = 64 * 1024;
constexpr std::string_view kLineEnd = "\r\n";

}  // namespace

TextOutput::TextOutput(Host& host, std::string_view dosPath)
    : file_(host.createForWriting(dosPath)) {
  buffer_.reserve(kBufferSize);
}

void TextOutput::writeLine(std::string_view line) {
  if (!file_) raiseFailure(FailureKind::kIllegalCall, "a line written after its file was closed");
  if (buffer_.size() + line.size() > kBufferSize) drain();
  // A line that would not fit an empty buffer goes out as it stands, so the
  // buffer never grows past its size.
  if (line.size() >= kBufferSize) {
    file_->write(line.data(), line.size());
  } else {
    buffer_ += line;
  }
  if (buffer_.size() + kLineEnd.size() > kBufferSize) drain();
  buffer_ += kLineEnd;
}

void TextOutput::close() {
  if (!file_) return;
  drain();
  file_->sync();
  file_->close();
  file_.reset();
}

void TextOutput::drain() {
  if (buffer_.empty()) return;
  file_->write(buffer_.data(), buffer_.size());
  buffer_.clear();
}

}  // namespace kelvato
