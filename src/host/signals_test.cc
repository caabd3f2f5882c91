/*
 * Sends this process a real signal and writes to a real broken pipe, to show that it survives
 * both.
 */
#include "host/signals.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include "errors/failure.h"
#include "host/byte_sink.h"

namespace kelvato {
namespace {

TEST(SignalsTest, TerminatingSignalIsNotedNotActedOn) {
  installSignalHandlers();
  ASSERT_EQ(raise(SIGTERM), 0);
  EXPECT_EQ(pendingSignal(), SIGTERM);
}

TEST(SignalsTest, ClosedPipeIsAFailureNotADeath) {
  installSignalHandlers();
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  // With no reader left, the write fails with EPIPE; unless SIGPIPE were ignored, it would kill
  // the test process.
  close(ends[0]);
  ByteSink sink = descriptorSink(ends[1], "standard output");
  try {
    sink("row\n");
    ADD_FAILURE() << "the write succeeded";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.kind(), FailureKind::kIo);
    EXPECT_EQ(failure.message(), "standard output: Broken pipe");
  }
  close(ends[1]);
}

}  // namespace
}  // namespace kelvato
