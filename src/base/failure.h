#pragma once

#include <exception>
#include <string>

#include "base/stop_request.h"

namespace kelvato {

/// What went wrong, as far as the run cares: the route decides what
/// happens next, so only interruption needs to be told apart, and, before
/// the run, a setting that asks for what cannot be.
enum class FailureKind {
  kIo,           // a file, console or device operation failed; message has the OS reason
  kIllegalCall,  // an operation was called outside its contract (a template, a placement)
  kOverflow,     // a real did not fit the whole-number range asked for
  kInterrupted,  // a stop request arrived; stop() tells which
  kUsage,        // a setting names what cannot be (a user there is none of): a usage error
};
inline constexpr int kLastFailureKind = static_cast<int>(FailureKind::kUsage);

/// The one failure type of the system. A failing operation throws it and
/// never returns; the run loop catches it and takes the route.
class Failure : public std::exception {
 public:
  Failure(FailureKind kind, std::string message, StopRequest stop = StopRequest::kNone)
      : kind_(kind), message_(std::move(message)), stop_(stop) {}

  FailureKind kind() const { return kind_; }
  const std::string& message() const { return message_; }
  StopRequest stop() const { return stop_; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  FailureKind kind_;
  std::string message_;
  StopRequest stop_;
};

/// Throws a Failure of the given kind; never returns.
[[noreturn]] void raiseFailure(FailureKind kind, std::string message);

/// Throws the interruption Failure for a stop request; never returns.
[[noreturn]] void raiseInterrupted(StopRequest request);

}  // namespace kelvato
