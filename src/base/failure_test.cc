#include "base/failure.h"

#include <gtest/gtest.h>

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
    try {
      raiseInterrupted(c.request);
      FAIL() << "raiseInterrupted returned";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.kind(), FailureKind::kInterrupted);
      EXPECT_EQ(failure.stop(), c.request);
      EXPECT_EQ(failure.message(), c.message);
    }
  }
}

TEST(Failure, OtherKindsCarryNoStopRequest) {
  try {
    raiseFailure(FailureKind::kIo, "x: gone");
    FAIL() << "raiseFailure returned";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.kind(), FailureKind::kIo);
    EXPECT_EQ(failure.stop(), StopRequest::kNone);
    EXPECT_STREQ(failure.what(), "x: gone");
  }
}

}  // namespace
}  // namespace kelvato
