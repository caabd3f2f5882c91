#include "platform/posix/replacement/read_lease.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <utility>

#include "platform/posix/files/descriptor_io.h"

namespace kelvato {

namespace {

// The kernel's lease-break signal would be SIGIO, which ends the program;
// a real-time signal of our own carries the descriptor instead.
int leaseSignal() { return SIGRTMIN + 1; }

// The descriptor whose lease was broken last; one lease of each kind is
// held at a time.
std::atomic<int> brokenFd{-1};
// The descriptor of the write lease held now: its opener waits on purpose.
std::atomic<int> heldWriteFd{-1};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void onLeaseBreak(int, siginfo_t* info, void*) {
  const int saved = errno;
  // A read lease is given up at once: the writer's open waits for it. A
  // write lease is kept until the file is whole.
  if (info->si_fd != heldWriteFd.load()) {
    fcntl(info->si_fd, F_SETLEASE, F_UNLCK);
    brokenFd.store(info->si_fd);
  }
  errno = saved;
}

void installBreakHandler() {
  static const bool installed = [] {
    struct sigaction action {};
    action.sa_sigaction = onLeaseBreak;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&action.sa_mask);
    return sigaction(leaseSignal(), &action, nullptr) == 0;
  }();
  (void)installed;
}

}  // namespace

ReadLease::ReadLease(const Place& place) {
  installBreakHandler();
  fd_ = openIn(place, O_RDONLY | O_NONBLOCK);
  if (fd_ < 0) {
    reason_ = systemReason(errno);
    return;
  }
  brokenFd.store(-1);
  if (fcntl(fd_, F_SETSIG, leaseSignal()) == 0 && fcntl(fd_, F_SETLEASE, F_RDLCK) == 0) {
    state_ = State::kHeld;
    return;
  }
  const int error = errno;
  // EAGAIN: some process has the file open for writing right now.
  state_ = error == EAGAIN ? State::kWriters : State::kUnavailable;
  reason_ = systemReason(error);
  ::close(std::exchange(fd_, -1));
}

ReadLease::~ReadLease() { release(); }

bool ReadLease::writersSeen() const {
  return state_ == State::kWriters || broken_ || (fd_ >= 0 && brokenFd.load() == fd_);
}

void ReadLease::release() {
  if (fd_ < 0) return;
  fcntl(fd_, F_SETLEASE, F_UNLCK);
  broken_ = brokenFd.load() == fd_;
  ::close(fd_);
  fd_ = -1;
}

WriteLease::WriteLease(int fd) {
  installBreakHandler();
  heldWriteFd.store(fd);
  if (fcntl(fd, F_SETSIG, leaseSignal()) == 0 && fcntl(fd, F_SETLEASE, F_WRLCK) == 0) {
    fd_ = fd;
    state_ = State::kHeld;
    return;
  }
  const int error = errno;
  heldWriteFd.store(-1);
  // EAGAIN: some process has the file open (for reading or writing) now.
  state_ = error == EAGAIN ? State::kOthers : State::kUnavailable;
  reason_ = systemReason(error);
}

WriteLease::~WriteLease() { release(); }

void WriteLease::release() {
  if (fd_ < 0) return;
  fcntl(std::exchange(fd_, -1), F_SETLEASE, F_UNLCK);
  heldWriteFd.store(-1);
}

}  // namespace kelvato
