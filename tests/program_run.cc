#include "program_run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace kelvato::e2e {

namespace {

constexpr useconds_t kPollMicros = 1000;

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

[[noreturn]] void startChild(const ProgramRun& run, const std::string& out,
                             const std::string& err) {
  int in = open("/dev/null", O_RDONLY);
  int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (in < 0 || o < 0 || e < 0 || dup2(in, 0) < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0) _exit(126);
  if (!run.directory.empty() && chdir(run.directory.c_str()) != 0) _exit(126);
  if (run.closeStandardOutput) close(1);
  std::vector<std::string> envText;
  for (const auto& [name, value] : run.environment) envText.push_back(name + "=" + value);
  std::vector<char*> argv{const_cast<char*>(run.program.c_str())};
  for (const auto& argument : run.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (auto& entry : envText) envp.push_back(entry.data());
  envp.push_back(nullptr);
  execve(run.program.c_str(), argv.data(), envp.data());
  _exit(127);
}

}  // namespace

ProgramResult runProgram(const ProgramRun& run) {
  char dir[] = "/tmp/kelvato-run-XXXXXX";
  if (!mkdtemp(dir)) throw std::runtime_error("mkdtemp failed");
  const std::string out = std::string(dir) + "/out";
  const std::string err = std::string(dir) + "/err";
  pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) startChild(run, out, err);
  ProgramResult result;
  int status = 0;
  bool ended = false;
  while (run.signal != 0 && !result.signalled && !ended) {
    ended = waitpid(child, &status, WNOHANG) == child;
    if (!ended && (!run.signalWhen || run.signalWhen(slurp(out)))) {
      result.signalled = kill(child, run.signal) == 0;
    } else if (!ended) {
      usleep(kPollMicros);
    }
  }
  while (!ended && waitpid(child, &status, 0) < 0) {
  }
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.output = slurp(out);
  result.errors = slurp(err);
  std::remove(out.c_str());
  std::remove(err.c_str());
  rmdir(dir);
  return result;
}

}  // namespace kelvato::e2e
