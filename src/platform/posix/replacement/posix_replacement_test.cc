#include "platform/posix/replacement/posix_replacement.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/failure.h"
#include "platform/common/ready_mark.h"
#include "platform/posix/files/posix_file.h"
#include "platform/posix/replacement/temporary_names.h"
#include "test_support/as_user.h"
#include "test_support/fails_with.h"
#include "test_support/scratch_directory.h"

namespace kelvato {
namespace {

using support::kOrdinaryGroup;
using support::kOrdinaryUser;
using support::ScratchDirectory;

class PosixReplacementTest : public ::testing::Test {
 protected:
  PosixReplacementTest() { chmod(scratch_.path().c_str(), 0777); }

  FileNames names(const std::string& relative) { return {relative, scratch_ / relative, ""}; }
  struct stat statOf(const std::string& relative) {
    struct stat info {};
    EXPECT_EQ(::lstat((scratch_ / relative).c_str(), &info), 0) << relative;
    return info;
  }
  std::unique_ptr<ReplacementFile> start(const std::string& target, const std::string& model,
                                         ReplaceTarget kind) {
    return createPosixReplacement(names(target), names(model), kind,
                                  PosixRestore{names("BACKUP"), std::nullopt}, notices_,
                                  ownChanges_);
  }
  /// Writes `content` as the replacement of `target` and commits it.
  ReplaceOutcome replace(const std::string& target, const std::string& content,
                         ReplaceTarget kind = ReplaceTarget::kList,
                         const FileStamp* expected = nullptr, const std::string& model = "") {
    auto out = start(target, model.empty() ? target : model, kind);
    out->write(content.data(), content.size());
    out->sync();
    return commit(*out, expected);
  }
  /// Commits `out`, keeping what it had to tell.
  ReplaceOutcome commit(ReplacementFile& out, const FileStamp* expected) {
    Committed committed = out.commit(expected);
    told_.insert(told_.end(), committed.notices.begin(), committed.notices.end());
    return committed.outcome;
  }
  FileStamp stampOf(const std::string& relative) {
    return openPosixFileForReading(names(relative))->stamp();
  }
  /// The entries the program made beside its targets and left.
  std::vector<std::string> leftovers() {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(scratch_.root())) {
      const std::string name = entry.path().filename();
      if (name.find(".kelvato-") != std::string::npos) found.push_back(name);
    }
    return found;
  }
  /// Plants a killed run's ready mark of `content`, bound to the list
  /// SFFILES.BBS as it is now.
  void plantMark(const std::string& name, const std::string& content) {
    const FileStamp list = stampOf("SFFILES.BBS");
    scratch_.writeFile(name, content + readyMarkTrailer({list, content.size()}));
  }
  InterruptedRewrite finish(const std::string& list) {
    return finishPosixInterruptedRewrite(names(list), notices_);
  }
  /// What the commits had to tell, then what the host holds; taken out.
  std::vector<std::string> notices() {
    std::vector<std::string> all = std::exchange(told_, {});
    for (std::string n = notices_.next(); !n.empty(); n = notices_.next()) all.push_back(n);
    return all;
  }

  ScratchDirectory scratch_;
  HostNotices notices_;
  std::vector<std::string> told_;
  OwnChanges ownChanges_;
};

TEST_F(PosixReplacementTest, LeavesTheTargetAloneUntilCommittedUnderANameOfItsOwn) {
  scratch_.writeFile("LIST.BBS", "old");
  {
    auto out = start("LIST.BBS", "LIST.BBS", ReplaceTarget::kList);
    out->write("new", 3);
    EXPECT_EQ(scratch_.readFile("LIST.BBS"), "old");
    ASSERT_EQ(leftovers().size(), 1u);
    EXPECT_TRUE(temporaryOwnerOf(leftovers()[0], "LIST.BBS")) << leftovers()[0];
  }  // dropped uncommitted
  EXPECT_EQ(scratch_.readFile("LIST.BBS"), "old");
  EXPECT_EQ(replace("LIST.BBS", "new"), ReplaceOutcome::kReplaced);
  EXPECT_EQ(scratch_.readFile("LIST.BBS"), "new");
  EXPECT_EQ(leftovers(), std::vector<std::string>());
}

// Only what the program made is ever removed: a dead run's temporary of
// the runner's goes, and so does one of the list's owner, whom a root run
// gives its temporaries. A file at the old fixed name, another user's
// file, a live run's temporary and one with a second name all stay.
TEST_F(PosixReplacementTest, RemovesOnlyItsOwnLeftovers) {
  constexpr uid_t kListOwner = 1234;
  scratch_.writeFile("LIST.BBS", "old");
  ASSERT_EQ(chown((scratch_ / "LIST.BBS").c_str(), kListOwner, kListOwner), 0);
  scratch_.writeFile("LIST.$$$", "someone's");
  const std::string dead = ".LIST.BBS.kelvato-999999-0123abcd";  // above pid_max
  const std::string listOwners = ".LIST.BBS.kelvato-999997-0123abcd";
  const std::string live = ".LIST.BBS.kelvato-1-0123abcd";  // init never ends
  const std::string foreign = ".LIST.BBS.kelvato-999998-0123abcd";
  const std::string linked = ".LIST.BBS.kelvato-999996-0123abcd";
  for (const std::string& name : {dead, listOwners, live, foreign, linked}) {
    scratch_.writeFile(name, "left");
  }
  ASSERT_EQ(chown((scratch_ / listOwners).c_str(), kListOwner, kListOwner), 0);
  ASSERT_EQ(chown((scratch_ / foreign).c_str(), kOrdinaryUser, kOrdinaryGroup), 0);
  ASSERT_EQ(chown((scratch_ / linked).c_str(), kListOwner, kListOwner), 0);
  ASSERT_EQ(link((scratch_ / linked).c_str(), (scratch_ / "ELSEWHERE").c_str()), 0);
  EXPECT_EQ(replace("LIST.BBS", "new"), ReplaceOutcome::kReplaced);
  EXPECT_EQ(scratch_.readFile("LIST.$$$"), "someone's");
  EXPECT_FALSE(scratch_.exists(dead));
  EXPECT_FALSE(scratch_.exists(listOwners));
  EXPECT_TRUE(scratch_.exists(live));
  EXPECT_TRUE(scratch_.exists(foreign));
  EXPECT_TRUE(scratch_.exists(linked));
}

TEST_F(PosixReplacementTest, KeepsModeOwnerGroupAclAndAttributes) {
  scratch_.writeFile("LIST.BBS", "list");
  const std::string list = scratch_ / "LIST.BBS";
  ASSERT_EQ(chown(list.c_str(), 1234, 5678), 0);
  ASSERT_EQ(chmod(list.c_str(), 0640), 0);
  ASSERT_EQ(setxattr(list.c_str(), "user.board", "kept", 4, 0), 0);
  // An access ACL giving user 65534 read and write.
  struct Entry {
    std::uint16_t tag, perm;
    std::uint32_t id;
  };
  const std::uint32_t header = 2;
  const Entry entries[] = {
      {0x01, 6, ~0U}, {0x02, 6, kOrdinaryUser}, {0x04, 4, ~0U}, {0x10, 6, ~0U}, {0x20, 0, ~0U}};
  std::string acl(reinterpret_cast<const char*>(&header), sizeof header);
  acl.append(reinterpret_cast<const char*>(entries), sizeof entries);
  ASSERT_EQ(setxattr(list.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0), 0);
  const struct stat before = statOf("LIST.BBS");
  for (auto [target, kind] : {std::pair{"LIST.BBS", ReplaceTarget::kList},
                              std::pair{"LIST.BAK", ReplaceTarget::kBackup}}) {
    EXPECT_EQ(replace(target, "x", kind, nullptr, "LIST.BBS"), ReplaceOutcome::kReplaced);
    const struct stat after = statOf(target);
    EXPECT_EQ(after.st_uid, 1234u) << target;
    EXPECT_EQ(after.st_gid, 5678u) << target;
    EXPECT_EQ(after.st_mode & 07777, before.st_mode & 07777) << target;
    char value[256];
    const std::string path = scratch_ / target;
    ASSERT_EQ(getxattr(path.c_str(), "user.board", value, sizeof value), 4) << target;
    const ssize_t size = getxattr(path.c_str(), "system.posix_acl_access", value, sizeof value);
    ASSERT_EQ(size, static_cast<ssize_t>(acl.size())) << target;
    EXPECT_EQ(std::string(value, static_cast<std::size_t>(size)), acl) << target;
  }
  EXPECT_EQ(notices(), std::vector<std::string>());
}

// What writing in place would not be allowed to do, a rename does not do
// either: a read-only list of the runner's own, a list of another owner.
TEST_F(PosixReplacementTest, ARunnerWhoMayNotWriteTheListMayNotReplaceIt) {
  scratch_.writeFile("MINE.BBS", "frozen");
  scratch_.writeFile("ROOTS.BBS", "root's");
  ASSERT_EQ(chown((scratch_ / "MINE.BBS").c_str(), kOrdinaryUser, kOrdinaryGroup), 0);
  ASSERT_EQ(chmod((scratch_ / "MINE.BBS").c_str(), 0444), 0);
  ASSERT_EQ(chmod((scratch_ / "ROOTS.BBS").c_str(), 0644), 0);
  for (const char* list : {"MINE.BBS", "ROOTS.BBS"}) {
    const int status = support::runAs(kOrdinaryUser, kOrdinaryGroup, [&] {
      const bool refused = failsWith(FailureKind::kIo,
                                     "the new list " + std::string(list) + " (" + scratch_ / list +
                                         "): write: Permission denied",
                                     [&] { start(list, list, ReplaceTarget::kList); });
      return refused ? 0 : 1;
    });
    EXPECT_EQ(status, 0) << list;
  }
  EXPECT_EQ(scratch_.readFile("MINE.BBS"), "frozen");
  EXPECT_EQ(scratch_.readFile("ROOTS.BBS"), "root's");
  EXPECT_EQ(statOf("ROOTS.BBS").st_uid, 0u);
  EXPECT_EQ(leftovers(), std::vector<std::string>());
  // Root keeps root's rights, as it has them in place.
  EXPECT_EQ(replace("MINE.BBS", "new"), ReplaceOutcome::kReplaced);
}

// A group-writable list of another owner: the runner may write it but not
// give a new file its owner, so it is written where it stands, owner kept.
TEST_F(PosixReplacementTest, AListWhoseOwnerCannotBeGivenIsWrittenInPlace) {
  scratch_.writeFile("LIST.BBS", "old");
  scratch_.writeFile("BACKUP", "old");
  const std::string list = scratch_ / "LIST.BBS";
  ASSERT_EQ(chown(list.c_str(), 1234, kOrdinaryGroup), 0);
  ASSERT_EQ(chmod(list.c_str(), 0664), 0);
  const ino_t inode = statOf("LIST.BBS").st_ino;
  EXPECT_EQ(support::runAs(kOrdinaryUser, kOrdinaryGroup,
                           [&] { return replace("LIST.BBS", "new") == ReplaceOutcome::kReplaced; }),
            1);
  EXPECT_EQ(scratch_.readFile("LIST.BBS"), "new");
  EXPECT_EQ(statOf("LIST.BBS").st_ino, inode);
  EXPECT_EQ(statOf("LIST.BBS").st_uid, 1234u);
  EXPECT_EQ(leftovers(), std::vector<std::string>());
}

TEST_F(PosixReplacementTest, AListWithOtherHardLinksIsWrittenInPlaceForEveryName) {
  scratch_.writeFile("SFFILES.BBS", "old");
  scratch_.writeFile("BACKUP", "old");
  ASSERT_EQ(link((scratch_ / "SFFILES.BBS").c_str(), (scratch_ / "OTHER.BBS").c_str()), 0);
  const FileStamp stamp = stampOf("SFFILES.BBS");
  EXPECT_EQ(replace("SFFILES.BBS", "new", ReplaceTarget::kList, &stamp), ReplaceOutcome::kReplaced);
  EXPECT_EQ(scratch_.readFile("OTHER.BBS"), "new");
  EXPECT_EQ(leftovers(), std::vector<std::string>());
}

TEST_F(PosixReplacementTest, AListThatIsALinkIsReplacedWhereItPointsAndTheLinkKept) {
  scratch_.makeDirectory("real");
  scratch_.writeFile("real/FILES.TXT", "old");
  ASSERT_EQ(symlink((scratch_ / "real/FILES.TXT").c_str(), (scratch_ / "SFFILES.BBS").c_str()), 0);
  EXPECT_EQ(replace("SFFILES.BBS", "new"), ReplaceOutcome::kReplaced);
  EXPECT_TRUE(S_ISLNK(statOf("SFFILES.BBS").st_mode));
  EXPECT_EQ(scratch_.readFile("real/FILES.TXT"), "new");
}

TEST_F(PosixReplacementTest, ABackupReplacesALinkAtItsNameNeverFollowsIt) {
  scratch_.writeFile("LIST.BBS", "list");
  scratch_.writeFile("elsewhere", "precious");
  ASSERT_EQ(symlink((scratch_ / "elsewhere").c_str(), (scratch_ / "LIST.BAK").c_str()), 0);
  EXPECT_EQ(replace("LIST.BAK", "list", ReplaceTarget::kBackup, nullptr, "LIST.BBS"),
            ReplaceOutcome::kReplaced);
  EXPECT_TRUE(S_ISREG(statOf("LIST.BAK").st_mode));
  EXPECT_EQ(scratch_.readFile("elsewhere"), "precious");
}

// Any write shows in the stamp, also one that sets the date back.
TEST_F(PosixReplacementTest, ACommitSeesAnEditThatRestoredItsDate) {
  scratch_.writeFile("SFFILES.BBS", "old list of 20 bytes");
  const FileStamp before = stampOf("SFFILES.BBS");
  struct stat info = statOf("SFFILES.BBS");
  scratch_.writeFile("SFFILES.BBS", "new list of 20 bytes");
  const struct timespec times[2] = {info.st_atim, info.st_mtim};
  ASSERT_EQ(utimensat(AT_FDCWD, (scratch_ / "SFFILES.BBS").c_str(), times, 0), 0);
  EXPECT_EQ(replace("SFFILES.BBS", "rewritten", ReplaceTarget::kList, &before),
            ReplaceOutcome::kTargetChanged);
  EXPECT_EQ(scratch_.readFile("SFFILES.BBS"), "new list of 20 bytes");
  EXPECT_EQ(leftovers(), std::vector<std::string>());
}

// Another program holding the list open for writing (a board appending
// uploads) keeps it from being replaced; so does one opening it meanwhile.
TEST_F(PosixReplacementTest, AListHeldOpenForWritingIsLeftAlone) {
  scratch_.writeFile("SFFILES.BBS", "old");
  const FileStamp stamp = stampOf("SFFILES.BBS");
  const int writer = ::open((scratch_ / "SFFILES.BBS").c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(writer, 0);
  EXPECT_EQ(replace("SFFILES.BBS", "new", ReplaceTarget::kList, &stamp),
            ReplaceOutcome::kTargetChanged);
  ::close(writer);
  EXPECT_EQ(scratch_.readFile("SFFILES.BBS"), "old");

  auto out = start("SFFILES.BBS", "SFFILES.BBS", ReplaceTarget::kList);
  out->write("new", 3);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Blocks until the lease is given up, then appends.
    const int fd = ::open((scratch_ / "SFFILES.BBS").c_str(), O_WRONLY | O_APPEND);
    _exit(fd >= 0 && ::write(fd, "+", 1) == 1 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(commit(*out, &stamp), ReplaceOutcome::kTargetChanged);
  EXPECT_EQ(scratch_.readFile("SFFILES.BBS"), "old+");
}

// The in-place path marks its complete new content ready, bound to the
// list it was made for, before the list is touched; a run that finds such
// a mark of the runner's finishes it first where the list is as a kill
// left it: the newest, when there are several, the others removed. Nobody
// else's mark, nor one at the fixed name marks once had, is ever used or
// removed.
TEST_F(PosixReplacementTest, AReadyMarkOfTheRunnersIsFinishedAndNoOtherIs) {
  const std::string older = ".SFFILES.BBS.kelvato-ready-999999-0123abcd";
  const std::string newest = ".SFFILES.BBS.kelvato-ready-999998-0123abcd";
  const std::string foreign = ".SFFILES.BBS.kelvato-ready-999997-0123abcd";
  const std::string fixed = ".SFFILES.BBS.kelvato-ready";
  scratch_.writeFile("SFFILES.BBS", "the wh");
  plantMark(older, "an older new list");
  plantMark(newest, "the whole new list");
  scratch_.writeFile(foreign, "planted");
  scratch_.writeFile(fixed, "planted");
  const struct timespec before[2] = {{0, UTIME_OMIT}, {1'000'000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, (scratch_ / older).c_str(), before, 0), 0);
  const struct timespec after[2] = {{0, UTIME_OMIT}, {3'000'000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, (scratch_ / foreign).c_str(), after, 0), 0);
  ASSERT_EQ(utimensat(AT_FDCWD, (scratch_ / fixed).c_str(), after, 0), 0);
  ASSERT_EQ(chown((scratch_ / foreign).c_str(), kOrdinaryUser, 0), 0);
  EXPECT_EQ(finish("SFFILES.BBS"), InterruptedRewrite::kFinished);
  EXPECT_EQ(scratch_.readFile("SFFILES.BBS"), "the whole new list");
  std::vector<std::string> left = leftovers();
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{fixed, foreign})) << "the runner's are gone";
  EXPECT_EQ(finish("SFFILES.BBS"), InterruptedRewrite::kNone);
  EXPECT_EQ(scratch_.readFile("SFFILES.BBS"), "the whole new list");
  EXPECT_EQ(scratch_.readFile(foreign), "planted");
}

// A mark is finished only over the list it was made for, as a kill could
// have left it: untouched, emptied, or holding a beginning of the new
// content. Anything else was written since (the board appended an upload
// after the kill, another file took the list's name, the mark is an older
// run's without a binding): the list stays as it is and the new content is
// kept under a name the notice gives, for the sysop.
TEST_F(PosixReplacementTest, AMarkWhoseListWasWrittenSinceIsSetAsideAndTheListKept) {
  const std::string content = "HEADER\r\nA.ZIP 1\r\nB.ZIP 2\r\n";
  const struct {
    const char* what;
    std::string listNow;  // what the list holds when the next run comes
    bool bound;
    bool otherFile;
    InterruptedRewrite outcome;
  } cases[] = {
      {"emptied", "", true, false, InterruptedRewrite::kFinished},
      {"written part of the way", "HEADER\r\nA.Z", true, false, InterruptedRewrite::kFinished},
      {"emptied, then an upload appended", "C.ZIP 3\r\n", true, false,
       InterruptedRewrite::kSetAside},
      {"part written, then an upload", "HEADER\r\nC.ZIP 3\r\n", true, false,
       InterruptedRewrite::kSetAside},
      {"longer than the new list", content + "C.ZIP 3\r\n", true, false,
       InterruptedRewrite::kSetAside},
      {"another file at the list's name", "", true, true, InterruptedRewrite::kSetAside},
      {"a mark without a binding", "", false, false, InterruptedRewrite::kSetAside},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(scratch_.root());
    std::filesystem::create_directories(scratch_.root());
    scratch_.writeFile("SFFILES.BBS", "old list");
    const std::string mark = ".SFFILES.BBS.kelvato-ready-999999-0123abcd";
    if (c.bound) {
      plantMark(mark, content);
    } else {
      scratch_.writeFile(mark, content);
    }
    if (c.otherFile) {
      scratch_.writeFile("OTHER", "");
      std::filesystem::rename(scratch_ / "OTHER", scratch_ / "SFFILES.BBS");
    }
    {
      std::ofstream list(scratch_ / "SFFILES.BBS", std::ios::binary | std::ios::trunc);
      list << c.listNow;
    }
    EXPECT_EQ(finish("SFFILES.BBS"), c.outcome);
    const std::vector<std::string> notes = notices();
    if (c.outcome == InterruptedRewrite::kFinished) {
      EXPECT_EQ(scratch_.readFile("SFFILES.BBS"), content);
      EXPECT_EQ(leftovers(), std::vector<std::string>());
      EXPECT_EQ(notes, std::vector<std::string>());
      continue;
    }
    EXPECT_EQ(scratch_.readFile("SFFILES.BBS"), c.listNow);
    std::vector<std::string> kept;
    for (const auto& entry : std::filesystem::directory_iterator(scratch_.root())) {
      const std::string name = entry.path().filename();
      if (name.rfind("SFFILES.BBS.kelvato-unfinished-", 0) == 0) kept.push_back(name);
    }
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(scratch_.readFile(kept[0]), content) << "the new list, without its binding";
    EXPECT_EQ(leftovers(), std::vector<std::string>{kept[0]}) << "no mark is left";
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes[0].find("left as it now is"), std::string::npos) << notes[0];
    EXPECT_NE(notes[0].find(scratch_ / kept[0]), std::string::npos) << notes[0];
  }
}

// A mark that a live run holds is its run's: the list and the mark are
// left alone, and so is a temporary whose lock is held, whatever its
// process number says.
TEST_F(PosixReplacementTest, ALiveRunsMarkAndTemporariesAreLeftAlone) {
  scratch_.writeFile("SFFILES.BBS", "");
  const std::string mark = ".SFFILES.BBS.kelvato-ready-999999-0123abcd";
  const std::string temporary = ".SFFILES.BBS.kelvato-999998-0123abcd";
  plantMark(mark, "the whole new list");
  scratch_.writeFile(temporary, "on its way");
  const int heldMark = ::open((scratch_ / mark).c_str(), O_RDONLY);
  const int heldTemporary = ::open((scratch_ / temporary).c_str(), O_RDONLY);
  ASSERT_EQ(flock(heldMark, LOCK_EX), 0);
  ASSERT_EQ(flock(heldTemporary, LOCK_EX), 0);
  EXPECT_EQ(finish("SFFILES.BBS"), InterruptedRewrite::kInProgress);
  EXPECT_EQ(scratch_.readFile("SFFILES.BBS"), "");
  EXPECT_TRUE(scratch_.exists(mark));
  EXPECT_TRUE(scratch_.exists(temporary));
  ::close(heldMark);
  ::close(heldTemporary);
  EXPECT_EQ(finish("SFFILES.BBS"), InterruptedRewrite::kFinished);
  EXPECT_EQ(scratch_.readFile("SFFILES.BBS"), "the whole new list");
  EXPECT_EQ(leftovers(), std::vector<std::string>()) << "the dead run's temporary went too";
}

// A backup that is a second name of the list (a sysop's ln) is replaced by
// a file of its own, never left alone as "already the list": the list then
// keeps its bytes whatever happens to it, and a notice says so.
TEST_F(PosixReplacementTest, ABackupThatIsTheListItselfBecomesAFileOfItsOwn) {
  scratch_.writeFile("LIST.BBS", "the list");
  ASSERT_EQ(link((scratch_ / "LIST.BBS").c_str(), (scratch_ / "LIST.BAK").c_str()), 0);
  EXPECT_EQ(replace("LIST.BAK", "the list", ReplaceTarget::kBackup, nullptr, "LIST.BBS"),
            ReplaceOutcome::kReplaced);
  EXPECT_NE(statOf("LIST.BAK").st_ino, statOf("LIST.BBS").st_ino);
  EXPECT_EQ(statOf("LIST.BBS").st_nlink, 1u);
  const std::vector<std::string> notes = notices();
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_NE(notes[0].find("second name of the list itself"), std::string::npos) << notes[0];
}

// What a replacement had to tell is not lost with it when no commit handed
// it on (a failure before or in the commit): the host keeps it for the run.
TEST_F(PosixReplacementTest, WhatNoCommitHandedOnIsLeftToTheHost) {
  scratch_.writeFile("LIST.BBS", "the list");
  ASSERT_EQ(link((scratch_ / "LIST.BBS").c_str(), (scratch_ / "LIST.BAK").c_str()), 0);
  start("LIST.BAK", "LIST.BBS", ReplaceTarget::kBackup).reset();
  std::vector<std::string> held;
  for (std::string n = notices_.next(); !n.empty(); n = notices_.next()) held.push_back(n);
  ASSERT_EQ(held.size(), 1u);
  EXPECT_NE(held[0].find("second name of the list itself"), std::string::npos) << held[0];
  EXPECT_EQ(scratch_.readFile("LIST.BAK"), "the list");
}

// A backup is never written in place: where the system refuses its rename
// (here the directory's write right was taken away meanwhile) the commit
// fails, naming the rename, and the old backup stays whole.
TEST_F(PosixReplacementTest, ABackupWhoseRenameIsRefusedFailsAndStaysAsItWas) {
  scratch_.makeDirectory("area");
  scratch_.writeFile("area/LIST.BBS", "the list");
  scratch_.writeFile("area/LIST.BAK", "the old backup");
  for (const char* path : {"area", "area/LIST.BBS", "area/LIST.BAK"}) {
    ASSERT_EQ(chown((scratch_ / path).c_str(), kOrdinaryUser, kOrdinaryGroup), 0) << path;
  }
  const std::string area = scratch_ / "area";
  const int status = support::runAs(kOrdinaryUser, kOrdinaryGroup, [&] {
    auto out = start("area/LIST.BAK", "area/LIST.BBS", ReplaceTarget::kBackup);
    out->write("the list", 8);
    out->sync();
    if (chmod(area.c_str(), 0555) != 0) return 2;
    const bool failed =
        failsWith(FailureKind::kIo,
                  "the backup area/LIST.BAK (" + area + "/LIST.BAK): rename: Permission denied",
                  [&] { out->commit(nullptr); });
    chmod(area.c_str(), 0755);
    return failed ? 0 : 1;
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(scratch_.readFile("area/LIST.BAK"), "the old backup");
  for (const auto& entry : std::filesystem::directory_iterator(area)) {
    EXPECT_EQ(entry.path().filename().string().find(".kelvato-"), std::string::npos)
        << entry.path();
  }
}

// Every failure names which file was being written and the system's reason:
// under an area directory that is a trusted link, the backup the link leads
// to, which is the one written.
TEST_F(PosixReplacementTest, FailuresSayWhichFileAndWhy) {
  scratch_.makeDirectory("real");
  ASSERT_EQ(symlink((scratch_ / "real").c_str(), (scratch_ / "linked").c_str()), 0);
  const struct {
    std::string target;
    ReplaceTarget kind;
    std::string names;
  } cases[] = {
      {"LIST.BAK", ReplaceTarget::kBackup, "the backup LIST.BAK (" + scratch_ / "LIST.BAK" + ")"},
      {"linked/LIST.BAK", ReplaceTarget::kBackup,
       "the backup linked/LIST.BAK (" + scratch_ / "real/LIST.BAK" + ")"},
  };
  scratch_.writeFile("LIST.BBS", "list");
  for (const auto& c : cases) {
    ASSERT_EQ(mkdir((scratch_ / c.target).c_str(), 0755), 0) << c.target;
    EXPECT_TRUE(failsWith(FailureKind::kIo, c.names + ": rename: Is a directory", [&] {
      replace(c.target, "x", c.kind, nullptr, "LIST.BBS");
    })) << c.target;
  }
  EXPECT_EQ(describe(FileNames{std::string("C:\\A\0B", 6), std::string("/a\0b", 4), "the backup"}),
            "the backup C:\\A\\0B (/a\\0b)");
}

}  // namespace
}  // namespace kelvato
