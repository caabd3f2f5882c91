/*
 * Checks the POSIX file functions against real files in a scratch directory, covering failed
 * opens, writing, truncation, positioned reads and use after close. Each test passes a DOS-style
 * path, which appears only in failure messages, and a separate host path, which is the one opened.
 * Results are checked by reading back through the scratch directory or a second open. Expected
 * failure reasons are the system's own strerror texts, so they must match exactly.
 */
#include "host/posix_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "errors/failure.h"
#include "host/scratch_directory.h"

namespace kelvato {
namespace {

using testing::ScratchDirectory;

// Runs `action`, which must raise an I/O Failure whose message is `message`.
template <typename Action>
void expectIoFailure(Action action, const std::string& message) {
  try {
    action();
    ADD_FAILURE() << "no Failure; expected " << message;
  } catch (const Failure& failure) {
    // Only Failure is caught; an exception of another type escapes and fails the test through the
    // framework.
    EXPECT_EQ(failure.kind(), FailureKind::kIo);
    EXPECT_EQ(failure.message(), message);
  }
}

// Reads from the current position until read returns 0; ten bytes arrive as 7, then 3, then 0.
std::string readAll(HostFile& file) {
  std::string content;
  char buffer[7];  // small, so the loop runs several times
  while (std::size_t got = file.read(buffer, sizeof buffer)) content.append(buffer, got);
  return content;
}

class PosixFileTest : public ::testing::Test {
 protected:
  std::optional<std::string> host(const std::string& relative) { return scratch_ / relative; }

  ScratchDirectory scratch_;
};

TEST_F(PosixFileTest, OpensThatFailNameTheDosPathAndTheReason) {
  scratch_.makeDirectory("AREA");
  // Nothing ever writes to this FIFO, so a blocking open for reading would hang the test.
  ASSERT_EQ(mkfifo((scratch_ / "PIPE").c_str(), 0600), 0);
  expectIoFailure([&] { openPosixFileForReading("C:\\MISSING.BBS", host("MISSING.BBS")); },
                  "C:\\MISSING.BBS: No such file or directory");
  // Without a host path the open fails as ENOENT before any system call.
  expectIoFailure([&] { openPosixFileForReading("Q:\\X", std::nullopt); },
                  "Q:\\X: No such file or directory");
  expectIoFailure([&] { openPosixFileForReading("C:\\AREA", host("AREA")); },
                  "C:\\AREA: Is a directory");
  expectIoFailure([&] { createPosixFileForWriting("C:\\AREA", host("AREA")); },
                  "C:\\AREA: Is a directory");
  expectIoFailure([&] { openPosixFileForReading("PIPE", host("PIPE")); },
                  "PIPE: Not a regular file");
  expectIoFailure([&] { createPosixFileForWriting("NO\\DIR.BAK", host("NO/DIR.BAK")); },
                  "NO\\DIR.BAK: No such file or directory");
}

TEST_F(PosixFileTest, WrittenFileReadsBack) {
  auto out = createPosixFileForWriting("NEW.BAK", host("NEW.BAK"));
  out->write("first line\r\n", 12);
  out->write("second\r\n", 8);
  out->sync();
  out->close();
  out->close();  // a second close does nothing
  EXPECT_EQ(scratch_.readFile("NEW.BAK"), "first line\r\nsecond\r\n");

  auto in = openPosixFileForReading("NEW.BAK", host("NEW.BAK"));
  EXPECT_EQ(readAll(*in), "first line\r\nsecond\r\n");
  in->close();
}

TEST_F(PosixFileTest, CreateEmptiesAnExistingFile) {
  scratch_.writeFile("LIST.BBS", "old content that is long");
  auto out = createPosixFileForWriting("LIST.BBS", host("LIST.BBS"));
  // Shorter than the old content, so leftover bytes would show if the file were not emptied.
  out->write("new", 3);
  out->sync();
  out->close();
  EXPECT_EQ(scratch_.readFile("LIST.BBS"), "new");
}

TEST_F(PosixFileTest, ReadAtReadsWithoutMovingAndStopsAtTheEnd) {
  scratch_.writeFile("AREA.DAT", "0123456789");
  auto in = openPosixFileForReading("AREA.DAT", host("AREA.DAT"));
  char buffer[8] = {};
  EXPECT_EQ(in->readAt(2, buffer, 4), 4u);
  EXPECT_EQ(std::string(buffer, 4), "2345");
  // Eight bytes are asked for at offset 6 of 10, so only 4 come back.
  EXPECT_EQ(in->readAt(6, buffer, 8), 4u);
  EXPECT_EQ(std::string(buffer, 4), "6789");
  EXPECT_EQ(in->readAt(10, buffer, 8), 0u);
  EXPECT_EQ(in->readAt(1000, buffer, 8), 0u);
  EXPECT_EQ(readAll(*in), "0123456789");  // the position did not move
}

TEST_F(PosixFileTest, UseAfterCloseFails) {
  scratch_.writeFile("A.TXT", "x");
  auto in = openPosixFileForReading("A.TXT", host("A.TXT"));
  in->close();
  char c;
  // The closed file holds descriptor -1, which raises EBADF before read reaches the system.
  expectIoFailure([&] { in->read(&c, 1); }, "A.TXT: Bad file descriptor");
}

}  // namespace
}  // namespace kelvato
