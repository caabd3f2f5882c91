/*
 * Checks the handlers by installing them in the test process itself and then raising signals,
 * querying dispositions or writing to a broken pipe. Dispositions and the pending note belong to
 * the whole process, so they outlast the test that set them.
 */
#include "platform/posix/process/signals.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include "base/failure.h"
#include "platform/posix/process/descriptor_sink.h"
#include "test_support/fails_with.h"

namespace kelvato {
namespace {

TEST(SignalsTest, TerminatingSignalIsNotedNotActedOn) {
  installSignalHandlers();
  // In the calling thread, raise returns only after the handler has run, so the note can be read
  // straight away.
  ASSERT_EQ(raise(SIGTERM), 0);
  EXPECT_EQ(pendingStopRequest(), StopRequest::kTerminate);
}

TEST(SignalsTest, EachSignalIsItsRequest) {
  EXPECT_EQ(stopRequestOf(SIGHUP), StopRequest::kHangUp);
  EXPECT_EQ(stopRequestOf(SIGINT), StopRequest::kInterrupt);
  EXPECT_EQ(stopRequestOf(SIGTERM), StopRequest::kTerminate);
  EXPECT_EQ(stopRequestOf(SIGUSR1), StopRequest::kNone);
}

// nohup starts the program with SIGHUP ignored: it stays ignored.
TEST(SignalsTest, ASignalIgnoredAtStartStaysIgnored) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction before {};
  // The old disposition is saved here and put back at the end, so SIGHUP does not stay ignored for
  // later tests.
  ASSERT_EQ(sigaction(SIGHUP, &ignore, &before), 0);
  installSignalHandlers();
  struct sigaction now {};
  ASSERT_EQ(sigaction(SIGHUP, nullptr, &now), 0);
  EXPECT_EQ(now.sa_handler, SIG_IGN);
  ASSERT_EQ(sigaction(SIGHUP, &before, nullptr), 0);
}

// A file-size limit makes a write fail with EFBIG rather than kill the run.
TEST(SignalsTest, FileSizeLimitIsIgnored) {
  installSignalHandlers();
  struct sigaction now {};
  ASSERT_EQ(sigaction(SIGXFSZ, nullptr, &now), 0);
  EXPECT_EQ(now.sa_handler, SIG_IGN);
}

TEST(SignalsTest, ClosedPipeIsAFailureNotADeath) {
  installSignalHandlers();
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  // With no reader left, a write fails with EPIPE, and SIGPIPE would end the process if it were
  // not ignored.
  close(ends[0]);
  ByteSink sink = descriptorSink(ends[1], "standard output");
  EXPECT_TRUE(failsWith(FailureKind::kIo, "standard output: Broken pipe", [&] { sink("row\n"); }));
  close(ends[1]);
}

}  // namespace
}  // namespace kelvato
