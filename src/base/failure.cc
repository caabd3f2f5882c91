/*
 * Both functions build a Failure and throw it; only the interruption one fills in a stop request.
 */
#include "base/failure.h"

namespace kelvato {

void raiseFailure(FailureKind kind, std::string message) {
  throw Failure(kind, std::move(message));
}

void raiseInterrupted(StopRequest request) {
  throw Failure(FailureKind::kInterrupted,
                "interrupted by signal " + std::to_string(stopNumber(request)), request);
}

}  // namespace kelvato
