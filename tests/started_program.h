#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

namespace kelvato::e2e {

/// How to start a program in the background.
struct StartOptions {
  std::vector<std::string> arguments;
  std::map<std::string, std::string> environment;  // replaces the caller's
  std::string directory;
  long fileSizeLimit = -1;           // RLIMIT_FSIZE in bytes; -1 = unchanged
  long openFileLimit = -1;           // RLIMIT_NOFILE; -1 = unchanged
  long userId = -1;                  // run as this user, no other groups; -1 = unchanged
  long groupId = -1;                 // and this group; -1 = unchanged
  bool ignoreHangUp = false;         // start with SIGHUP ignored, as nohup does
  bool closeStandardOutput = false;  // start it with descriptor 1 closed
};

/// A program running in the background, its output going to files; killed
/// (SIGKILL) and reaped when destroyed before it was waited for.
class StartedProgram {
 public:
  StartedProgram(const std::string& program, const StartOptions& options);
  StartedProgram(const StartedProgram&) = delete;
  StartedProgram& operator=(const StartedProgram&) = delete;
  ~StartedProgram();

  /// Sends signal `number` while the program runs; false once it has ended.
  bool signal(int number);

  /// Whether it is still running (reaping it when it has ended).
  bool running();

  /// Waits for the end: the exit status, or 128 + the signal that killed it.
  int wait();

  /// Its process id, for looking it up in /proc.
  pid_t pid() const { return pid_; }

  /// What it has written to standard output / error so far.
  std::string output() const;
  std::string errors() const;

 private:
  pid_t pid_ = -1;
  int status_ = -1;
  std::string directory_;  // holds the output files
};

}  // namespace kelvato::e2e
