/*
 * Compares new content with a file's current bytes as it is written, and creates a replacement
 * through the host only once the two differ. Until then a write merely advances a count of
 * matching bytes; at the first mismatch that prefix is copied from the current file, and later
 * writes go straight to the replacement. Commit settles the remaining case, a file longer than
 * what was written, and then either leaves the file alone or hands over to the replacement's own
 * commit.
 */
#include "io/comparing_replacement.h"

#include <algorithm>
#include <cstring>

#include "base/failure.h"

namespace kelvato {

// `current` must not be null: its stamp is taken here, as the baseline for noticing a write by
// another program. That relies on current_ being declared before currentStamp_.
ComparingReplacement::ComparingReplacement(Host& host, std::string_view dosPath,
                                           std::string_view permissionsFrom, ReplaceTarget target,
                                           RestoreSource restore, std::unique_ptr<HostFile> current)
    : host_(host),
      dosPath_(dosPath),
      permissionsFrom_(permissionsFrom),
      target_(target),
      restoreFrom_(restore.dosPath),
      current_(std::move(current)),
      currentStamp_(current_->stamp()) {
  // Copied because the replacement may be created long after the caller's stamp is gone.
  if (restore.stamp != nullptr) restoreStamp_ = *restore.stamp;
}

ComparingReplacement::~ComparingReplacement() = default;

std::size_t ComparingReplacement::read(char* buffer, std::size_t size) {
  return replacement().read(buffer, size);
}

std::size_t ComparingReplacement::readAt(std::uint64_t offset, char* buffer, std::size_t size) {
  return replacement().readAt(offset, buffer, size);
}

void ComparingReplacement::write(const char* data, std::size_t size) {
  // A piece that differs anywhere is not counted at all, so same_ stays at the start of that piece
  // and the whole piece is written below.
  if (!replacement_ && continuesWith(data, size)) {
    same_ += size;
    return;
  }
  if (!replacement_) startReplacement();
  replacement_->write(data, size);
}

void ComparingReplacement::sync() {
  if (replacement_) replacement_->sync();
}

void ComparingReplacement::syncEntry() {
  if (replacement_) replacement_->syncEntry();
}

void ComparingReplacement::close() {
  closed_ = true;
  if (replacement_) replacement_->close();
}

FileStamp ComparingReplacement::stamp() {
  return replacement_ ? replacement_->stamp() : current_->stamp();
}

bool ComparingReplacement::tryLock(bool) {
  raiseFailure(FailureKind::kIllegalCall, dosPath_ + ": a replacement is never locked");
}

Committed ComparingReplacement::commit(const FileStamp* expected) {
  close();
  if (!replacement_) {
    char more = 0;
    // With 9 bytes written over a 10-byte file, same_ is 9 and this reads one byte, so the shorter
    // content still needs a replacement.
    if (current_->readAt(same_, &more, 1) == 0) return {settleUnchanged(expected), {}};
    // The file goes on past what was written.
    startReplacement();
  }
  // The host keeps other programs out of a file written in place only
  // while nobody has it open, this run included.
  current_.reset();
  return replacement_->commit(expected);
}

bool ComparingReplacement::continuesWith(const char* data, std::size_t size) {
  for (std::size_t done = 0; done < size;) {
    const std::size_t want = std::min(size - done, IoBlock::kSize);
    std::size_t got = 0;
    // A read may return fewer bytes than asked for; only 0 means the end.
    while (got < want) {
      const std::size_t read = current_->read(compared_.data() + got, want - got);
      if (read == 0) return false;  // the file ends sooner
      got += read;
    }
    if (std::memcmp(compared_.data(), data + done, want) != 0) return false;
    done += want;
  }
  return true;
}

void ComparingReplacement::startReplacement() {
  replacement_ = host_.createReplacement(dosPath_, permissionsFrom_, target_,
                                         {restoreFrom_, restoreStamp_ ? &*restoreStamp_ : nullptr});
  // Reads by offset, since comparing has already moved the file's read position past same_. For
  // 150000 equal bytes the pieces are 65536, 65536 and 18928.
  for (std::uint64_t at = 0; at < same_;) {
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(same_ - at, IoBlock::kSize));
    const std::size_t got = current_->readAt(at, compared_.data(), want);
    if (got == 0) break;  // cut short meanwhile: caught below
    replacement_->write(compared_.data(), got);
    at += got;
  }
  // The bytes just copied are the ones compared only if nobody wrote the
  // file in between. A list that changed is never replaced (its commit
  // checks its stamp); a backup, which the list is rewritten from, must be
  // right.
  if (target_ == ReplaceTarget::kBackup && !(current_->stamp() == currentStamp_)) {
    raiseChangedMeanwhile();
  }
  current_->close();
  // Reached from commit, where earlier sync and close calls had no replacement to act on, so they
  // are made up for here.
  if (closed_) {
    replacement_->sync();
    replacement_->syncEntry();
    replacement_->close();
  }
}

ReplaceOutcome ComparingReplacement::settleUnchanged(const FileStamp* expected) {
  const FileStamp now = current_->stamp();
  current_->close();
  if (target_ == ReplaceTarget::kBackup && !(now == currentStamp_)) raiseChangedMeanwhile();
  if (expected != nullptr && !(now == *expected)) return ReplaceOutcome::kTargetChanged;
  // The outcome is kReplaced here too; only this flag tells the caller that nothing was written.
  leftAlone_ = true;
  return ReplaceOutcome::kReplaced;
}

void ComparingReplacement::raiseChangedMeanwhile() const {
  raiseFailure(FailureKind::kIo,
               dosPath_ + ": the backup was written by another program while it was compared");
}

ReplacementFile& ComparingReplacement::replacement() {
  if (!replacement_) {
    raiseFailure(FailureKind::kIllegalCall, dosPath_ + ": the new content is not readable");
  }
  return *replacement_;
}

}  // namespace kelvato
