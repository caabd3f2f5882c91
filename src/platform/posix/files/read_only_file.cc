#include "platform/posix/files/read_only_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/posix/files/open_file.h"

namespace kelvato {

namespace {

// A page: an area file's records, read field by field, come from one read
// in sixteen.
constexpr std::size_t kBlockSize = 4096;
constexpr unsigned kStampMask = STATX_SIZE | STATX_MTIME | STATX_CTIME;
constexpr std::int64_t kNanos = 1'000'000'000;

// How many files were asked to be opened for reading so far: a block read
// before the latest is never used again.
std::uint64_t openings = 0;

class ReadOnlyFile final : public PosixFileOf<HostFile> {
 public:
  ReadOnlyFile(int fd, FileNames names, Place place, HostNotices* notices,
               const struct stat& opened)
      : PosixFileOf(fd, std::move(names), std::move(place), false, notices),
        opened_(stampOf(opened)),
        statusSize_(opened_.size) {
    holdStamp(opened_);
  }

  std::size_t read(char* buffer, std::size_t size) override {
    openFd();
    if (size > 0 && endsAt(position_)) return 0;
    const std::size_t got = PosixFileOf::read(buffer, size);
    position_ += got;
    return got;
  }

  std::size_t readAt(std::uint64_t offset, char* buffer, std::size_t size) override {
    if (size == 0) return 0;
    const int fd = openFd();
    if (blockHolds(offset, size)) return fromBlock(offset, buffer, size);
    if (endsAt(offset)) return 0;
    const std::uint64_t start = offset - offset % kBlockSize;
    // A request within one block that is not read yet reads that block.
    // One past the bytes of a block read before goes to the file itself.
    if (size <= kBlockSize - (offset - start) &&
        !(hasBlock_ && blockOpening_ == openings && blockStart_ == start)) {
      // Nothing from the block's start on: nothing from the request's.
      if (readBlock(fd, start) == 0) return 0;
      if (blockHolds(offset, size)) return fromBlock(offset, buffer, size);
    }
    return PosixFileOf::readAt(offset, buffer, size);
  }

  FileStamp stamp() override {
    const FileStamp now = PosixFileOf::stamp();
    statusSize_ = now.size;
    return now;
  }

 private:
  /// Whether the file ends at `at`, told from its status: asked only where
  /// the status last taken already put the end there, and never at 0, so a
  /// file whose status gives no size (as those of /proc) is read until a
  /// read says. The status is taken afresh from the file system (a network
  /// one asks its server), so it knows all a read would; it stands for the
  /// next stamp. Where it cannot be had, a read decides.
  bool endsAt(std::uint64_t at) {
    if (at == 0 || at != statusSize_) return false;
    struct statx now {};
    if (::statx(fd_, "", AT_EMPTY_PATH | AT_STATX_FORCE_SYNC, kStampMask, &now) != 0 ||
        (now.stx_mask & kStampMask) != kStampMask) {
      return false;
    }
    statusSize_ = now.stx_size;
    if (statusSize_ != at) return false;
    // The same file as it was opened: only its size and times move.
    FileStamp stamp = opened_;
    stamp.size = now.stx_size;
    stamp.modifiedNanos = now.stx_mtime.tv_sec * kNanos + now.stx_mtime.tv_nsec;
    stamp.changedNanos = now.stx_ctime.tv_sec * kNanos + now.stx_ctime.tv_nsec;
    holdStamp(stamp);
    return true;
  }

  /// Reads the block at `start` with one read; the bytes it got.
  std::size_t readBlock(int fd, std::uint64_t start) {
    if (!block_) block_ = std::make_unique_for_overwrite<char[]>(kBlockSize);
    hasBlock_ = false;
    for (;;) {
      const ssize_t got = ::pread(fd, block_.get(), kBlockSize, static_cast<off_t>(start));
      if (got >= 0) {
        hasBlock_ = true;
        blockOpening_ = openings;
        blockStart_ = start;
        blockBytes_ = static_cast<std::size_t>(got);
        return blockBytes_;
      }
      if (errno != EINTR) raiseErrno(names_, "read", errno);
    }
  }

  bool blockHolds(std::uint64_t offset, std::size_t size) const {
    return hasBlock_ && blockOpening_ == openings && offset >= blockStart_ &&
           offset - blockStart_ <= blockBytes_ && size <= blockBytes_ - (offset - blockStart_);
  }

  std::size_t fromBlock(std::uint64_t offset, char* buffer, std::size_t size) const {
    std::memcpy(buffer, block_.get() + (offset - blockStart_), size);
    return size;
  }

  const FileStamp opened_;
  std::uint64_t statusSize_;       // the size the status last taken gave
  std::uint64_t position_ = 0;     // where read() goes on: nothing else moves it
  std::unique_ptr<char[]> block_;  // made at its first use
  bool hasBlock_ = false;
  std::uint64_t blockStart_ = 0;
  std::size_t blockBytes_ = 0;
  std::uint64_t blockOpening_ = 0;  // the openings when it was read
};

}  // namespace

void noteOpeningForReading() { ++openings; }

std::unique_ptr<HostFile> readOnlyFile(int fd, FileNames names, Place place, HostNotices* notices,
                                       const struct stat& opened) {
  return std::make_unique<ReadOnlyFile>(fd, std::move(names), std::move(place), notices, opened);
}

}  // namespace kelvato
