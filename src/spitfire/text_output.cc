#include "spitfire/text_output.h"

#include <cstring>

#include "errors/failure.h"

namespace kelvato {

namespace {

constexpr std::size_t kBufferSize = 64 * 1024;
constexpr std::string_view kLineEnd = "\r\n";

}  // namespace

TextOutput::TextOutput(Host& host, std::string_view dosPath)
    : file_(host.createForWriting(dosPath)), buffer_(kBufferSize, '\0') {}

void TextOutput::writeLine(std::string_view line) {
  if (!file_) raiseFailure(FailureKind::kIllegalCall, "a line written after its file was closed");
  if (used_ + line.size() + kLineEnd.size() <= kBufferSize) {
    char* at = buffer_.data() + used_;
    std::memcpy(at, line.data(), line.size());
    at[line.size()] = '\r';
    at[line.size() + 1] = '\n';
    used_ += line.size() + kLineEnd.size();
    return;
  }
  drain();
  // A line that would not fit an empty buffer goes out as it stands, so the
  // buffer never grows past its size.
  if (line.size() + kLineEnd.size() > kBufferSize) {
    file_->write(line.data(), line.size());
  } else {
    append(line);
  }
  append(kLineEnd);
}

void TextOutput::close() {
  if (!file_) return;
  drain();
  file_->sync();
  file_->close();
  file_.reset();
}

void TextOutput::append(std::string_view bytes) {
  std::memcpy(buffer_.data() + used_, bytes.data(), bytes.size());
  used_ += bytes.size();
}

void TextOutput::drain() {
  // An output with nothing pending makes no host write at all.
  if (used_ == 0) return;
  // The buffer counts as written even if writing fails, so nothing goes out twice.
  const std::size_t size = used_;
  used_ = 0;
  file_->write(buffer_.data(), size);
}

}  // namespace kelvato
