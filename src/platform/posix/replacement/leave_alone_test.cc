#include "platform/posix/replacement/leave_alone.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <string>

#include "test_support/as_user.h"
#include "test_support/scratch_directory.h"

namespace kelvato {
namespace {

using support::kOrdinaryUser;
using support::ScratchDirectory;

/// An access ACL: the owner rw-, user 65534 `named`, the group r--, the
/// mask rw-, others ---. The mask, and so the mode's group bits, stays the
/// same whatever `named` is.
std::string aclGiving(std::uint16_t named) {
  struct Entry {
    std::uint16_t tag, perm;
    std::uint32_t id;
  };
  const std::uint32_t header = 2;
  const Entry entries[] = {
      {0x01, 6, ~0U}, {0x02, named, kOrdinaryUser}, {0x04, 4, ~0U}, {0x10, 6, ~0U}, {0x20, 0, ~0U}};
  std::string acl(reinterpret_cast<const char*>(&header), sizeof header);
  acl.append(reinterpret_cast<const char*>(entries), sizeof entries);
  return acl;
}

/// A list and its backup, the same bytes and every right alike.
class ListAndBackup {
 public:
  ListAndBackup() {
    for (const char* file : {"SFFILES.BBS", "SFFILES.BAK"}) {
      scratch_.writeFile(file, "the list\r\n");
      own(file, 1234, 5678);
      setMode(file, 0660);
      setAttribute(file, "user.board", "kept");
      setAttribute(file, "system.posix_acl_access", aclGiving(6));
    }
  }

  void own(const std::string& file, uid_t owner, gid_t group) {
    ASSERT_EQ(chown((scratch_ / file).c_str(), owner, group), 0) << file;
  }
  // With the group bits the ACL's mask has, so the ACL stays as it is.
  void setMode(const std::string& file, mode_t mode) {
    ASSERT_EQ(chmod((scratch_ / file).c_str(), mode), 0) << file;
  }
  void setAttribute(const std::string& file, const char* name, const std::string& value) {
    ASSERT_EQ(setxattr((scratch_ / file).c_str(), name, value.data(), value.size(), 0), 0)
        << file << " " << name;
  }
  /// Puts the list under another name, reached from its own through a
  /// link that `owner` owns.
  void linkList(uid_t owner) {
    ASSERT_EQ(rename((scratch_ / "SFFILES.BBS").c_str(), (scratch_ / "REAL.BBS").c_str()), 0);
    ASSERT_EQ(symlink("REAL.BBS", (scratch_ / "SFFILES.BBS").c_str()), 0);
    ASSERT_EQ(lchown((scratch_ / "SFFILES.BBS").c_str(), owner, 5678), 0);
  }
  FileNames names(const std::string& file) { return {file, scratch_ / file, ""}; }
  bool backupMayBeLeft() {
    return posixMayLeaveAlone(names("SFFILES.BAK"), names("SFFILES.BBS"), ReplaceTarget::kBackup);
  }
  bool listMayBeLeft() {
    return posixMayLeaveAlone(names("SFFILES.BBS"), names("SFFILES.BBS"), ReplaceTarget::kList);
  }

 private:
  ScratchDirectory scratch_;
};

// A backup with the list's very owner, group, mode, ACL and attributes is
// what a replacement would make of it.
TEST(LeaveAloneTest, ABackupWithTheListsRightsMayBeLeft) {
  ListAndBackup files;
  EXPECT_TRUE(files.backupMayBeLeft());
}

// Anything a replacement would give the backup anew means it is written:
// each difference alone, the rest as the list has it.
TEST(LeaveAloneTest, ABackupThatDiffersFromTheListInAnyRightIsWritten) {
  const struct {
    const char* what;
    std::function<void(ListAndBackup&)> change;
  } cases[] = {
      {"another owner, the same group", [](ListAndBackup& t) { t.own("SFFILES.BAK", 4321, 5678); }},
      {"another group, the same owner", [](ListAndBackup& t) { t.own("SFFILES.BAK", 1234, 8765); }},
      {"the setgid bit", [](ListAndBackup& t) { t.setMode("SFFILES.BAK", 02660); }},
      {"the sticky bit", [](ListAndBackup& t) { t.setMode("SFFILES.BAK", 01660); }},
      {"an attribute's value",
       [](ListAndBackup& t) { t.setAttribute("SFFILES.BAK", "user.board", "other"); }},
      {"an ACL entry's rights",
       [](ListAndBackup& t) {
         t.setAttribute("SFFILES.BAK", "system.posix_acl_access", aclGiving(4));
       }},
      {"an attribute more",
       [](ListAndBackup& t) { t.setAttribute("SFFILES.BAK", "user.more", "x"); }},
  };
  for (const auto& c : cases) {
    ListAndBackup files;
    c.change(files);
    if (::testing::Test::HasFatalFailure()) return;
    EXPECT_FALSE(files.backupMayBeLeft()) << c.what;
  }
}

// A list reached through a link is the file the link leads to, for its own
// question and as the backup's model; a link the walk may not follow (of
// another user, to a file not theirs) leaves nothing alone.
TEST(LeaveAloneTest, AListThroughALinkIsWhatTheLinkLeadsTo) {
  const struct {
    uid_t linkOwner;
    bool mayBeLeft;
  } cases[] = {{geteuid(), true}, {1234, true}, {4321, false}};
  for (const auto& c : cases) {
    ListAndBackup files;
    files.linkList(c.linkOwner);
    if (::testing::Test::HasFatalFailure()) return;
    EXPECT_EQ(files.listMayBeLeft(), c.mayBeLeft) << c.linkOwner;
    EXPECT_EQ(files.backupMayBeLeft(), c.mayBeLeft) << c.linkOwner;
  }
  ListAndBackup files;
  files.linkList(geteuid());
  files.setMode("REAL.BBS", 0640);
  EXPECT_FALSE(files.backupMayBeLeft()) << "the mode of what the link leads to counts";
}

}  // namespace
}  // namespace kelvato
