/*
 * Starts a program with fork and execve and follows it until it is reaped. The parent first builds
 * arguments, environment and streams. The forked child then rearranges its descriptors, identity
 * and limits, and becomes the program. A close-on-exec pipe ties the two together: a failed step
 * arrives on it as errno and a name, while a successful exec just closes it, so the constructor
 * returns only once the outcome is known. Captured streams are files in a temporary directory that
 * lives as long as the object. After that, `status_` decides everything: negative means not yet
 * reaped, so the process id may still be signalled and waited for.
 */
#include "test_support/started_program.h"

#include <fcntl.h>
#include <grp.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>

extern char** environ;

namespace kelvato::support {

namespace {

// The descriptor the child reports a failed step on once its streams are
// in place; closed by its exec.
constexpr int kReportFd = 3;
// Where the child reports now (a copy's own variable: no other thread).
int reportTo = -1;

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

[[noreturn]] void raiseSystemError(int error, const std::string& what) {
  throw std::system_error(error, std::generic_category(), what);
}

/// A descriptor the parent holds until the child has its copy.
class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  // Closes what it held before taking over the other's descriptor, which is left at -1. With the
  // copy constructor deleted and no move constructor, functions can return a Descriptor only as a
  // temporary built in place.
  Descriptor& operator=(Descriptor&& other) noexcept {
    reset();
    fd_ = std::exchange(other.fd_, -1);
    return *this;
  }
  ~Descriptor() { reset(); }
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

// The mode 0600 matters only when `flags` has O_CREAT.
Descriptor openOrRaise(const std::string& path, int flags) {
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0600);
  if (fd < 0) raiseSystemError(errno, path);
  return Descriptor(fd);
}

/// Everything the child needs, made before the fork: after it the child
/// only makes calls that are safe in a copy of a process with threads.
struct ChildPlan {
  std::vector<std::string> argumentText;
  std::vector<std::string> environmentText;
  // `argv` and `envp` point into the two text vectors above, which must not change once the
  // pointers are taken.
  std::vector<char*> argv;
  std::vector<char*> envp;
  int streams[3] = {-1, -1, -1};  // what becomes descriptors 0, 1 and 2; -1 = the caller's
  int terminal = -1;              // the terminal's slave side, when there is one
  int report = -1;
};

// Splits at the first '=', so "A=b=c" is variable A with value "b=c"; entries without '=' are
// dropped. The map lets the options replace a caller's variable instead of listing it twice.
std::vector<std::string> environmentOf(const StartOptions& options) {
  std::map<std::string, std::string> variables;
  if (options.keepCallersEnvironment) {
    for (char** entry = environ; *entry != nullptr; ++entry) {
      const std::string text = *entry;
      const std::size_t equals = text.find('=');
      if (equals != std::string::npos) variables[text.substr(0, equals)] = text.substr(equals + 1);
    }
  }
  for (const auto& [name, value] : options.environment) variables[name] = value;
  std::vector<std::string> entries;
  for (const auto& [name, value] : variables) entries.push_back(name + "=" + value);
  return entries;
}

std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> result;
  for (std::string& text : texts) result.push_back(text.data());
  // execve finds the end of the list by this null pointer.
  result.push_back(nullptr);
  return result;
}

/// Reports the step that failed, with errno, to the parent and ends.
[[noreturn]] void fail(const char* step) {
  // Saved first, because the writes below may change errno. The parent expects these bytes ahead
  // of the step's name.
  const int error = errno;
  [[maybe_unused]] ssize_t written = ::write(reportTo, &error, sizeof error);
  written = ::write(reportTo, step, std::strlen(step));
  // _exit skips the exit handlers and stdio buffers copied from the parent, which would otherwise
  // run or be flushed twice.
  _exit(127);
}

// Negative leaves the limit alone; zero is a real limit. Soft and hard limits are set together.
bool setLimit(int resource, long value) {
  if (value < 0) return true;
  const rlimit limit{static_cast<rlim_t>(value), static_cast<rlim_t>(value)};
  return setrlimit(resource, &limit) == 0;
}

[[noreturn]] void becomeProgram(const std::string& program, const StartOptions& options,
                                const ChildPlan& plan) {
  // The three streams, the report at a number of its own, and nothing
  // else of the caller's: a descriptor limit counts the program's own
  // files only.
  reportTo = plan.report;
  // The streams are copied before the report moves to descriptor 3, since that number may be one
  // of their sources.
  for (int fd = 0; fd < 3; ++fd) {
    if (plan.streams[fd] >= 0 && ::dup2(plan.streams[fd], fd) < 0) fail("standard streams");
  }
  // dup3 refuses equal numbers; a report already at 3 has its close-on-exec flag from pipe2.
  if (plan.report != kReportFd && ::dup3(plan.report, kReportFd, O_CLOEXEC) < 0) fail("report");
  reportTo = kReportFd;
  closefrom(kReportFd + 1);
  // Standard output is the terminal's slave side, made the controlling one.
  if (plan.terminal >= 0 && (setsid() < 0 || ::ioctl(STDOUT_FILENO, TIOCSCTTY, 0) != 0)) {
    fail("terminal");
  }
  if (options.ownProcessGroup && setpgid(0, 0) != 0) fail("process group");
  // The streams are open already; the rest is done as the user.
  if (options.groupId >= 0 &&
      (setgroups(0, nullptr) != 0 || setgid(static_cast<gid_t>(options.groupId)) != 0)) {
    fail("group");
  }
  // Comes after the groups: once root is given up, setgroups and setgid would be refused.
  if (options.userId >= 0 && setuid(static_cast<uid_t>(options.userId)) != 0) fail("user");
  // Entered with the new user's permissions. A relative `program` is looked up from here, as
  // execve runs later.
  if (!options.directory.empty() && chdir(options.directory.c_str()) != 0) fail("directory");
  if (!setLimit(RLIMIT_FSIZE, options.fileSizeLimit) ||
      !setLimit(RLIMIT_NOFILE, options.openFileLimit)) {
    fail("limits");
  }
  // An ignored signal stays ignored across execve.
  if (options.ignoreHangUp) ::signal(SIGHUP, SIG_IGN);
  // Left until now because the terminal step above works on standard output.
  if (options.closeStandardOutput) ::close(1);
  execve(program.c_str(), plan.argv.data(), plan.envp.data());
  fail(program.c_str());
}

}  // namespace

StartedProgram::StartedProgram(const std::string& program, const StartOptions& options) {
  std::string pattern = (std::filesystem::temp_directory_path() / "kelvato-out-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) raiseSystemError(errno, "mkdtemp");
  directory_ = pattern;
  try {
    start(program, options);
  } catch (...) {
    // A throwing constructor gets no destructor call, so the directory is removed here.
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
    throw;
  }
}

void StartedProgram::start(const std::string& program, const StartOptions& options) {
  ChildPlan plan;
  plan.argumentText.push_back(program);
  plan.argumentText.insert(plan.argumentText.end(), options.arguments.begin(),
                           options.arguments.end());
  plan.environmentText = environmentOf(options);
  plan.argv = pointers(plan.argumentText);
  plan.envp = pointers(plan.environmentText);

  Descriptor nothing = openOrRaise("/dev/null", O_RDWR);
  Descriptor output, errors, outputPipe, master, slave;
  const auto streamFor = [&](Stream stream, const char* name, Descriptor& held) -> int {
    switch (stream) {
      case Stream::kCaptured:
        held = openOrRaise(directory_ + "/" + name, O_WRONLY | O_CREAT | O_TRUNC);
        return held.get();
      case Stream::kDiscarded:
        return nothing.get();
      case Stream::kPiped: {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0) raiseSystemError(errno, "pipe");
        outputPipe = Descriptor(ends[0]);
        held = Descriptor(ends[1]);
        return held.get();
      }
      case Stream::kCallers:
        return -1;
    }
    return -1;
  };
  // There is only one `outputPipe` to hold a reading end, so this is refused before anything is
  // forked.
  if (options.errors == Stream::kPiped) raiseSystemError(EINVAL, "standard error on a pipe");
  plan.streams[0] = nothing.get();
  plan.streams[1] = streamFor(options.output, "out", output);
  plan.streams[2] = streamFor(options.errors, "err", errors);
  if (options.terminal) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(options.terminal->rows);
    size.ws_col = static_cast<unsigned short>(options.terminal->columns);
    int ends[2];
    if (openpty(&ends[0], &ends[1], nullptr, nullptr, &size) != 0)
      raiseSystemError(errno, "openpty");
    master = Descriptor(ends[0]);
    slave = Descriptor(ends[1]);
    plan.terminal = slave.get();
    // The terminal takes precedence over `options.output`; a captured "out" file then stays empty.
    plan.streams[1] = slave.get();
    if (options.terminal->input) plan.streams[0] = slave.get();
    if (options.terminal->errors) plan.streams[2] = slave.get();
  }
  int reportEnds[2];
  if (pipe2(reportEnds, O_CLOEXEC) != 0) raiseSystemError(errno, "pipe");
  Descriptor reportRead(reportEnds[0]);
  Descriptor reportWrite(reportEnds[1]);
  plan.report = reportWrite.get();

  pid_ = fork();
  if (pid_ < 0) raiseSystemError(errno, "fork");
  if (pid_ == 0) becomeProgram(program, options, plan);
  // While the parent held this writing end, the loop below would never see end of file.
  reportWrite.reset();
  int error = 0;
  std::string step;
  char buffer[256];
  ssize_t got = 0;
  while ((got = ::read(reportRead.get(), buffer, sizeof buffer)) != 0) {
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) break;
    step.append(buffer, static_cast<std::size_t>(got));
  }
  // Nothing read means the exec happened. Otherwise the child is ending and is reaped first. With
  // a 4-byte int, a missing working directory sends 13 bytes: errno 2, then "directory".
  if (!step.empty()) {
    wait();
    if (step.size() >= sizeof error) std::memcpy(&error, step.data(), sizeof error);
    raiseSystemError(error, "cannot start " + program + ": " + step.substr(sizeof error));
  }
  // Handed to the members only on success; until here a throw closes them through their
  // Descriptors. The parent's slave side closes on return, leaving the terminal to the child.
  outputPipe_ = outputPipe.release();
  terminal_ = master.release();
}

StartedProgram::~StartedProgram() {
  if (status_ < 0 && pid_ > 0) {
    // An unreaped child keeps its process id, so this cannot hit an unrelated process. Only the
    // program itself is killed, not its group.
    kill(pid_, SIGKILL);
    wait();
  }
  if (outputPipe_ >= 0) ::close(outputPipe_);
  if (terminal_ >= 0) ::close(terminal_);
  std::error_code ignored;
  std::filesystem::remove_all(directory_, ignored);
}

// running() reaps an ended program first, so no signal goes to a process id that may have been
// reused.
bool StartedProgram::signal(int number) { return running() && kill(pid_, number) == 0; }

bool StartedProgram::running() {
  if (status_ >= 0) return false;
  int status = 0;
  // With WNOHANG, wait4 returns 0 while the child runs.
  if (wait4(pid_, &status, WNOHANG, &usage_) != pid_) return true;
  reaped(status);
  return false;
}

int StartedProgram::wait() {
  // A child can be reaped only once, so later calls answer from the stored status.
  if (status_ >= 0) return status_;
  int status = 0;
  while (wait4(pid_, &status, 0, &usage_) < 0 && errno == EINTR) {
  }
  reaped(status);
  return status_;
}

void StartedProgram::reaped(int waitStatus) {
  // Exit code 3 gives 3, death by SIGKILL (9) gives 137. Neither form is negative, which is what
  // marks the child as reaped.
  status_ = WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 128 + WTERMSIG(waitStatus);
}

// Read afresh at each call; a stream that was not captured has no file and gives an empty string.
std::string StartedProgram::output() const { return slurp(directory_ + "/out"); }
std::string StartedProgram::errors() const { return slurp(directory_ + "/err"); }

}  // namespace kelvato::support
