#include "pty_program.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

namespace kelvato::e2e {

namespace {

/// Appends what `fd` has now; false at its end (or, for a terminal whose
/// program is gone, EIO).
bool drain(int fd, std::string& into) {
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got > 0) {
      into.append(buffer, static_cast<std::size_t>(got));
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    // EAGAIN means empty for now but still open.
    return got < 0 && errno == EAGAIN;
  }
}

}  // namespace

void resizePty(int master, int rows, int columns) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  ioctl(master, TIOCSWINSZ, &size);
}

PtyResult runOnPty(const PtyRun& run) {
  support::StartOptions how = run;
  if (!how.terminal) how.terminal = support::TerminalOptions{};
  support::StartedProgram program(run.program, how);
  const int master = program.terminal();
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);

  PtyResult result;
  while (program.running()) {
    pollfd wanted{master, POLLIN, 0};
    poll(&wanted, 1, 5);
    drain(master, result.output);
    if (run.whileRunning) run.whileRunning(result.output, program.pid(), master);
  }
  // What the program wrote before it ended is still in the terminal.
  while (drain(master, result.output)) {
    pollfd wanted{master, POLLIN, 0};
    if (poll(&wanted, 1, 50) <= 0) break;
  }
  result.status = program.wait();
  result.errors = program.errors();
  return result;
}

}  // namespace kelvato::e2e
