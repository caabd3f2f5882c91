/*
 * Checks buffered text output against a fake host that keeps file contents in memory and logs its
 * operations. Most tests write through a TextOutput and compare the resulting bytes; others read
 * the log or the write sizes to pin down how the bytes went out. Failures are injected by
 * operation number, so those tests depend on the order in which close() calls the host.
 */
#include "io/text_output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/failure.h"
#include "test_support/fails_with.h"
#include "test_support/fake_host.h"

namespace kelvato {
namespace {

using namespace std::string_literals;

const std::string kPath = "C:\\FILES\\SFFILES.BAK";

class TextOutputTest : public ::testing::Test {
 protected:
  // Closes before reading the contents back, since short output sits in the buffer until then.
  std::string writeAll(const std::vector<std::string>& lines) {
    TextOutput output(host, kPath);
    for (const std::string& line : lines) output.writeLine(line);
    output.close();
    return host.files[kPath];
  }

  long count(const char* operation) const {
    return std::count(host.operationLog.begin(), host.operationLog.end(), operation);
  }

  support::FakeHost host;
};

TEST_F(TextOutputTest, EndsEveryLineWithCrLf) {
  EXPECT_EQ(writeAll({"ABC", "def"}), "ABC\r\ndef\r\n");
  EXPECT_EQ(writeAll({""}), "\r\n");
  EXPECT_EQ(writeAll({}), "");
}

TEST_F(TextOutputTest, WritesTheBytesAsTheyAre) {
  // The `s` suffix keeps the bytes after the embedded NUL; a plain literal converted to a string
  // would stop at "B".
  const std::string odd = "A\n\rB\0\x1A\xFF"s;
  EXPECT_EQ(writeAll({odd}), odd + "\r\n");
}

TEST_F(TextOutputTest, RunsAndLinesGoOutInWholeBlocks) {
  const std::string run(40000, 'r');
  TextOutput output(host, kPath);
  output.writeLine("head");
  output.write(run);
  output.write("ab");
  output.write(run);
  output.close();
  EXPECT_EQ(host.files[kPath], "head\r\n" + run + "ab" + run);
  // The block holds 6 + 40000 + 2 = 40008 bytes when the second run arrives, so 25528 of that run
  // complete the first block and 14472 are left for close().
  EXPECT_EQ(host.writeSizes, (std::vector<std::size_t>{65536, 80008 - 65536}));
}

TEST_F(TextOutputTest, EmptiesAnExistingFile) {
  host.files[kPath] = "old contents\r\n";
  EXPECT_EQ(writeAll({"new"}), "new\r\n");
}

TEST_F(TextOutputTest, WritesThroughTheBufferNeverWrapping) {
  const std::string longLine(100000, 'x');
  std::vector<std::string> lines(5000, std::string(30, 'y'));
  // 80000 bytes of short lines come first, so the long line starts in a partly filled block and
  // runs over more than one boundary.
  lines.insert(lines.begin() + 2500, longLine);
  std::string expected;
  for (const std::string& line : lines) expected += line + "\r\n";
  EXPECT_EQ(writeAll(lines), expected);
  // About 250,000 bytes: a handful of host writes, not one per line.
  EXPECT_LE(count("write"), 6);
}

TEST_F(TextOutputTest, CloseWritesThenSyncsThenCloses) {
  TextOutput output(host, kPath);
  output.writeLine("ABC");
  // Marks the log after opening and buffering, so that the tail holds only what close() did.
  const std::size_t before = host.operationLog.size();
  output.close();
  const std::vector<std::string> tail(host.operationLog.begin() + static_cast<long>(before),
                                      host.operationLog.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"write", "sync", "syncEntry", "close"}));
  EXPECT_EQ(host.openFiles, 0);
}

TEST_F(TextOutputTest, CloseFailuresPropagate) {
  // close() writes, syncs the bytes and the entry and closes, in that
  // order; a failure of each reaches the caller.
  const std::vector<std::string> steps = {"write", "sync", "syncEntry", "close"};
  for (long step = 0; step < 4; ++step) {
    TextOutput output(host, kPath);
    output.writeLine("ABC");
    // The next operation is `operations + 1`, so step 0 fails the write and step 3 the close.
    host.failAtOperation = host.operations + 1 + step;
    EXPECT_TRUE(failsWith(FailureKind::kIo, "injected failure of " + steps[step], [&] {
      output.close();
    })) << steps[step];
    // The failed step is the last one logged: nothing after it was attempted.
    EXPECT_EQ(host.operationLog.back(), steps[step]);
    // Disarmed so that opening the file in the next round is not hit.
    host.failAtOperation = 0;
  }
  EXPECT_EQ(host.openFiles, 0);
}

// Without close() the buffered line is not drained; destroying the output only has to release the
// file it owns.
TEST_F(TextOutputTest, UnclosedOutputClosesQuietly) {
  {
    TextOutput output(host, kPath);
    output.writeLine("ABC");
  }
  EXPECT_EQ(host.openFiles, 0);
}

TEST_F(TextOutputTest, WritingAfterCloseIsAnIllegalCall) {
  TextOutput output(host, kPath);
  output.close();
  output.close();  // a second close does nothing
  EXPECT_TRUE(failsWith(FailureKind::kIllegalCall, "a line written after its file was closed",
                        [&] { output.writeLine("late"); }));
}

TEST_F(TextOutputTest, UncreatableFileFails) {
  host.unopenable.insert(kPath);
  EXPECT_TRUE(failsWith(FailureKind::kIo, std::string(kPath) + ": Permission denied",
                        [&] { TextOutput(host, kPath); }));
}

}  // namespace
}  // namespace kelvato
