/*
 * Forks a child onto a new pseudo-terminal, replaces it with the requested program, and collects
 * what it writes until it ends. The parent loops over poll, drain, the caller's callback and a
 * non-blocking waitpid, then drains again for output left behind. Failed setup steps in the child
 * surface as exit status 126 or 127.
 */
#include "pty_program.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace kelvato::e2e {

namespace {

[[noreturn]] void becomeProgram(const PtyRun& run, int errorPipe) {
  const int in = open("/dev/null", O_RDONLY);
  if (in < 0 || dup2(in, 0) < 0) _exit(126);
  if (errorPipe >= 0 && dup2(errorPipe, 2) < 0) _exit(126);
  // Comes after both dup2 calls, since it closes the original descriptors; the copies on 0 and 2
  // lack O_CLOEXEC and survive execve.
  closefrom(3);
  if (!run.directory.empty() && chdir(run.directory.c_str()) != 0) _exit(126);
  std::vector<std::string> envText;
  for (const auto& [name, value] : run.environment) envText.push_back(name + "=" + value);
  std::vector<char*> argv{const_cast<char*>(run.program.c_str())};
  for (const auto& argument : run.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  // Filled only once envText is complete: a later push_back could reallocate it and leave these
  // pointers dangling.
  std::vector<char*> envp;
  for (auto& entry : envText) envp.push_back(entry.data());
  envp.push_back(nullptr);
  execve(run.program.c_str(), argv.data(), envp.data());
  _exit(127);
}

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
  int errorPipe[2] = {-1, -1};
  if (run.errorsToPipe && pipe2(errorPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  winsize size{};
  size.ws_row = static_cast<unsigned short>(run.rows);
  size.ws_col = static_cast<unsigned short>(run.columns);
  int master = -1;
  const pid_t child = forkpty(&master, nullptr, nullptr, &size);
  if (child < 0) throw std::runtime_error("forkpty");
  if (child == 0) becomeProgram(run, errorPipe[1]);
  if (errorPipe[1] >= 0) close(errorPipe[1]);
  // drain reads until EAGAIN, so a blocking descriptor would hang it while the program is silent.
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  if (errorPipe[0] >= 0) fcntl(errorPipe[0], F_SETFL, fcntl(errorPipe[0], F_GETFL) | O_NONBLOCK);

  PtyResult result;
  int status = 0;
  bool ended = false;
  while (!ended) {
    pollfd wanted[2] = {{master, POLLIN, 0}, {errorPipe[0], POLLIN, 0}};
    poll(wanted, errorPipe[0] >= 0 ? 2 : 1, 5);
    drain(master, result.output);
    if (errorPipe[0] >= 0) drain(errorPipe[0], result.errors);
    if (run.whileRunning) run.whileRunning(result.output, child, master);
    // waitpid returns 0 while the child runs, so the loop ends only once the child is reaped.
    ended = waitpid(child, &status, WNOHANG) == child;
  }
  // What the program wrote before it ended is still in the terminal.
  while (drain(master, result.output)) {
    pollfd wanted{master, POLLIN, 0};
    // Fifty silent milliseconds end the wait, so a quiet descendant still holding the terminal
    // cannot stall the run.
    if (poll(&wanted, 1, 50) <= 0) break;
  }
  if (errorPipe[0] >= 0) {
    drain(errorPipe[0], result.errors);
    close(errorPipe[0]);
  }
  close(master);
  // Death by SIGKILL (9) gives 137.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

}  // namespace kelvato::e2e
