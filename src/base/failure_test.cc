/*
 * Checks that a Failure thrown through either raise function arrives with the kind, message and
 * stop request it was given, each throwing call being handed to the helpers as a lambda.
 */
#include "base/failure.h"

#include <gtest/gtest.h>

#include "test_support/fails_with.h"

namespace kelvato {
namespace {

TEST(Failure, InterruptionCarriesItsRequestAndNumber) {
  struct Case {
    StopRequest request;
    const char* message;
  };
  for (const Case& c : {Case{StopRequest::kHangUp, "interrupted by signal 1"},
                        Case{StopRequest::kInterrupt, "interrupted by signal 2"},
                        Case{StopRequest::kTerminate, "interrupted by signal 15"},
                        Case{StopRequest::kBreak, "interrupted by signal 21"}}) {
    EXPECT_TRUE(stopsWith(c.request, c.message, [&c] { raiseInterrupted(c.request); }));
  }
}

// failsWith also holds every other kind to carrying no stop request.
TEST(Failure, OtherKindsCarryNoStopRequest) {
  EXPECT_TRUE(
      failsWith(FailureKind::kIo, "x: gone", [] { raiseFailure(FailureKind::kIo, "x: gone"); }));
  // what() points into the failure's own message, so the characters are compared, not the
  // pointers.
  EXPECT_STREQ(Failure(FailureKind::kIo, "x: gone").what(), "x: gone");
}

}  // namespace
}  // namespace kelvato
