#include "run/dry_run_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "test_support/fails_with.h"
#include "test_support/fake_host.h"

namespace kelvato {
namespace {

using support::FakeHost;

constexpr const char* kList = "C:\\A\\SFFILES.BBS";
constexpr const char* kBackup = "C:\\A\\sffiles.bak";

std::string readAll(HostFile& file) {
  std::string bytes;
  char buffer[7];  // small, so a read takes several calls
  while (std::size_t got = file.read(buffer, sizeof buffer)) bytes.append(buffer, got);
  return bytes;
}

void writeText(HostFile& file, std::string_view text) { file.write(text.data(), text.size()); }

// As much as a copy keeps in memory before it goes to a scratch file.
constexpr std::size_t kBlock = 64 * 1024;

/// `blocks` blocks of the writer's size, each of its own letter, so a byte
/// out of place shows.
std::vector<std::string> lettered(int blocks, char first) {
  std::vector<std::string> made;
  for (int i = 0; i < blocks; ++i) made.emplace_back(kBlock, static_cast<char>(first + i));
  return made;
}

std::string joined(const std::vector<std::string>& parts) {
  std::string whole;
  for (const std::string& part : parts) whole += part;
  return whole;
}

/// Whether `path` is one of the fake host's scratch files (it names them "scratch N").
bool isScratch(std::string_view path) { return path.starts_with("scratch "); }

class DryRunHostTest : public ::testing::Test {
 protected:
  DryRunHostTest() {
    real.files[kList] = "the list\r\n";
    real.files[kBackup] = "an old backup\r\n";
    before = real.files;
  }

  /// Nothing on the real host was written or asked to write, but the dry
  /// run's scratch files, which are no file of the board.
  void expectNothingWritten() {
    EXPECT_EQ(real.files, before);
    EXPECT_FALSE(real.wroteTheBoard());
  }

  /// The one scratch file there is, by its bytes; empty when there is none.
  const std::string& theScratchFile() {
    static const std::string none;
    EXPECT_LE(real.scratchFiles.size(), 1u);
    return real.scratchFiles.empty() ? none : real.scratchFiles.begin()->second;
  }

  FakeHost real;
  std::map<std::string, std::string> before;
  std::unique_ptr<Host> dry = makeDryRunHost(real);
};

// Every step of a replacement reports success; the target reads as written
// from then on, and the board keeps its file.
TEST_F(DryRunHostTest, AReplacementIsCommittedInMemory) {
  auto backup = dry->createReplacement(kBackup, kList, ReplaceTarget::kBackup, {});
  writeText(*backup, "new ");
  writeText(*backup, "backup\r\n");
  backup->sync();
  backup->syncEntry();
  EXPECT_EQ(readAll(*dry->openForReading(kBackup)), "an old backup\r\n") << "not yet committed";
  const FileStamp listNow = real.stampOf(kList);
  EXPECT_EQ(backup->commit(&listNow).outcome, ReplaceOutcome::kReplaced);
  EXPECT_EQ(readAll(*dry->openForReading(kBackup)), "new backup\r\n");
  expectNothingWritten();
}

// As if the target had changed under it: a dry run never finds out, so it
// goes on as the run goes on when nothing changed.
TEST_F(DryRunHostTest, ACommitReportsSuccessWhateverTheTarget) {
  real.unreplaceable.insert(kList);
  auto list = dry->createReplacement(kList, kList, ReplaceTarget::kList, {});
  const FileStamp stale{1, 2, 3, 4};
  EXPECT_EQ(list->commit(&stale).outcome, ReplaceOutcome::kReplaced);
  EXPECT_EQ(readAll(*dry->openForReading(kList)), "");
  expectNothingWritten();
}

TEST_F(DryRunHostTest, AReplacementDroppedUncommittedLeavesNoCopy) {
  {
    auto list = dry->createReplacement(kList, kList, ReplaceTarget::kList, {});
    writeText(*list, "half a list");
  }
  EXPECT_EQ(readAll(*dry->openForReading(kList)), "the list\r\n");
  expectNothingWritten();
}

// Only the file written last is kept, and whatever a reader holds open: a
// list rewritten from its backup keeps the backup's bytes until it is done.
TEST_F(DryRunHostTest, OnlyTheFileWrittenLastIsKept) {
  auto backup = dry->createReplacement(kBackup, kList, ReplaceTarget::kBackup, {});
  writeText(*backup, "new backup\r\n");
  backup->commit(nullptr);
  auto reader = dry->openForReading(kBackup);
  auto list = dry->createReplacement(kList, kList, ReplaceTarget::kList, {});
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
  EXPECT_TRUE(list->tryLock(true));
  EXPECT_EQ(readAll(*list), "the list\r\n");
  list->close();
  EXPECT_EQ(real.operationLog, (std::vector<std::string>{"openForReading", "stamp", "lock", "read",
                                                         "read", "read", "close"}));
  real.boardLockedElsewhere = true;
  EXPECT_FALSE(dry->openForReading(kList)->tryLock(true)) << "the lock is the run's lock";
  EXPECT_TRUE(failsWith(FailureKind::kIo, "C:\\MISSING: No such file or directory",
                        [&] { dry->openForReading("C:\\MISSING"); }));
  EXPECT_TRUE(failsWith(FailureKind::kIo, "C:\\A\\SFFILES.BBS: write: open for reading",
                        [&] { writeText(*dry->openForReading(kList), "x"); }));
  expectNothingWritten();
}

// Up to a block a copy is held in memory and the host makes no file; past
// it every byte written is in a scratch file of the host at once, so the
// dry run holds no more of it. Readers read it there, each from where it
// is; a copy no longer kept takes its scratch file with it.
TEST_F(DryRunHostTest, ACopyPastItsFirstBlockIsAScratchFile) {
  const std::vector<std::string> blocks = lettered(5, 'a');
  auto backup = dry->createReplacement(kBackup, kList, ReplaceTarget::kBackup, {});
  writeText(*backup, blocks[0]);
  EXPECT_TRUE(real.scratchFiles.empty());
  EXPECT_EQ(std::count(real.operationLog.begin(), real.operationLog.end(), "createScratchFile"), 0);
  std::string written = blocks[0];
  for (std::size_t i = 1; i < blocks.size(); ++i) {
    writeText(*backup, blocks[i]);
    written += blocks[i];
    EXPECT_EQ(theScratchFile(), written) << "after block " << i;
  }
  writeText(*backup, "the end\r\n");
  written += "the end\r\n";
  EXPECT_EQ(theScratchFile(), written);
  backup->commit(nullptr);
  backup.reset();

  auto first = dry->openForReading(kBackup);
  auto second = dry->openForReading(kBackup);
  std::string head(10, '\0');
  ASSERT_EQ(first->read(head.data(), head.size()), head.size());
  std::string straddling(20, '\0');
  EXPECT_EQ(second->readAt(kBlock - 10, straddling.data(), straddling.size()), 20u);
  EXPECT_EQ(straddling, written.substr(kBlock - 10, 20));
  EXPECT_EQ(head + readAll(*first), written);
  EXPECT_EQ(readAll(*second), written) << "each reader from its own place";
  EXPECT_EQ(second->stamp().size, written.size());

  // The list, written while the backup is read: two scratch files, the
  // backup's gone once nothing holds it.
  auto list = dry->createReplacement(kList, kList, ReplaceTarget::kList, {});
  const std::string newList = joined(lettered(2, 'A')) + "x";
  writeText(*list, newList);
  EXPECT_EQ(real.scratchFiles.size(), 2u);
  list->commit(nullptr);
  first.reset();
  second.reset();
  EXPECT_EQ(theScratchFile(), newList);
  EXPECT_EQ(readAll(*dry->openForReading(kList)), newList);
  EXPECT_EQ(readAll(*dry->openForReading(kBackup)), "an old backup\r\n");
  expectNothingWritten();
  list.reset();
  dry.reset();
  EXPECT_TRUE(real.scratchFiles.empty());
}

// A scratch file that cannot be made or written fails the write with its
// own reason, naming no file of the board; the copy goes with the writer.
TEST_F(DryRunHostTest, AScratchFileThatFailsFailsTheWrite) {
  struct Case {
    const char* name;
    std::function<void(FakeHost&)> prepare;
    std::string message;
  };
  const Case cases[] = {
      {"cannot be made", [](FakeHost& host) { host.failAtOperation = host.operations + 1; },
       "injected failure of createScratchFile"},
      {"cannot be written, the disk full",
       [](FakeHost& host) { host.diskFullAfterBytes = host.bytesWritten + kBlock + 10; },
       ": No space left on device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto backup = dry->createReplacement(kBackup, kList, ReplaceTarget::kBackup, {});
    const std::vector<std::string> blocks = lettered(2, 'a');
    writeText(*backup, blocks[0]);
    c.prepare(real);
    EXPECT_TRUE(failsWith(
        FailureKind::kIo, c.message, [&] { writeText(*backup, blocks[1]); },
        MessageMatch::kContains));
    for (const auto& [name, bytes] : real.scratchFiles) EXPECT_TRUE(isScratch(name));
    backup.reset();
    EXPECT_TRUE(real.scratchFiles.empty());
    EXPECT_EQ(readAll(*dry->openForReading(kBackup)), "an old backup\r\n");
    real.failAtOperation = 0;
    real.diskFullAfterBytes = -1;
  }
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
