#include "platform/posix/files/posix_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/failure.h"
#include "test_support/fails_with.h"
#include "test_support/scratch_directory.h"

namespace kelvato {
namespace {

using support::ScratchDirectory;

std::string readAll(HostFile& file) {
  std::string content;
  char buffer[7];  // small, so the loop runs several times
  while (std::size_t got = file.read(buffer, sizeof buffer)) content.append(buffer, got);
  return content;
}

std::string readAt(HostFile& file, std::uint64_t offset, std::size_t size) {
  std::string bytes(size, '\0');
  bytes.resize(file.readAt(offset, bytes.data(), size));
  return bytes;
}

/// Writes `bytes` into the file at `path` as another program would, through
/// a descriptor of its own: at `offset`, or at the end when there is none.
void writeElsewhere(const std::string& path, std::string_view bytes,
                    std::optional<off_t> offset = std::nullopt) {
  const int fd = ::open(path.c_str(), O_WRONLY | (offset ? 0 : O_APPEND));
  ASSERT_GE(fd, 0) << path;
  const ssize_t put = offset ? ::pwrite(fd, bytes.data(), bytes.size(), *offset)
                             : ::write(fd, bytes.data(), bytes.size());
  EXPECT_EQ(put, static_cast<ssize_t>(bytes.size())) << path;
  ::close(fd);
}

class PosixFileTest : public ::testing::Test {
 protected:
  FileNames names(const std::string& dos, const std::string& relative) {
    return {dos, scratch_ / relative, ""};
  }
  /// The start of a failure's message about `dos` at `relative`.
  std::string about(const std::string& dos, const std::string& relative) {
    return dos + " (" + scratch_ / relative + "): ";
  }
  struct stat statOf(const std::string& relative) {
    struct stat info {};
    EXPECT_EQ(::lstat((scratch_ / relative).c_str(), &info), 0) << relative;
    return info;
  }

  ScratchDirectory scratch_;
};

TEST_F(PosixFileTest, OpensThatFailNameTheDosPathAndTheReason) {
  scratch_.makeDirectory("AREA");
  ASSERT_EQ(mkfifo((scratch_ / "PIPE").c_str(), 0600), 0);
  EXPECT_TRUE(failsWith(FailureKind::kIo,
                        about("C:\\MISSING.BBS", "MISSING.BBS") + "open: No such file or directory",
                        [&] { openPosixFileForReading(names("C:\\MISSING.BBS", "MISSING.BBS")); }));
  EXPECT_TRUE(failsWith(FailureKind::kIo, "Q:\\X: open: No such file or directory", [&] {
    openPosixFileForReading({"Q:\\X", std::nullopt, ""});
  }));
  EXPECT_TRUE(failsWith(FailureKind::kIo, about("C:\\AREA", "AREA") + "open: Is a directory",
                        [&] { openPosixFileForReading(names("C:\\AREA", "AREA")); }));
  EXPECT_TRUE(failsWith(FailureKind::kIo, about("C:\\AREA", "AREA") + "open: Is a directory",
                        [&] { createPosixFileForWriting(names("C:\\AREA", "AREA")); }));
  EXPECT_TRUE(failsWith(FailureKind::kIo, about("PIPE", "PIPE") + "open: Not a regular file",
                        [&] { openPosixFileForReading(names("PIPE", "PIPE")); }));
  EXPECT_TRUE(failsWith(FailureKind::kIo,
                        about("NO\\DIR.BAK", "NO/DIR.BAK") + "open: No such file or directory",
                        [&] { createPosixFileForWriting(names("NO\\DIR.BAK", "NO/DIR.BAK")); }));
}

TEST_F(PosixFileTest, WrittenFileReadsBack) {
  auto out = createPosixFileForWriting(names("NEW.BAK", "NEW.BAK"));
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
  EXPECT_EQ(in->readAt(6, buffer, 8), 4u);
  EXPECT_EQ(std::string(buffer, 4), "6789");
  EXPECT_EQ(in->readAt(10, buffer, 8), 0u);
  EXPECT_EQ(in->readAt(1000, buffer, 8), 0u);
  EXPECT_EQ(readAll(*in), "0123456789");  // the position did not move
}

// Wherever a positioned read starts and however far it reaches (within a
// block of the file, across two, longer than one, past the end), it gets
// the file's bytes; in any order, and without moving the position.
TEST_F(PosixFileTest, PositionedReadsGetTheFilesBytesAnywhere) {
  std::string content;
  for (int i = 0; i < 10000; ++i) content += static_cast<char>('a' + i * 7 % 26);
  scratch_.writeFile("SFFAREA.DAT", content);
  auto in = openPosixFileForReading(names("SFFAREA.DAT", "SFFAREA.DAT"));
  const struct {
    std::uint64_t offset;
    std::size_t size;
  } reads[] = {{43, 1},     {2, 1},    {44, 17},    {4095, 1},  {4095, 2},  {4096, 17},
               {4000, 200}, {0, 8192}, {8191, 1},   {8190, 20}, {9990, 20}, {10000, 5},
               {12000, 5},  {9999, 1}, {100, 4096}, {4100, 3},  {0, 1},     {5000, 4000}};
  for (const auto& read : reads) {
    const std::string expected =
        read.offset < content.size() ? content.substr(read.offset, read.size) : "";
    EXPECT_EQ(readAt(*in, read.offset, read.size), expected) << read.offset << "+" << read.size;
  }
  EXPECT_EQ(readAll(*in), content);
}

// The fields of an area's record come from one read of the block that holds
// them, as the file was then; a read past the bytes the block got goes to
// the file again, so what was added since is seen and the end is where the
// file ends now.
TEST_F(PosixFileTest, PositionedReadsWithinABlockComeFromOneReadAndSeeWhatGrewPastIt) {
  std::string content;
  for (int i = 0; i < 10; ++i) content += "0123456789";
  scratch_.writeFile("SFFAREA.DAT", content);
  auto in = openPosixFileForReading(names("SFFAREA.DAT", "SFFAREA.DAT"));
  EXPECT_EQ(readAt(*in, 43, 1), "3");
  writeElsewhere(scratch_ / "SFFAREA.DAT", "X", 50);
  EXPECT_EQ(readAt(*in, 50, 1), "0") << "not from the read that got byte 43";
  writeElsewhere(scratch_ / "SFFAREA.DAT", "abc");
  EXPECT_EQ(readAt(*in, 100, 3), "abc");
  EXPECT_EQ(readAt(*in, 98, 5), "89abc");
  EXPECT_EQ(readAt(*in, 103, 1), "");
  writeElsewhere(scratch_ / "SFFAREA.DAT", "d");
  EXPECT_EQ(readAt(*in, 103, 1), "d");
  // Once another file was asked for (an area's list, there or not), the
  // next record is read from the file as it is then.
  EXPECT_EQ(readAt(*in, 60, 1), "0");
  writeElsewhere(scratch_ / "SFFAREA.DAT", "Y", 61);
  EXPECT_THROW(openPosixFileForReading(names("MISSING.BBS", "MISSING.BBS")), Failure);
  EXPECT_EQ(readAt(*in, 61, 1), "Y");
}

// The end is where the file ends when it is reached, however it grew since
// it was opened or last read; the stamp asked for then is the file as it
// ended, and one asked for after any other use is taken anew.
TEST_F(PosixFileTest, ReadingToTheEndSeesAFileThatGrew) {
  scratch_.writeFile("SFFILES.BBS", "0123456789");
  auto in = openPosixFileForReading(names("SFFILES.BBS", "SFFILES.BBS"));
  char buffer[64];
  EXPECT_EQ(in->read(buffer, sizeof buffer), 10u);
  writeElsewhere(scratch_ / "SFFILES.BBS", "ab");
  ASSERT_EQ(in->read(buffer, sizeof buffer), 2u);
  EXPECT_EQ(std::string(buffer, 2), "ab");
  EXPECT_EQ(in->read(buffer, sizeof buffer), 0u);
  EXPECT_EQ(in->stamp().size, 12u);

  EXPECT_EQ(readAt(*in, 12, 1), "");
  writeElsewhere(scratch_ / "SFFILES.BBS", "c");
  EXPECT_EQ(readAt(*in, 12, 4), "c");
  EXPECT_EQ(readAll(*in), "c");
  EXPECT_EQ(readAt(*in, 0, 1), "0");
  writeElsewhere(scratch_ / "SFFILES.BBS", "d");
  EXPECT_EQ(in->stamp().size, 14u);
  EXPECT_EQ(readAll(*in), "d");
}

// A file whose status gives no size, as those of /proc, is read to where
// its reads end; an empty file has nothing to read.
TEST_F(PosixFileTest, AFileIsReadToWhereItsReadsEndWhateverItsStatusSays) {
  auto status = openPosixFileForReading({"", "/proc/self/status", ""});
  ASSERT_EQ(status->stamp().size, 0u) << "the case this is about";
  EXPECT_TRUE(readAll(*status).starts_with("Name:"));
  EXPECT_EQ(readAt(*status, 0, 5), "Name:");

  scratch_.writeFile("EMPTY.BBS", "");
  auto empty = openPosixFileForReading(names("EMPTY.BBS", "EMPTY.BBS"));
  EXPECT_EQ(readAll(*empty), "");
  EXPECT_EQ(readAt(*empty, 0, 1), "");
}

TEST_F(PosixFileTest, UseAfterCloseFails) {
  scratch_.writeFile("A.TXT", "x");
  auto in = openPosixFileForReading(names("A.TXT", "A.TXT"));
  in->close();
  char c;
  EXPECT_TRUE(failsWith(FailureKind::kIo, about("A.TXT", "A.TXT") + "use: Bad file descriptor",
                        [&] { in->read(&c, 1); }));
}

TEST_F(PosixFileTest, OneLockHolderAtATimeReadersNeverKeptOut) {
  scratch_.writeFile("SFFAREA.DAT", "records");
  auto first = openPosixFileForReading(names("SFFAREA.DAT", "SFFAREA.DAT"));
  auto second = openPosixFileForReading(names("SFFAREA.DAT", "SFFAREA.DAT"));
  EXPECT_TRUE(first->tryLock(true));
  EXPECT_FALSE(second->tryLock(true));
  EXPECT_EQ(readAll(*second), "records");
  first->close();
  EXPECT_TRUE(second->tryLock(true)) << "closing gives the lock up";
}

/// Sets TMPDIR for as long as it lives, then puts back what was there.
class TmpdirSetTo {
 public:
  explicit TmpdirSetTo(const std::string& directory) {
    if (const char* was = std::getenv("TMPDIR")) was_ = was;
    setenv("TMPDIR", directory.c_str(), 1);
  }
  TmpdirSetTo(const TmpdirSetTo&) = delete;
  TmpdirSetTo& operator=(const TmpdirSetTo&) = delete;
  ~TmpdirSetTo() {
    if (was_) {
      setenv("TMPDIR", was_->c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
  }

 private:
  std::optional<std::string> was_;
};

// In $TMPDIR, and under no name there, open or closed; it reads back what
// was written at any offset, however it was written.
TEST_F(PosixFileTest, AScratchFileHasNoNameAndReadsBackWhatWasWritten) {
  const TmpdirSetTo tmpdir(scratch_.path());
  auto file = createPosixScratchFile();
  file->write("0123456789", 10);
  file->write("abc", 3);
  EXPECT_TRUE(std::filesystem::is_empty(scratch_.root())) << "a name in the directory";
  char buffer[8] = {};
  EXPECT_EQ(file->readAt(2, buffer, 4), 4u);
  EXPECT_EQ(std::string(buffer, 4), "2345");
  EXPECT_EQ(file->readAt(8, buffer, 8), 5u);
  EXPECT_EQ(std::string(buffer, 5), "89abc");
  EXPECT_EQ(file->readAt(13, buffer, 8), 0u);
  file->write("d", 1);  // after the reads, still at the end
  EXPECT_EQ(file->readAt(12, buffer, 8), 2u);
  EXPECT_EQ(std::string(buffer, 2), "cd");
  EXPECT_EQ(file->stamp().size, 14u);
  file->close();
  EXPECT_TRUE(std::filesystem::is_empty(scratch_.root()));
}

// Failures name the directory, there being no name of the file's own.
TEST_F(PosixFileTest, AScratchFileThatCannotBeMadeNamesItsDirectory) {
  const TmpdirSetTo tmpdir(scratch_ / "MISSING");
  EXPECT_TRUE(
      failsWith(FailureKind::kIo,
                "a scratch file in " + scratch_ / "MISSING" + ": create: No such file or directory",
                [] { createPosixScratchFile(); }));
  scratch_.writeFile("FILE", "");
  const TmpdirSetTo notADirectory(scratch_ / "FILE");
  EXPECT_TRUE(failsWith(FailureKind::kIo,
                        "a scratch file in " + scratch_ / "FILE" + ": create: Not a directory",
                        [] { createPosixScratchFile(); }));
}

}  // namespace
}  // namespace kelvato
