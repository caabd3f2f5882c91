#include "io/comparing_replacement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "base/failure.h"
#include "test_support/fails_with.h"
#include "test_support/fake_host.h"

namespace kelvato {
namespace {

using support::FakeHost;

const std::string kPath = "C:\\FILES\\SFFILES.BAK";
constexpr std::size_t kBlock = 64 * 1024;

/// Bytes that differ from block to block, so an offset slip shows.
std::string pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + (i * 7 + i / 997) % 26);
  return bytes;
}

class ComparingReplacementTest : public ::testing::Test {
 protected:
  std::unique_ptr<ComparingReplacement> start(ReplaceTarget target = ReplaceTarget::kBackup) {
    return std::make_unique<ComparingReplacement>(host, kPath, kPath, target, RestoreSource{},
                                                  host.openForReading(kPath));
  }
  /// Writes `bytes` in the pieces a text output writes, commits, and says
  /// whether the file was left alone.
  bool writeAndCommit(const std::string& bytes) {
    auto file = start();
    for (std::size_t at = 0; at < bytes.size(); at += kBlock) {
      const std::size_t size = std::min(kBlock, bytes.size() - at);
      file->write(bytes.data() + at, size);
    }
    file->sync();
    file->syncEntry();
    file->close();
    EXPECT_EQ(file->commit(nullptr).outcome, ReplaceOutcome::kReplaced);
    return file->leftAlone();
  }
  long replacements() const {
    return std::count(host.operationLog.begin(), host.operationLog.end(), "createReplacement");
  }

  FakeHost host;
};

TEST_F(ComparingReplacementTest, TheSameBytesLeaveTheFileAlone) {
  for (std::size_t size : {std::size_t{0}, std::size_t{1}, kBlock, 3 * kBlock + 5}) {
    host.files[kPath] = pattern(size);
    EXPECT_TRUE(writeAndCommit(pattern(size))) << size;
    EXPECT_EQ(replacements(), 0) << size;
    EXPECT_EQ(host.openFiles, 0) << size;
  }
}

// Wherever the first difference lies, the new content comes out whole:
// what was found the same is copied from the file, the rest written.
TEST_F(ComparingReplacementTest, AnyDifferenceReplacesTheFileWithTheNewBytes) {
  const std::string old = pattern(3 * kBlock + 100);
  struct Case {
    const char* name;
    std::string bytes;
  };
  std::string firstByte = old, lastByte = old, inTheLastBlock = old;
  firstByte[0] = 'Z';
  lastByte.back() = 'Z';
  inTheLastBlock[3 * kBlock + 7] = 'Z';
  const Case cases[] = {{"first byte", firstByte},
                        {"last byte", lastByte},
                        {"in the last block", inTheLastBlock},
                        {"one byte longer", old + "x"},
                        {"one byte shorter", old.substr(0, old.size() - 1)},
                        {"a block shorter", old.substr(0, 2 * kBlock + 100)},
                        {"empty", ""}};
  for (const Case& c : cases) {
    host.files[kPath] = old;
    EXPECT_FALSE(writeAndCommit(c.bytes)) << c.name;
    EXPECT_EQ(host.files[kPath], c.bytes) << c.name;
    EXPECT_FALSE(host.files.count(FakeHost::temporaryPathFor(kPath))) << c.name;
    EXPECT_EQ(host.openFiles, 0) << c.name;
  }
}

// The bytes found the same are copied from the file: written meanwhile by
// someone else, they may not be the ones compared, and a backup made of
// them would be wrong.
TEST_F(ComparingReplacementTest, ABackupWrittenMeanwhileIsAFailure) {
  const std::string old = pattern(2 * kBlock);
  host.files[kPath] = old;
  auto file = start();
  file->write(old.data(), kBlock);
  host.files[kPath][10] = 'Z';
  EXPECT_TRUE(failsWith(FailureKind::kIo,
                        kPath + ": the backup was written by another program while it was compared",
                        [&] { file->write("different", 9); }));
}

// A list is committed against its stamp: one written meanwhile is never
// taken as unchanged.
TEST_F(ComparingReplacementTest, AListWrittenMeanwhileIsNotTakenAsUnchanged) {
  host.files[kPath] = "the list\r\n";
  const FileStamp counted = host.stampOf(kPath);
  auto file = start(ReplaceTarget::kList);
  host.files[kPath] = "the list\r\n";
  file->write("the list\r\n", 10);
  host.files[kPath] = "THE LIST\r\n";
  file->close();
  EXPECT_EQ(file->commit(&counted).outcome, ReplaceOutcome::kTargetChanged);
  EXPECT_FALSE(file->leftAlone());
  EXPECT_EQ(host.files[kPath], "THE LIST\r\n");
}

}  // namespace
}  // namespace kelvato
