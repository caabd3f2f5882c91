/*
 * Runs the POSIX file functions on real files in a scratch directory and checks the bytes, modes,
 * owners, links and failure messages that result. The fixture turns a DOS name and a relative path
 * into the FileNames the functions take, and predicts the start of their messages from the same
 * pair. Replacement tests mostly go through one helper that creates, writes, syncs and commits in
 * that order, then look at the target, the temporary and whatever a link pointed to. The
 * temporary-name rule is tested last, on plain strings without files.
 */
#include "platform/posix/posix_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "base/failure.h"
#include "test_support/fails_with.h"
#include "test_support/scratch_directory.h"

namespace kelvato {
namespace {

using support::ScratchDirectory;

// Reads from the current position until read() returns 0, which is taken as the end. With the
// 7-byte buffer, a 20-byte file arrives as 7, 7 and 6 bytes when reads come back full, then 0.
std::string readAll(HostFile& file) {
  std::string content;
  char buffer[7];  // small, so the loop runs several times
  while (std::size_t got = file.read(buffer, sizeof buffer)) content.append(buffer, got);
  return content;
}

class PosixFileTest : public ::testing::Test {
 protected:
  FileNames names(const std::string& dos, const std::string& relative) {
    return {dos, scratch_ / relative};
  }
  /// The start of a failure's message about `dos` at `relative`.
  std::string about(const std::string& dos, const std::string& relative) {
    // The division binds tighter than the additions, so the host path is joined first and then
    // placed between the brackets.
    return dos + " (" + scratch_ / relative + "): ";
  }
  struct stat statOf(const std::string& relative) {
    struct stat info {};
    // lstat reports on a link itself, not on what it points to; with stat, the tests that tell a
    // kept link from a replaced one would prove nothing. A failure is recorded but does not stop
    // the test, and the caller then gets a zeroed structure.
    EXPECT_EQ(::lstat((scratch_ / relative).c_str(), &info), 0) << relative;
    return info;
  }

  ScratchDirectory scratch_;
};

TEST_F(PosixFileTest, OpensThatFailNameTheDosPathAndTheReason) {
  scratch_.makeDirectory("AREA");
  // Nothing ever opens the writing end, so an open for reading that waited for a writer would hang
  // here instead of failing.
  ASSERT_EQ(mkfifo((scratch_ / "PIPE").c_str(), 0600), 0);
  EXPECT_TRUE(failsWith(FailureKind::kIo,
                        about("C:\\MISSING.BBS", "MISSING.BBS") + "open: No such file or directory",
                        [&] { openPosixFileForReading(names("C:\\MISSING.BBS", "MISSING.BBS")); }));
  // With no host path the message drops the bracketed part altogether, which is why the expected
  // text is spelled out and not built by about().
  EXPECT_TRUE(failsWith(FailureKind::kIo, "Q:\\X: open: No such file or directory", [&] {
    openPosixFileForReading({"Q:\\X", std::nullopt});
  }));
  EXPECT_TRUE(failsWith(FailureKind::kIo, about("C:\\AREA", "AREA") + "open: Is a directory",
                        [&] { openPosixFileForReading(names("C:\\AREA", "AREA")); }));
  EXPECT_TRUE(failsWith(FailureKind::kIo, about("C:\\AREA", "AREA") + "open: Is a directory",
                        [&] { createPosixFileForWriting(names("C:\\AREA", "AREA")); }));
  EXPECT_TRUE(failsWith(FailureKind::kIo, about("PIPE", "PIPE") + "open: Not a regular file",
                        [&] { openPosixFileForReading(names("PIPE", "PIPE")); }));
  // Creating a file does not create its directory: NO is missing, so the open fails.
  EXPECT_TRUE(failsWith(FailureKind::kIo,
                        about("NO\\DIR.BAK", "NO/DIR.BAK") + "open: No such file or directory",
                        [&] { createPosixFileForWriting(names("NO\\DIR.BAK", "NO/DIR.BAK")); }));
}

TEST_F(PosixFileTest, WrittenFileReadsBack) {
  auto out = createPosixFileForWriting(names("NEW.BAK", "NEW.BAK"));
  // The counts are byte lengths with the CR and LF included: 10 + 2 here and 6 + 2 below. The
  // bytes must come back unchanged, with no line-end translation.
  out->write("first line\r\n", 12);
  out->write("second\r\n", 8);
  out->sync();
  out->close();
  out->close();  // a second close does nothing
  EXPECT_EQ(scratch_.readFile("NEW.BAK"), "first line\r\nsecond\r\n");

  auto in = openPosixFileForReading(names("NEW.BAK", "NEW.BAK"));
  EXPECT_EQ(readAll(*in), "first line\r\nsecond\r\n");
  in->close();
}

TEST_F(PosixFileTest, CreateEmptiesAnExistingFile) {
  // The old content is 24 bytes and the new one 3, so a file that was not emptied would keep 21
  // old bytes after "new".
  scratch_.writeFile("LIST.BBS", "old content that is long");
  auto out = createPosixFileForWriting(names("LIST.BBS", "LIST.BBS"));
  out->write("new", 3);
  out->sync();
  out->close();
  EXPECT_EQ(scratch_.readFile("LIST.BBS"), "new");
}

TEST_F(PosixFileTest, ReadAtReadsWithoutMovingAndStopsAtTheEnd) {
  scratch_.writeFile("AREA.DAT", "0123456789");
  auto in = openPosixFileForReading(names("AREA.DAT", "AREA.DAT"));
  char buffer[8] = {};
  EXPECT_EQ(in->readAt(2, buffer, 4), 4u);
  EXPECT_EQ(std::string(buffer, 4), "2345");
  // Eight bytes are asked for at offset 6 of a 10-byte file, so only the 4 that remain are
  // returned. A short count is no failure, and an offset at or past the end gives 0.
  EXPECT_EQ(in->readAt(6, buffer, 8), 4u);
  EXPECT_EQ(std::string(buffer, 4), "6789");
  EXPECT_EQ(in->readAt(10, buffer, 8), 0u);
  EXPECT_EQ(in->readAt(1000, buffer, 8), 0u);
  EXPECT_EQ(readAll(*in), "0123456789");  // the position did not move
}

TEST_F(PosixFileTest, UseAfterCloseFails) {
  scratch_.writeFile("A.TXT", "x");
  auto in = openPosixFileForReading(names("A.TXT", "A.TXT"));
  in->close();
  char c;
  // The operation in the message is "use", whichever call was made on the closed file.
  EXPECT_TRUE(failsWith(FailureKind::kIo, about("A.TXT", "A.TXT") + "use: Bad file descriptor",
                        [&] { in->read(&c, 1); }));
}

/// Writes `content` as the replacement of `relative` and commits it.
ReplaceOutcome replace(const FileNames& target, const FileNames& model, ReplaceTarget kind,
                       const std::string& content, const FileStamp* expected = nullptr) {
  // The replacement object lives only as long as this call, so by the time a caller sees the
  // outcome its destructor has run as well. That is why callers can check at once that no
  // temporary is left after a refusal.
  auto out = createPosixReplacement(target, model, kind);
  out->write(content.data(), content.size());
  out->sync();
  return out->commit(expected);
}

TEST_F(PosixFileTest, AReplacementLeavesTheTargetAloneUntilCommitted) {
  scratch_.writeFile("LIST.BBS", "old");
  {
    auto out = createPosixReplacement(names("LIST.BBS", "LIST.BBS"), names("LIST.BBS", "LIST.BBS"),
                                      ReplaceTarget::kList);
    out->write("new", 3);
    EXPECT_EQ(scratch_.readFile("LIST.BBS"), "old");
    // Looked for before any sync or close, so write() must already have handed its bytes to the
    // system; a buffer kept inside the object would fail here.
    EXPECT_EQ(scratch_.readFile("LIST.$$$"), "new") << "written beside it";
  }  // dropped uncommitted
  EXPECT_EQ(scratch_.readFile("LIST.BBS"), "old");
  EXPECT_FALSE(std::filesystem::exists(scratch_ / "LIST.$$$"));
  EXPECT_EQ(replace(names("LIST.BBS", "LIST.BBS"), names("LIST.BBS", "LIST.BBS"),
                    ReplaceTarget::kList, "new"),
            ReplaceOutcome::kReplaced);
  EXPECT_EQ(scratch_.readFile("LIST.BBS"), "new");
  EXPECT_FALSE(std::filesystem::exists(scratch_ / "LIST.$$$"));
}

TEST_F(PosixFileTest, AReplacementTakesTheModelsModeAndReplacesALeftoverTemporary) {
  scratch_.writeFile("LIST.BBS", "list");
  ASSERT_EQ(chmod((scratch_ / "LIST.BBS").c_str(), 0600), 0);
  // Left by a killed run, and a link planted in its place: neither is written through.
  scratch_.writeFile("victim", "keep me");
  // LIST.BAK and LIST.BBS both map to LIST.$$$, so this link sits exactly where the backup's
  // temporary has to go.
  ASSERT_EQ(symlink((scratch_ / "victim").c_str(), (scratch_ / "LIST.$$$").c_str()), 0);
  EXPECT_EQ(replace(names("LIST.BAK", "LIST.BAK"), names("LIST.BBS", "LIST.BBS"),
                    ReplaceTarget::kBackup, "copy"),
            ReplaceOutcome::kReplaced);
  // The mask drops the file type and keeps the permission bits together with set-user-ID,
  // set-group-ID and sticky.
  EXPECT_EQ(statOf("LIST.BAK").st_mode & 07777, 0600u) << "as private as the list";
  EXPECT_EQ(scratch_.readFile("victim"), "keep me");
}

// As root the replacement keeps the list's owner and group too, so a list
// of the board's user does not become root's after a run from cron.
TEST_F(PosixFileTest, AReplacementTakesTheModelsOwnerWhereTheRunnerMay) {
  if (geteuid() != 0) GTEST_SKIP() << "only root may give a file away";
  scratch_.writeFile("LIST.BBS", "list");
  ASSERT_EQ(chown((scratch_ / "LIST.BBS").c_str(), 1234, 5678), 0);
  // The order matters: the first pass replaces the list itself, and the second takes the backup's
  // owner from that new list, so it also relies on the first having kept the owner.
  for (ReplaceTarget kind : {ReplaceTarget::kList, ReplaceTarget::kBackup}) {
    const std::string target = kind == ReplaceTarget::kList ? "LIST.BBS" : "LIST.BAK";
    EXPECT_EQ(replace(names(target, target), names("LIST.BBS", "LIST.BBS"), kind, "x"),
              ReplaceOutcome::kReplaced);
    EXPECT_EQ(statOf(target).st_uid, 1234u) << target;
    EXPECT_EQ(statOf(target).st_gid, 5678u) << target;
  }
}

TEST_F(PosixFileTest, ABackupReplacesALinkAtItsNameNeverFollowsIt) {
  scratch_.writeFile("LIST.BBS", "list");
  scratch_.writeFile("elsewhere", "precious");
  ASSERT_EQ(symlink((scratch_ / "elsewhere").c_str(), (scratch_ / "LIST.BAK").c_str()), 0);
  // A dangling link is the harder case: a check that follows links finds nothing there, and a
  // create that follows it would make "nowhere".
  ASSERT_EQ(symlink((scratch_ / "nowhere").c_str(), (scratch_ / "DANGLE.BAK").c_str()), 0);
  for (const char* backup : {"LIST.BAK", "DANGLE.BAK"}) {
    EXPECT_EQ(replace(names(backup, backup), names("LIST.BBS", "LIST.BBS"), ReplaceTarget::kBackup,
                      "list"),
              ReplaceOutcome::kReplaced);
    EXPECT_TRUE(S_ISREG(statOf(backup).st_mode)) << backup << " is a file of its own now";
    EXPECT_EQ(scratch_.readFile(backup), "list");
  }
  EXPECT_EQ(scratch_.readFile("elsewhere"), "precious");
  EXPECT_FALSE(std::filesystem::exists(scratch_ / "nowhere"));
}

TEST_F(PosixFileTest, AListThatIsALinkIsReplacedWhereItPointsAndTheLinkKept) {
  scratch_.makeDirectory("real");
  scratch_.writeFile("real/FILES.TXT", "old");
  ASSERT_EQ(symlink((scratch_ / "real/FILES.TXT").c_str(), (scratch_ / "SFFILES.BBS").c_str()), 0);
  EXPECT_EQ(replace(names("SFFILES.BBS", "SFFILES.BBS"), names("SFFILES.BBS", "SFFILES.BBS"),
                    ReplaceTarget::kList, "new"),
            ReplaceOutcome::kReplaced);
  EXPECT_TRUE(S_ISLNK(statOf("SFFILES.BBS").st_mode));
  EXPECT_EQ(scratch_.readFile("real/FILES.TXT"), "new");
  // The temporary belongs beside the file the link points to, not beside the link, so this is the
  // directory where a leftover would show.
  EXPECT_FALSE(std::filesystem::exists(scratch_ / "real/FILES.$$$"));
}

TEST_F(PosixFileTest, AListWithOtherHardLinksIsNotReplaced) {
  scratch_.writeFile("SFFILES.BBS", "old");
  // Renaming a new file over one name would leave OTHER.BBS with the old content, so the commit
  // refuses and both names stay as they were.
  ASSERT_EQ(link((scratch_ / "SFFILES.BBS").c_str(), (scratch_ / "OTHER.BBS").c_str()), 0);
  EXPECT_EQ(replace(names("SFFILES.BBS", "SFFILES.BBS"), names("SFFILES.BBS", "SFFILES.BBS"),
                    ReplaceTarget::kList, "new"),
            ReplaceOutcome::kRefused);
  EXPECT_EQ(scratch_.readFile("SFFILES.BBS"), "old");
  EXPECT_FALSE(std::filesystem::exists(scratch_ / "SFFILES.$$$"));
}

TEST_F(PosixFileTest, ACommitChecksTheTargetIsStillWhatWasRead) {
  scratch_.writeFile("SFFILES.BBS", "old");
  auto in = openPosixFileForReading(names("SFFILES.BBS", "SFFILES.BBS"));
  const FileStamp before = in->stamp();
  // Two stamps of an untouched file must be equal; otherwise the mismatch expected below would
  // appear even without a change.
  EXPECT_EQ(before, in->stamp());
  in->close();
  scratch_.writeFile("SFFILES.BBS", "old, and an upload");
  EXPECT_EQ(replace(names("SFFILES.BBS", "SFFILES.BBS"), names("SFFILES.BBS", "SFFILES.BBS"),
                    ReplaceTarget::kList, "new", &before),
            ReplaceOutcome::kTargetChanged);
  EXPECT_EQ(scratch_.readFile("SFFILES.BBS"), "old, and an upload");
  EXPECT_FALSE(std::filesystem::exists(scratch_ / "SFFILES.$$$"));
}

TEST_F(PosixFileTest, OneLockHolderAtATimeReadersNeverKeptOut) {
  scratch_.writeFile("SFFAREA.DAT", "records");
  auto first = openPosixFileForReading(names("SFFAREA.DAT", "SFFAREA.DAT"));
  auto second = openPosixFileForReading(names("SFFAREA.DAT", "SFFAREA.DAT"));
  EXPECT_TRUE(first->tryLock());
  // Both handles belong to this process, so the lock has to belong to the open file. Classic
  // per-process record locks would let the second handle succeed too.
  EXPECT_FALSE(second->tryLock());
  // The lock binds only those who ask for it: the handle that was refused still reads everything.
  EXPECT_EQ(readAll(*second), "records");
  first->close();
  EXPECT_TRUE(second->tryLock()) << "closing gives the lock up";
}

TEST(TemporaryName, TheExtensionBecomesDollars) {
  EXPECT_EQ(temporaryNameFor("SFFILES.BBS"), "SFFILES.$$$");
  EXPECT_EQ(temporaryNameFor("sffiles.bak"), "sffiles.$$$");
  // The extension is replaced whatever its length, the rest of the name keeps its case, and a name
  // without an extension gains one.
  EXPECT_EQ(temporaryNameFor("SFFILES.12"), "SFFILES.$$$");
  EXPECT_EQ(temporaryNameFor("NOEXT"), "NOEXT.$$$");
}

}  // namespace
}  // namespace kelvato
