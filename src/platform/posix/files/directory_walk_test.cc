#include "platform/posix/files/directory_walk.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/failure.h"
#include "test_support/as_user.h"
#include "test_support/fails_with.h"
#include "test_support/scratch_directory.h"

namespace kelvato {
namespace {

using support::kOrdinaryUser;
using support::ScratchDirectory;

// Links are made by root here and given to their owner with lchown.
class DirectoryWalkTest : public ::testing::Test {
 protected:
  DirectoryWalkTest() { chmod(scratch_.path().c_str(), 0755); }
  void link(const std::string& target, const std::string& name, uid_t owner) {
    ASSERT_EQ(symlink(target.c_str(), (scratch_ / name).c_str()), 0);
    ASSERT_EQ(lchown((scratch_ / name).c_str(), owner, static_cast<gid_t>(-1)), 0);
  }
  std::string resolve(const std::string& relative, LastLink last = LastLink::kFollow) {
    return placeOf({"X", scratch_ / relative, ""}, last).path;
  }
  ScratchDirectory scratch_;
};

TEST_F(DirectoryWalkTest, FollowsLinksOfTheRunnerRootOrTheTargetsOwner) {
  scratch_.makeDirectory("real/dir");
  scratch_.writeFile("real/dir/FILE", "x");
  ASSERT_EQ(chown((scratch_ / "real/dir/FILE").c_str(), kOrdinaryUser, kOrdinaryUser), 0);
  link("real", "up", 0);                             // root's
  link("dir/FILE", "real/own", kOrdinaryUser);       // the target's owner's
  link("../../up/own", "real/dir/chain", getuid());  // the runner's, through both
  EXPECT_EQ(resolve("up/dir/FILE"), scratch_ / "real/dir/FILE");
  EXPECT_EQ(resolve("real/own"), scratch_ / "real/dir/FILE");
  EXPECT_EQ(resolve("real/dir/chain"), scratch_ / "real/dir/FILE");
  EXPECT_EQ(resolve("real/dir/chain", LastLink::kKeep), scratch_ / "real/dir/chain");
  EXPECT_EQ(resolve("real/./dir/../dir/FILE"), scratch_ / "real/dir/FILE");
  EXPECT_EQ(resolve("missing/FILE"), scratch_ / "missing/FILE") << "the open says why";
}

// The attack: a user who may write an area directory plants the list as a
// link to a file of root's. Root's run does not follow it, wherever it is.
TEST_F(DirectoryWalkTest, RefusesALinkOfAnotherUserToSomeoneElsesFile) {
  scratch_.makeDirectory("area");
  scratch_.writeFile("secret", "root's");
  link(scratch_ / "secret", "area/sffiles.bbs", kOrdinaryUser);
  link("area", "via", kOrdinaryUser);  // a link to a directory of root's, planted too
  const std::string reason = ": open: symbolic link owned by another user";
  EXPECT_TRUE(failsWith(FailureKind::kIo, "X (" + scratch_ / "area/sffiles.bbs" + ")" + reason,
                        [&] { resolve("area/sffiles.bbs"); }));
  EXPECT_TRUE(failsWith(FailureKind::kIo, "X (" + scratch_ / "via/x" + ")" + reason,
                        [&] { resolve("via/x"); }));
  // The same link seen by its owner is theirs to follow; reading is then
  // up to the kernel.
  EXPECT_EQ(
      support::runAs(kOrdinaryUser, kOrdinaryUser,
                     [&] { return resolve("area/sffiles.bbs") == scratch_ / "secret" ? 0 : 1; }),
      0);
}

// The walk holds the directory it judged: what is done in it after its
// name was swapped for a link to another directory is done where it was
// judged, and a directory above many areas, walked once, stays the one
// the next area is walked from.
TEST_F(DirectoryWalkTest, ASwapAfterTheWalkChangesNothing) {
  scratch_.makeDirectory("files/a");
  scratch_.makeDirectory("files/b");
  scratch_.makeDirectory("elsewhere/a");
  scratch_.makeDirectory("elsewhere/b");
  HeldDirectories held;
  const Place first = held.placeOf({"X", scratch_ / "files/a/SFFILES.BBS", ""}, LastLink::kFollow);
  ASSERT_TRUE(first.directory);
  ASSERT_EQ(rename((scratch_ / "files").c_str(), (scratch_ / "moved").c_str()), 0);
  link(scratch_ / "elsewhere", "files", getuid());
  const Place second = held.placeOf({"X", scratch_ / "files/b/SFFILES.BBS", ""}, LastLink::kFollow);
  for (const Place* place : {&first, &second}) {
    const int fd = openIn(*place, O_WRONLY | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0) << place->path;
    close(fd);
  }
  EXPECT_TRUE(scratch_.exists("moved/a/SFFILES.BBS"));
  EXPECT_TRUE(scratch_.exists("moved/b/SFFILES.BBS"));
  EXPECT_FALSE(scratch_.exists("elsewhere/a/SFFILES.BBS"));
  EXPECT_FALSE(scratch_.exists("elsewhere/b/SFFILES.BBS"));
  // Walked afresh, the name leads where it leads now.
  HeldDirectories afresh;
  EXPECT_EQ(afresh.placeOf({"X", scratch_ / "files/a/X", ""}, LastLink::kFollow).path,
            scratch_ / "elsewhere/a/X");
}

}  // namespace
}  // namespace kelvato
