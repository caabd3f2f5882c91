/*
 * Copies each list over its backup, then the backup back over the list, with plain reads and
 * writes. One buffer, allocated once, serves the whole board, and its size sets how much a single
 * read asks for. Each copy is flushed with fsync before the next one starts, and the first failure
 * ends the run with an exception naming the file.
 */
#include "bench/baseline_copy.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <vector>

namespace kelvato::bench {

namespace {

// The program's own buffer size, so both make the same number of calls.
constexpr std::size_t kBufferSize = 64 * 1024;
constexpr mode_t kCreateMode = 0666;

[[noreturn]] void raiseErrno(const std::filesystem::path& path) {
  throw std::system_error(errno, std::generic_category(), path.string());
}

class Descriptor {
 public:
  Descriptor(const std::filesystem::path& path, int flags)
      : fd_(::open(path.c_str(), flags | O_CLOEXEC, kCreateMode)) {
    // A throw here skips the destructor, so close is never given a negative descriptor.
    if (fd_ < 0) raiseErrno(path);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { ::close(fd_); }
  int get() const { return fd_; }

 private:
  int fd_;
};

void writeAll(int fd, const char* data, std::size_t size, const std::filesystem::path& path) {
  // write may take fewer bytes than asked: if 40000 of 65536 are taken, the next pass offers the
  // remaining 25536.
  while (size > 0) {
    const ssize_t put = ::write(fd, data, size);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) raiseErrno(path);
    data += put;
    size -= static_cast<std::size_t>(put);
  }
}

void copyFile(const std::filesystem::path& from, const std::filesystem::path& to,
              std::vector<char>& buffer) {
  Descriptor in(from, O_RDONLY);
  Descriptor out(to, O_WRONLY | O_CREAT | O_TRUNC);
  for (;;) {
    const ssize_t got = ::read(in.get(), buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) raiseErrno(from);
    if (got == 0) break;
    writeAll(out.get(), buffer.data(), static_cast<std::size_t>(got), to);
  }
  // Done while the descriptor is still open, so an error that shows only at the flush is raised
  // too.
  if (::fsync(out.get()) != 0) raiseErrno(to);
}

}  // namespace

void copyLikeTheProgram(const Board& board) {
  std::vector<char> buffer(kBufferSize);
  for (const ListFile& file : board.lists) {
    copyFile(file.list, file.backup, buffer);
    copyFile(file.backup, file.list, buffer);
  }
}

}  // namespace kelvato::bench
