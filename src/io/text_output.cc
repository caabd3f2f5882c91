/*
 * Collects text in one fixed block and hands it to a host file a whole block at a time. Lines and
 * runs are appended to the block, overflow drains it, and close() sends what remains, makes it
 * durable and bars further writing. Replacement output goes through the same buffer into a new
 * file, which commit() closes before putting it in place.
 */
#include "io/text_output.h"

#include <cstring>

#include "base/failure.h"
#include "io/comparing_replacement.h"

namespace kelvato {

namespace {

constexpr std::size_t kBufferSize = IoBlock::kSize;
constexpr std::string_view kLineEnd = "\r\n";

}  // namespace

TextOutput::TextOutput(Host& host, std::string_view dosPath)
    : file_(host.createForWriting(dosPath)) {}

void TextOutput::writeLine(std::string_view line) {
  requireOpen();
  // A line that fills the block exactly still fits here; the full block then waits until more
  // bytes or close() drain it.
  if (used_ + line.size() + kLineEnd.size() <= kBufferSize) {
    // The usual short line: one copy, no drain.
    char* at = buffer_.data() + used_;
    std::memcpy(at, line.data(), line.size());
    at[line.size()] = '\r';
    at[line.size() + 1] = '\n';
    used_ += line.size() + kLineEnd.size();
    return;
  }
  // Here a block boundary may fall inside the line or between CR and LF.
  write(line);
  write(kLineEnd);
}

void TextOutput::write(std::string_view bytes) {
  requireOpen();
  // Fills the block to the brim before writing it out, so the file is
  // written in whole blocks at aligned offsets (unaligned writes cost the
  // kernel more than the copy saves), and the buffer never grows.
  while (used_ + bytes.size() > kBufferSize) {
    // Gives 0 when the block is already full: nothing is copied and the drain alone makes room.
    const std::size_t fits = kBufferSize - used_;
    std::memcpy(buffer_.data() + used_, bytes.data(), fits);
    used_ += fits;
    bytes.remove_prefix(fits);
    drain();
  }
  std::memcpy(buffer_.data() + used_, bytes.data(), bytes.size());
  used_ += bytes.size();
}

void TextOutput::close() {
  if (closed_) return;
  // Set before anything can fail, so a close that raised is not tried again by a second call.
  closed_ = true;
  drain();
  file_->sync();
  file_->syncEntry();
  file_->close();
}

void TextOutput::requireOpen() const {
  if (closed_) raiseFailure(FailureKind::kIllegalCall, "a line written after its file was closed");
}

void TextOutput::drain() {
  if (used_ == 0) return;
  // The buffer counts as written even if writing fails, so nothing goes out twice.
  const std::size_t size = used_;
  used_ = 0;
  file_->write(buffer_.data(), size);
}

ReplacementOutput::NewContent ReplacementOutput::newContentOf(Host& host, std::string_view dosPath,
                                                              std::string_view permissionsFrom,
                                                              ReplaceTarget target,
                                                              RestoreSource restore) {
  if (host.mayLeaveAlone(dosPath, permissionsFrom, target)) {
    auto comparing = std::make_unique<ComparingReplacement>(host, dosPath, permissionsFrom, target,
                                                            restore, host.openForReading(dosPath));
    // Taken before the move below empties `comparing`; the object itself does not move, so the
    // pointer holds while the file is owned.
    const ComparingReplacement* asked = comparing.get();
    return {std::move(comparing), asked};
  }
  return {host.createReplacement(dosPath, permissionsFrom, target, restore), nullptr};
}

ReplacementOutput::ReplacementOutput(Host& host, std::string_view dosPath,
                                     std::string_view permissionsFrom, ReplaceTarget target,
                                     RestoreSource restore)
    : ReplacementOutput(newContentOf(host, dosPath, permissionsFrom, target, restore)) {}

bool ReplacementOutput::leftAlone() const {
  return comparing_ != nullptr && comparing_->leftAlone();
}

ReplacementOutput::ReplacementOutput(NewContent content)
    : ReplacementOutput(content.file.get(), std::move(content)) {}

// The base class takes over the file first, so the plain pointer to it has to be fetched
// beforehand, by the delegating constructor above.
ReplacementOutput::ReplacementOutput(ReplacementFile* replacement, NewContent&& content)
    : TextOutput(std::move(content.file)),
      replacement_(replacement),
      comparing_(content.comparing) {}

Committed ReplacementOutput::commit(const FileStamp* expected) {
  // Pending bytes must be in the new file before it replaces the old one; if this raises, the
  // replacement is not reached.
  close();
  return replacement_->commit(expected);
}

}  // namespace kelvato
