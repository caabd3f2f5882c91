#pragma once

#include <exception>
#include <string>

namespace kelvato {

/// What went wrong, as far as the run cares: the armed route decides what
/// happens next, so only interruption needs to be told apart.
enum class FailureKind {
  kIo,           // a file, console or device operation failed; message has the OS reason
  kIllegalCall,  // an operation was called outside its contract (a template, a placement)
  kOverflow,     // a real did not fit the whole-number range asked for
  kInterrupted,  // SIGINT, SIGTERM or SIGHUP arrived; signal() tells which
};

/// The one failure type of the system. A failing operation throws it and
/// never returns; the run loop catches it and takes the armed route.
class Failure : public std::exception {
 public:
  Failure(FailureKind kind, std::string message, int signal = 0)
      : kind_(kind), message_(std::move(message)), signal_(signal) {}

  FailureKind kind() const { return kind_; }
  const std::string& message() const { return message_; }
  int signal() const { return signal_; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  FailureKind kind_;
  std::string message_;
  int signal_;
};

/// Throws a Failure of the given kind; never returns.
[[noreturn]] void raiseFailure(FailureKind kind, std::string message);

/// Throws the interruption Failure for a caught signal; never returns.
[[noreturn]] void raiseInterrupted(int signal);

}  // namespace kelvato
