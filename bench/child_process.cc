#include "bench/child_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fstream>
#include <map>
#include <stdexcept>
#include <system_error>
#include <thread>

extern char** environ;

namespace kelvato::bench {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kMemoryPollInterval = std::chrono::milliseconds(5);
constexpr int kSignalStatusBase = 128;
constexpr std::size_t kPipeChunk = 4096;
constexpr std::string_view kPeakField = "VmHWM:";

[[noreturn]] void raiseErrno(int error, const std::string& what) {
  throw std::system_error(error, std::generic_category(), what);
}

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Our environment with the command's variables set over it.
std::vector<std::string> childEnvironment(const ChildCommand& command) {
  std::map<std::string, std::string> variables;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    const std::size_t equals = text.find('=');
    if (equals != std::string::npos) variables[text.substr(0, equals)] = text.substr(equals + 1);
  }
  for (const auto& [name, value] : command.environment) variables[name] = value;
  std::vector<std::string> entries;
  for (const auto& [name, value] : variables) entries.push_back(name + "=" + value);
  return entries;
}

std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> result;
  for (std::string& text : texts) result.push_back(text.data());
  result.push_back(nullptr);
  return result;
}

// Standard output goes to `outputFd`; the descriptor itself is not inherited.
// Standard error is ours unless the command asks for quiet.
pid_t spawn(const ChildCommand& command, int outputFd) {
  std::vector<std::string> arguments = command.arguments;
  std::vector<std::string> environment = childEnvironment(command);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, outputFd, STDOUT_FILENO);
  if (command.quietErrors) {
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  }
  pid_t pid = 0;
  const int error = posix_spawn(&pid, arguments.front().c_str(), &actions, nullptr,
                                pointers(arguments).data(), pointers(environment).data());
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) raiseErrno(error, "cannot start " + arguments.front());
  return pid;
}

int exitStatusOf(int waitStatus) {
  if (WIFSIGNALED(waitStatus)) return kSignalStatusBase + WTERMSIG(waitStatus);
  return WEXITSTATUS(waitStatus);
}

// The VmHWM of a live process in KiB; 0 once its memory is gone.
long peakResidentKib(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with(kPeakField)) return std::stol(line.substr(kPeakField.size()));
  }
  return 0;
}

double seconds(const timeval& time) {
  return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

class DescriptorGuard {
 public:
  explicit DescriptorGuard(int fd) : fd_(fd) {}
  DescriptorGuard(const DescriptorGuard&) = delete;
  DescriptorGuard& operator=(const DescriptorGuard&) = delete;
  ~DescriptorGuard() { reset(); }
  int get() const { return fd_; }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

// Reads until a line end arrives; false when the writer is gone first.
bool readsALine(int fd) {
  std::array<char, kPipeChunk> buffer{};
  for (;;) {
    const ssize_t got = ::read(fd, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    if (std::find(buffer.begin(), buffer.begin() + got, '\n') != buffer.begin() + got) return true;
  }
}

}  // namespace

ChildUsage runChild(const ChildCommand& command) {
  DescriptorGuard devNull(::open("/dev/null", O_WRONLY | O_CLOEXEC));
  if (devNull.get() < 0) raiseErrno(errno, "/dev/null");
  const Clock::time_point start = Clock::now();
  const pid_t pid = spawn(command, devNull.get());
  ChildUsage usage;
  int waitStatus = 0;
  rusage resources{};
  for (;;) {
    // VmHWM only rises, so the last reading before the exit is the peak.
    usage.peakResidentKib = std::max(usage.peakResidentKib, peakResidentKib(pid));
    const pid_t done = wait4(pid, &waitStatus, WNOHANG, &resources);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) raiseErrno(errno, "wait4");
    std::this_thread::sleep_for(kMemoryPollInterval);
  }
  usage.wallSeconds = secondsSince(start);
  usage.exitStatus = exitStatusOf(waitStatus);
  usage.cpuSeconds = seconds(resources.ru_utime) + seconds(resources.ru_stime);
  usage.maxResidentKib = resources.ru_maxrss;
  return usage;
}

double secondsToFirstLine(const ChildCommand& command) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) raiseErrno(errno, "pipe");
  DescriptorGuard reading(ends[0]);
  DescriptorGuard writing(ends[1]);
  const Clock::time_point start = Clock::now();
  const pid_t pid = spawn(command, writing.get());
  writing.reset();  // so the pipe reports the end when the child is gone
  const bool lineArrived = readsALine(reading.get());
  const double elapsed = secondsSince(start);
  // SIGKILL, not SIGTERM: a terminating signal is acted on only after the
  // pause's current sleep, which would add up to a second per sample.
  ::kill(pid, SIGKILL);
  int waitStatus = 0;
  while (waitpid(pid, &waitStatus, 0) < 0 && errno == EINTR) {
  }
  if (!lineArrived) throw std::runtime_error(command.arguments.front() + " wrote no line");
  return elapsed;
}

}  // namespace kelvato::bench
