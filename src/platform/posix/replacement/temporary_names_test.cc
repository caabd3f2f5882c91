/*
 * Checks that made names start with this process's id in a fixed form, are traced back to it, and
 * differ between calls.
 */
#include "platform/posix/replacement/temporary_names.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

namespace kelvato {
namespace {

TEST(PosixTemporaryNames, AreThisProcesssOwn) {
  const std::string made = temporaryNameFor("SFFILES.BBS");
  // `rfind` from position 0 matches only a prefix, leaving the ending free.
  EXPECT_EQ(made.rfind(".SFFILES.BBS.kelvato-" + std::to_string(getpid()) + "-", 0), 0u) << made;
  EXPECT_EQ(temporaryOwnerOf(made, "SFFILES.BBS"), getpid());
  EXPECT_NE(made, temporaryNameFor("SFFILES.BBS"));
  const std::string mark = readyNameFor("SFFILES.BBS");
  EXPECT_EQ(mark.rfind(".SFFILES.BBS.kelvato-ready-" + std::to_string(getpid()) + "-", 0), 0u);
  EXPECT_NE(mark, readyNameFor("SFFILES.BBS"));
}

}  // namespace
}  // namespace kelvato
