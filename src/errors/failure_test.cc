/*
 * Checks that both raising functions throw Failure and that an interruption keeps its kind, signal
 * and message.
 */
#include "errors/failure.h"

#include <gtest/gtest.h>

namespace kelvato {
namespace {

TEST(Failure, CarriesKindMessageAndSignal) {
  try {
    raiseInterrupted(15);
    // Without this, a plain return would skip the handler's checks and the test would pass.
    FAIL() << "raiseInterrupted returned";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.kind(), FailureKind::kInterrupted);
    EXPECT_EQ(failure.signal(), 15);
    EXPECT_EQ(failure.message(), "interrupted by signal 15");
  }
  EXPECT_THROW(raiseFailure(FailureKind::kIo, "x: gone"), Failure);
}

}  // namespace
}  // namespace kelvato
