#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kelvato::support {

/// Where one of a started program's standard streams goes.
enum class Stream {
  kCaptured,   // into a file of its own, readable while the program runs
  kDiscarded,  // /dev/null
  kPiped,      // a pipe whose reading end the caller has (standard output only)
  kCallers,    // the caller's own
};

/// A pseudo-terminal of the program's own, its controlling terminal, as a
/// sysop who starts it by hand has: standard output on it, and standard
/// input and error as told.
struct TerminalOptions {
  int rows = 25;
  int columns = 80;
  bool input = false;  // standard input from the terminal (else /dev/null)
  bool errors = true;  // standard error on the terminal (else as StartOptions::errors says)
};

/// How to start a program: what it is given, as whom it runs, and where its
/// streams go. Standard input is /dev/null unless a terminal gives it.
struct StartOptions {
  std::vector<std::string> arguments;              // after the program's own name
  std::map<std::string, std::string> environment;  // its whole environment, unless:
  bool keepCallersEnvironment = false;             // the caller's, with `environment` set over it
  std::string directory;                           // its working directory; empty = the caller's
  long userId = -1;                  // run as this user, no other groups; -1 = unchanged
  long groupId = -1;                 // and this group; -1 = unchanged
  long fileSizeLimit = -1;           // RLIMIT_FSIZE in bytes; -1 = unchanged
  long openFileLimit = -1;           // RLIMIT_NOFILE; -1 = unchanged
  bool ignoreHangUp = false;         // start with SIGHUP ignored, as nohup does
  bool closeStandardOutput = false;  // start it with descriptor 1 closed
  bool ownProcessGroup = false;      // a signal to its group reaches nothing of the caller's
  Stream output = Stream::kCaptured;
  Stream errors = Stream::kCaptured;
  std::optional<TerminalOptions> terminal;  // standard output on a terminal of its own
};

/// A program started in the background with nothing of the caller's but
/// what `StartOptions` gives it (no other descriptor, no other group);
/// killed (SIGKILL) and reaped when destroyed before it was waited for.
/// The one way tests and benchmarks start the built programs.
class StartedProgram {
 public:
  /// Throws std::system_error when it cannot be started, naming the step
  /// that failed (its files, the user switch, its directory, the program).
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

  /// What it used, once it has ended (wait4).
  const rusage& usage() const { return usage_; }

  /// What it has written to standard output / error so far, where captured.
  std::string output() const;
  std::string errors() const;

  /// The reading end of its standard output's pipe (Stream::kPiped), else -1.
  int outputPipe() const { return outputPipe_; }

  /// The master side of its terminal (StartOptions::terminal), else -1.
  int terminal() const { return terminal_; }

 private:
  void start(const std::string& program, const StartOptions& options);
  void reaped(int waitStatus);

  pid_t pid_ = -1;
  int status_ = -1;
  rusage usage_{};
  std::string directory_;  // holds the captured streams
  int outputPipe_ = -1;
  int terminal_ = -1;
};

}  // namespace kelvato::support
