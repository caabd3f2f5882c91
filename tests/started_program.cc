/*
 * Forks a child that sends its output to two files in a fresh temporary directory and then turns
 * into the requested program, while the parent keeps the process id. A child can be reaped only
 * once, so running() and wait() both store the result in status_ and look there before calling
 * waitpid. A negative status_ means not yet reaped, which signal() and the destructor check before
 * they send anything.
 */
#include "started_program.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace kelvato::e2e {

namespace {

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

[[noreturn]] void becomeProgram(const std::string& program, const StartOptions& options,
                                const std::string& out, const std::string& err) {
  const int in = open("/dev/null", O_RDONLY);
  const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // 126 reports a failed setup step and 127 a failed execve, both as ordinary exit statuses. _exit
  // skips the exit handlers and stream buffers copied from the parent.
  if (in < 0 || o < 0 || e < 0 || dup2(in, 0) < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0) _exit(126);
  // Nothing of the test process but the three streams: a descriptor limit
  // must count the program's own files only.
  closefrom(3);
  // The output files are open already; the rest is done as the user.
  if (options.groupId >= 0 &&
      (setgroups(0, nullptr) != 0 || setgid(static_cast<gid_t>(options.groupId)) != 0)) {
    _exit(126);
  }
  // Comes after the group calls, which an ordinary user would be refused.
  if (options.userId >= 0 && setuid(static_cast<uid_t>(options.userId)) != 0) _exit(126);
  if (!options.directory.empty() && chdir(options.directory.c_str()) != 0) _exit(126);
  if (options.fileSizeLimit >= 0) {
    const rlimit limit{static_cast<rlim_t>(options.fileSizeLimit),
                       static_cast<rlim_t>(options.fileSizeLimit)};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
  }
  if (options.openFileLimit >= 0) {
    const rlimit limit{static_cast<rlim_t>(options.openFileLimit),
                       static_cast<rlim_t>(options.openFileLimit)};
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(126);
  }
  if (options.ignoreHangUp) signal(SIGHUP, SIG_IGN);
  if (options.closeStandardOutput) close(1);
  // Owns the name=value strings that envp points into, so it must not change once envp is filled.
  std::vector<std::string> envText;
  for (const auto& [name, value] : options.environment) envText.push_back(name + "=" + value);
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const auto& argument : options.arguments)
    argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (auto& entry : envText) envp.push_back(entry.data());
  envp.push_back(nullptr);
  execve(program.c_str(), argv.data(), envp.data());
  _exit(127);
}

}  // namespace

StartedProgram::StartedProgram(const std::string& program, const StartOptions& options) {
  std::string pattern = (std::filesystem::temp_directory_path() / "kelvato-out-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  directory_ = pattern;
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) becomeProgram(program, options, directory_ + "/out", directory_ + "/err");
}

StartedProgram::~StartedProgram() {
  if (status_ < 0 && pid_ > 0) {
    kill(pid_, SIGKILL);
    wait();
  }
  // The error_code overload reports a failed removal instead of throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(directory_, ignored);
}

// running() reaps a child that has ended, so kill is reached only while the process id still
// belongs to this child.
bool StartedProgram::signal(int number) { return running() && kill(pid_, number) == 0; }

bool StartedProgram::running() {
  if (status_ >= 0) return false;
  int status = 0;
  if (waitpid(pid_, &status, WNOHANG) != pid_) return true;
  // Exit code 3 is stored as 3, death by SIGKILL (9) as 128 + 9 = 137; neither is negative, so
  // later calls skip waitpid.
  status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return false;
}

int StartedProgram::wait() {
  if (status_ >= 0) return status_;
  int status = 0;
  // A signal handled by this process can interrupt the wait, which is then resumed.
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return status_;
}

std::string StartedProgram::output() const { return slurp(directory_ + "/out"); }
std::string StartedProgram::errors() const { return slurp(directory_ + "/err"); }

}  // namespace kelvato::e2e
