/*
 * Builds and throws the Failure exceptions; an interruption carries its signal number both in the
 * message and as a value.
 */
#include "errors/failure.h"

namespace kelvato {

void raiseFailure(FailureKind kind, std::string message) {
  throw Failure(kind, std::move(message));
}

void raiseInterrupted(int signal) {
  throw Failure(FailureKind::kInterrupted, "interrupted by signal " + std::to_string(signal),
                signal);
}

}  // namespace kelvato
