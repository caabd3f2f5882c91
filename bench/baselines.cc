#include "bench/baselines.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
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
  while (size > 0) {
    const ssize_t put = ::write(fd, data, size);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) raiseErrno(path);
    data += put;
    size -= static_cast<std::size_t>(put);
  }
}

// The program's name for the temporary of `target`: its extension becomes "$$$".
std::filesystem::path temporaryFor(const std::filesystem::path& target) {
  return std::filesystem::path(target).replace_extension(".$$$");
}

void syncDirectoryOf(const std::filesystem::path& file) {
  const std::filesystem::path directory = file.parent_path();
  Descriptor entries(directory, O_RDONLY | O_DIRECTORY);
  if (::fsync(entries.get()) != 0) raiseErrno(directory);
}

// `from` copied to a fresh temporary beside `to`, made durable, put in place
// of `to` by a rename, and the rename made durable.
// Reads `path` to its end, handing each block read to `use`.
template <typename Use>
void readThrough(const std::filesystem::path& path, std::vector<char>& buffer, Use use) {
  Descriptor in(path, O_RDONLY);
  for (;;) {
    const ssize_t got = ::read(in.get(), buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) raiseErrno(path);
    if (got == 0) break;
    use(static_cast<std::size_t>(got));
  }
}

void replaceWithCopy(const std::filesystem::path& from, const std::filesystem::path& to,
                     std::vector<char>& buffer) {
  const std::filesystem::path temporary = temporaryFor(to);
  {
    Descriptor out(temporary, O_WRONLY | O_CREAT | O_TRUNC);
    readThrough(from, buffer,
                [&](std::size_t got) { writeAll(out.get(), buffer.data(), got, temporary); });
    if (::fsync(out.get()) != 0) raiseErrno(temporary);
  }
  if (::rename(temporary.c_str(), to.c_str()) != 0) raiseErrno(to);
  syncDirectoryOf(to);
}

}  // namespace

void copyLikeTheProgram(const Board& board) {
  std::vector<char> buffer(kBufferSize);
  for (const ListFile& file : board.lists) {
    replaceWithCopy(file.list, file.backup, buffer);
    replaceWithCopy(file.backup, file.list, buffer);
  }
}

void readLikeASteadyRun(const Board& board) {
  std::vector<char> buffer(kBufferSize);
  for (const ListFile& file : board.lists) {
    readThrough(file.list, buffer, [](std::size_t) {});
    readThrough(file.backup, buffer, [](std::size_t) {});
  }
}

}  // namespace kelvato::bench
