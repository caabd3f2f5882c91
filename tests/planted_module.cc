// A module that another user put where kelvato1 looks for its own: its
// initialiser leaves a mark in the file that PLANTED_MODULE_MARK names.
// The loader must refuse it before the dynamic loader runs that code.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

namespace {

__attribute__((constructor)) void leaveMark() {
  const char* path = std::getenv("PLANTED_MODULE_MARK");
  if (path == nullptr) return;
  const int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;
  const char mark[] = "the planted module ran\n";
  [[maybe_unused]] const ssize_t written = write(fd, mark, sizeof mark - 1);
  close(fd);
}

}  // namespace
