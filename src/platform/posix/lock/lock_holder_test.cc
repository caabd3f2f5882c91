/*
 * Feeds hand-written tables in the form of /proc/locks to lockHolderIn and compares the pid it
 * returns with the expected one. The file asked about is a made-up status, so no lock is taken and
 * the system's own table is not read.
 */
#include "platform/posix/lock/lock_holder.h"

#include <gtest/gtest.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <sstream>
#include <string>

namespace kelvato {
namespace {

/// The status of a file on device fe:01, inode 131.
struct stat fileAt(unsigned major, unsigned minor, ino_t inode) {
  // The device and inode are enough, as lockHolderIn compares nothing else of the status.
  struct stat status {};
  status.st_dev = makedev(major, minor);
  status.st_ino = inode;
  return status;
}

TEST(LockHolder, TheFirstHolderOfTheFileByTheTableOfLocks) {
  // Known only at run time, since lockHolderIn skips lines whose pid equals getpid().
  const std::string self = std::to_string(getpid());
  const struct {
    const char* what;
    // With 17, 18 and 19 listed, inode 1310 and minor 02 rule out the first two, leaving 19.
    std::string table;
    std::optional<pid_t> holder;
  } cases[] = {
      {"an flock", "1: FLOCK  ADVISORY  WRITE 4711 fe:01:131 0 EOF\n", 4711},
      {"a record lock", "1: POSIX  ADVISORY  WRITE 4711 fe:01:131 0 EOF\n", 4711},
      {"another file first",
       "1: FLOCK  ADVISORY  WRITE 17 fe:01:1310 0 EOF\n"
       "2: FLOCK  ADVISORY  WRITE 18 fe:02:131 0 EOF\n"
       "3: FLOCK  ADVISORY  WRITE 19 fe:01:131 0 EOF\n",
       19},
      {"a waiter is no holder",
       "1: FLOCK  ADVISORY  WRITE 4711 fe:01:131 0 EOF\n"
       "1: -> FLOCK  ADVISORY  WRITE 99 fe:01:131 0 EOF\n",
       4711},
      {"only a waiter", "1: -> FLOCK  ADVISORY  WRITE 99 fe:01:131 0 EOF\n", std::nullopt},
      {"an open file description lock names nobody",
       "1: OFDLCK ADVISORY  WRITE -1 fe:01:131 0 EOF\n", std::nullopt},
      {"this process is passed over",
       "1: FLOCK  ADVISORY  WRITE " + self + " fe:01:131 0 EOF\n" +
           "2: FLOCK  ADVISORY  WRITE 4711 fe:01:131 0 EOF\n",
       4711},
      {"no lock on it", "1: FLOCK  ADVISORY  WRITE 4711 fe:01:132 0 EOF\n", std::nullopt},
      {"an empty table", "", std::nullopt},
      {"a line it cannot read", "1: FLOCK ADVISORY WRITE x fe:01:131 0 EOF\n", std::nullopt},
  };
  for (const auto& c : cases) {
    std::istringstream table(c.table);
    // The table's device numbers are hex and its inode decimal, so "fe:01:131" is 0xfe, 1, 131.
    EXPECT_EQ(lockHolderIn(table, fileAt(0xfe, 1, 131)), c.holder) << c.what;
  }
}

}  // namespace
}  // namespace kelvato
