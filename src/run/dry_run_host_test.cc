#include "run/dry_run_host.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "test_support/fails_with.h"
#include "test_support/fake_host.h"

namespace kelvato {
namespace {

using support::FakeHost;

constexpr const char* kList = "C:\\A\\SFFILES.BBS";
constexpr const char* kBackup = "C:\\A\\sffiles.bak";

/// The names of the fake host's operations that change a file.
const std::set<std::string> kWritingOperations = {"createForWriting",
                                                  "createReplacement",
                                                  "write",
                                                  "sync",
                                                  "syncEntry",
                                                  "commit",
                                                  "syncDirectory",
                                                  "markReady",
                                                  "removeReady",
                                                  "finishInterruptedRewrite"};

std::string readAll(HostFile& file) {
  std::string bytes;
  char buffer[7];  // small, so a read takes several calls
  while (std::size_t got = file.read(buffer, sizeof buffer)) bytes.append(buffer, got);
  return bytes;
}

void writeText(HostFile& file, std::string_view text) { file.write(text.data(), text.size()); }

class DryRunHostTest : public ::testing::Test {
 protected:
  DryRunHostTest() {
    real.files[kList] = "the list\r\n";
    real.files[kBackup] = "an old backup\r\n";
    before = real.files;
  }

  /// Nothing on the real host was written or asked to write.
  void expectNothingWritten() {
    EXPECT_EQ(real.files, before);
    for (const std::string& operation : real.operationLog) {
      EXPECT_FALSE(kWritingOperations.count(operation)) << operation;
    }
  }

  FakeHost real;
  std::map<std::string, std::string> before;
  std::unique_ptr<Host> dry = makeDryRunHost(real);
};

// Every step of a replacement reports success; the target reads as written
// from then on, and the board keeps its file.
TEST_F(DryRunHostTest, AReplacementIsCommittedInMemory) {
  auto backup = dry->createReplacement(kBackup, kList, ReplaceTarget::kBackup);
  writeText(*backup, "new ");
  writeText(*backup, "backup\r\n");
  backup->sync();
  backup->syncEntry();
  EXPECT_EQ(readAll(*dry->openForReading(kBackup)), "an old backup\r\n") << "not yet committed";
  const FileStamp listNow = real.stampOf(kList);
  EXPECT_EQ(backup->commit(&listNow), ReplaceOutcome::kReplaced);
  EXPECT_EQ(readAll(*dry->openForReading(kBackup)), "new backup\r\n");
  expectNothingWritten();
}

// As if the target had changed under it: a dry run never finds out, so it
// goes on as the run goes on when nothing changed.
TEST_F(DryRunHostTest, ACommitReportsSuccessWhateverTheTarget) {
  real.unreplaceable.insert(kList);
  auto list = dry->createReplacement(kList, kList, ReplaceTarget::kList);
  const FileStamp stale{1, 2, 3, 4};
  EXPECT_EQ(list->commit(&stale), ReplaceOutcome::kReplaced);
  EXPECT_EQ(readAll(*dry->openForReading(kList)), "");
  expectNothingWritten();
}

TEST_F(DryRunHostTest, AReplacementDroppedUncommittedLeavesNoCopy) {
  {
    auto list = dry->createReplacement(kList, kList, ReplaceTarget::kList);
    writeText(*list, "half a list");
  }
  EXPECT_EQ(readAll(*dry->openForReading(kList)), "the list\r\n");
  expectNothingWritten();
}

// Only the file written last is kept, and whatever a reader holds open: a
// list rewritten from its backup keeps the backup's bytes until it is done.
TEST_F(DryRunHostTest, OnlyTheFileWrittenLastIsKept) {
  auto backup = dry->createReplacement(kBackup, kList, ReplaceTarget::kBackup);
  writeText(*backup, "new backup\r\n");
  backup->commit(nullptr);
  auto reader = dry->openForReading(kBackup);
  auto list = dry->createReplacement(kList, kList, ReplaceTarget::kList);
  writeText(*list, "new list\r\n");
  list->commit(nullptr);
  EXPECT_EQ(readAll(*reader), "new backup\r\n");
  EXPECT_EQ(readAll(*dry->openForReading(kList)), "new list\r\n");
  EXPECT_EQ(readAll(*dry->openForReading(kBackup)), "an old backup\r\n");
  expectNothingWritten();
}

// Written in place: emptied at once and read back as it grows, as a real
// file would be.
TEST_F(DryRunHostTest, AFileWrittenInPlaceReadsAsItStands) {
  auto list = dry->createForWriting(kList);
  EXPECT_EQ(readAll(*dry->openForReading(kList)), "");
  writeText(*list, "put back\r\n");
  auto reader = dry->openForReading(kList);
  const FileStamp first = reader->stamp();
  EXPECT_EQ(readAll(*reader), "put back\r\n");
  writeText(*list, "more\r\n");
  list->sync();
  list->close();
  char tail[4];
  EXPECT_EQ(reader->readAt(10, tail, sizeof tail), 4u);
  EXPECT_EQ(std::string(tail, 4), "more");
  EXPECT_NE(reader->stamp(), first) << "a write shows in the stamp";
  EXPECT_NE(first, real.stampOf(kList)) << "a copy is never taken for the board's file";
  expectNothingWritten();
}

// The board's own files are read, stamped and locked for real.
TEST_F(DryRunHostTest, TheBoardsFilesAreReadAndLockedForReal) {
  auto list = dry->openForReading(kList);
  EXPECT_EQ(list->stamp(), real.stampOf(kList));
  EXPECT_TRUE(list->tryLock());
  EXPECT_EQ(readAll(*list), "the list\r\n");
  list->close();
  EXPECT_EQ(real.operationLog, (std::vector<std::string>{"openForReading", "stamp", "lock", "read",
                                                         "read", "read", "close"}));
  real.boardLockedElsewhere = true;
  EXPECT_FALSE(dry->openForReading(kList)->tryLock()) << "the lock is the run's lock";
  EXPECT_TRUE(failsWith(FailureKind::kIo, "C:\\MISSING: No such file or directory",
                        [&] { dry->openForReading("C:\\MISSING"); }));
  EXPECT_TRUE(failsWith(FailureKind::kIo, "C:\\A\\SFFILES.BBS: write: open for reading",
                        [&] { writeText(*dry->openForReading(kList), "x"); }));
  expectNothingWritten();
}

// What is not about files goes to the real host as it is.
TEST_F(DryRunHostTest, EverythingElseIsTheRealHosts) {
  real.env["SFPATH"] = "C:\\SF";
  real.commandLine = "-n My Board";
  real.terminalOutput = false;
  EXPECT_EQ(dry->environment("SFPATH"), "C:\\SF");
  EXPECT_EQ(dry->commandLineText(), "-n My Board");
  EXPECT_FALSE(dry->outputIsTerminal());
  EXPECT_EQ(&dry->terminal(), &real.terminal());
  dry->startTone(200, 0.5);
  dry->sleepFor(2);
  EXPECT_EQ(dry->monotonicSeconds(), real.monotonic);
  EXPECT_EQ(dry->localTimeOfDayMicros(), real.localTimeOfDayMicros());
  real.stop = StopRequest::kInterrupt;
  EXPECT_EQ(dry->pendingStop(), StopRequest::kInterrupt);
  dry->reportProblem("a reason");
  EXPECT_EQ(real.tones.size(), 1u);
  EXPECT_EQ(real.sleeps, std::vector<double>{2});
  EXPECT_EQ(real.problems, std::vector<std::string>{"a reason"});
  expectNothingWritten();
}

}  // namespace
}  // namespace kelvato
