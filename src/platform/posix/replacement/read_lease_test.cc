#include "platform/posix/replacement/read_lease.h"

#include "platform/posix/files/directory_walk.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "test_support/scratch_directory.h"

namespace kelvato {
namespace {

using support::ScratchDirectory;

enum class Opened { kAtOnce, kWouldWait, kFailed };

/// Opens `path` for writing from another process without waiting, as a
/// board appending an upload would, had it asked not to wait. While a lease
/// is held the open is refused (EWOULDBLOCK), and the lease's holder is
/// told at once; by the time the other process is reaped, this one has run
/// its handler.
Opened openForWritingElsewhere(const std::string& path) {
  const pid_t child = fork();
  if (child < 0) return Opened::kFailed;
  if (child == 0) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) _exit(0);
    _exit(errno == EWOULDBLOCK ? 1 : 2);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status)) return Opened::kFailed;
  switch (WEXITSTATUS(status)) {
    case 0:
      return Opened::kAtOnce;
    case 1:
      return Opened::kWouldWait;
    default:
      return Opened::kFailed;
  }
}

class ReadLeaseTest : public ::testing::Test {
 protected:
  ReadLeaseTest() { scratch_.writeFile("SFFILES.BBS", "the list\r\n"); }
  std::string list() const { return scratch_ / "SFFILES.BBS"; }
  Place listPlace() const { return placeOf({"", list(), ""}, LastLink::kKeep); }

  ScratchDirectory scratch_;
};

// A writer's open breaks the lease; the run gives it up in its handler, so
// the writer gets in at once rather than after the system's lease-break
// time, and the list counts as written.
TEST_F(ReadLeaseTest, AWriterBreaksTheLeaseAndIsLetInAtOnce) {
  ReadLease lease(listPlace());
  ASSERT_EQ(lease.state(), ReadLease::State::kHeld) << lease.reason();
  EXPECT_FALSE(lease.writersSeen());
  ASSERT_EQ(openForWritingElsewhere(list()), Opened::kWouldWait) << "the lease is held";
  EXPECT_TRUE(lease.writersSeen());
  EXPECT_EQ(openForWritingElsewhere(list()), Opened::kAtOnce) << "the lease was given up";
}

// What broke the lease before the run gave it up is still known after.
TEST_F(ReadLeaseTest, ABreakBeforeTheReleaseIsRememberedAfterIt) {
  ReadLease lease(listPlace());
  ASSERT_EQ(lease.state(), ReadLease::State::kHeld) << lease.reason();
  ASSERT_EQ(openForWritingElsewhere(list()), Opened::kWouldWait);
  lease.release();
  EXPECT_TRUE(lease.writersSeen());

  ReadLease unbroken(listPlace());
  ASSERT_EQ(unbroken.state(), ReadLease::State::kHeld) << unbroken.reason();
  unbroken.release();
  EXPECT_FALSE(unbroken.writersSeen());
}

}  // namespace
}  // namespace kelvato
