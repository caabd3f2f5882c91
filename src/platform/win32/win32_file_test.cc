/*
 * Exercises the Win32 files against the real file system: opening and refusing, reading and
 * writing, stamps, the board's lock and scratch files. Each test gets its own scratch folder from
 * the fixture, which also builds the pair of names an open takes and the start of the message a
 * failure must have. Failures are compared by their text, with the system's part taken from
 * systemReason, so the tests hold in any display language. Content is often prepared or checked
 * through the scratch folder instead of the file under test, so that a mistake in one direction is
 * not hidden by the same mistake in the other.
 */
#include "platform/win32/win32_file.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/failure.h"
#include "platform/win32/file_information.h"
#include "platform/win32/scratch_folder.h"
#include "platform/win32/system_reason.h"
#include "platform/win32/unique_handle.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/win32_replacement.h"

namespace kelvato {
namespace {

using win32_test::ScratchFolder;

constexpr const char* kDeviceRefused = "open: a device name, never a file of the board";

// Runs `action`, which must raise an I/O Failure whose message is `message`.
template <typename Action>
void expectIoFailure(Action action, const std::string& message) {
  try {
    action();
    // Reached only when `action` returned. An exception of another type is not caught below and
    // goes up to the test framework, which reports it.
    ADD_FAILURE() << "no Failure; expected " << message;
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.kind(), FailureKind::kIo);
    EXPECT_EQ(failure.message(), message);
  }
}

// Starts where the file's pointer stands, not at the beginning, and goes on until a read gives 0.
// The tests of readAt rely on this to see whether the pointer moved.
std::string readAll(HostFile& file) {
  std::string content;
  char buffer[7];  // small, so the loop runs several times
  while (std::size_t got = file.read(buffer, sizeof buffer)) content.append(buffer, got);
  return content;
}

// Files that a test opens are locals of its body, so they are closed before `scratch_` goes away
// and removes the folder under them.
class Win32FileTest : public ::testing::Test {
 protected:
  // `dos` is only what messages show, while the path made from `relative` is what gets opened; a
  // test may let the two differ.
  FileNames names(const std::string& dos, const std::wstring& relative) const {
    return {dos, scratch_ / relative};
  }
  /// The start of a failure's message about `dos` at `relative`.
  std::string about(const std::string& dos, const std::wstring& relative) const {
    // For "C:\AREA" at "AREA" this gives "C:\AREA (", the scratch folder's path, then "\AREA): ".
    // The path goes through code page 437 because the message does too.
    return dos + " (" + cp437FromWide(scratch_ / relative) + "): ";
  }
  ScratchFolder scratch_;
};

TEST_F(Win32FileTest, OpensThatFailNameTheDosPathAndTheReason) {
  scratch_.makeFolder(L"AREA");
  const std::string notFound = systemReason(ERROR_FILE_NOT_FOUND);
  expectIoFailure([&] { openWin32FileForReading(names("C:\\MISSING.BBS", L"MISSING.BBS")); },
                  about("C:\\MISSING.BBS", L"MISSING.BBS") + "open: " + notFound);
  expectIoFailure(
      [&] {
        // Without a host path the message has no part in parentheses, and the reason is the one a
        // missing file gets.
        openWin32FileForReading({"Q:\\X:Y", std::nullopt});
      },
      "Q:\\X:Y: open: " + notFound);
  // A plain CreateFileW on a folder fails, so this text comes from raiseOpenError looking at the
  // attributes, before requireRegularFile has a handle to check.
  expectIoFailure([&] { openWin32FileForReading(names("C:\\AREA", L"AREA")); },
                  about("C:\\AREA", L"AREA") + "open: Is a directory");
  expectIoFailure([&] { createWin32FileForWriting(names("C:\\AREA", L"AREA")); },
                  about("C:\\AREA", L"AREA") + "open: Is a directory");
  // OPEN_ALWAYS makes a missing file but not a missing folder, hence "path not found" here and not
  // "file not found".
  expectIoFailure(
      [&] { createWin32FileForWriting(names("NO\\DIR.BAK", L"NO\\DIR.BAK")); },
      about("NO\\DIR.BAK", L"NO\\DIR.BAK") + "open: " + systemReason(ERROR_PATH_NOT_FOUND));
}

// A list or a backup is never a device, whatever its name says: refused
// before the system is asked, for every way a file is opened.
TEST_F(Win32FileTest, DeviceNamesAreRefused) {
  // A bare name, one in lower case with an extension, one used as a folder, and a numbered port
  // with an extension: each must be recognized.
  for (const wchar_t* device : {L"NUL", L"con.bbs", L"AUX\\SFFILES.BBS", L"COM1.BAK"}) {
    const FileNames deviceNames = names("C:\\DEVICE", device);
    const std::string refused = about("C:\\DEVICE", device) + kDeviceRefused;
    expectIoFailure([&] { openWin32FileForReading(deviceNames); }, refused);
    expectIoFailure([&] { createWin32FileForWriting(deviceNames); }, refused);
    expectIoFailure(
        [&] {
          HostNotices notices;
          createWin32Replacement(deviceNames, deviceNames, ReplaceTarget::kBackup, std::nullopt,
                                 notices);
        },
        refused);
  }
}

// What a name leads to past the checks must still be a file on a disk.
TEST_F(Win32FileTest, APipeIsNotARegularFile) {
  // The process id keeps two runs at the same time from meeting on one pipe name.
  const std::wstring pipe = L"\\\\.\\pipe\\kelvato-test-" + std::to_wstring(GetCurrentProcessId());
  // The server's end must exist first: then the client's open succeeds, and the refusal has to
  // come from the check of the file's type.
  UniqueHandle server(
      CreateNamedPipeW(pipe.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE, 1, 512, 512, 0, nullptr));
  ASSERT_TRUE(server.valid());
  expectIoFailure(
      [&] {
        openWin32FileForReading({"PIPE", pipe});
      },
      "PIPE (" + cp437FromWide(pipe) + "): open: Not a regular file");
}

TEST_F(Win32FileTest, WrittenFileReadsBackByteForByte) {
  auto out = createWin32FileForWriting(names("NEW.BAK", L"NEW.BAK"));
  out->write("first line\r\n", 12);
  // A bare line feed and the byte 0x1A are what a text-mode stream would alter or stop at, so they
  // show that the bytes pass unchanged.
  out->write("second\n\x1A", 8);
  out->sync();
  out->syncEntry();
  out->close();
  out->close();  // a second close does nothing
  EXPECT_EQ(scratch_.readFile(L"NEW.BAK"), "first line\r\nsecond\n\x1A");

  auto in = openWin32FileForReading(names("NEW.BAK", L"new.bak"));
  EXPECT_EQ(readAll(*in), "first line\r\nsecond\n\x1A") << "found without regard to case";
  in->close();
}

TEST_F(Win32FileTest, CreateEmptiesAnExistingFile) {
  scratch_.writeFile(L"LIST.BBS", "old content that is long");
  auto out = createWin32FileForWriting(names("LIST.BBS", L"LIST.BBS"));
  // Shorter than the old content on purpose: if the file were not emptied first, it would now read
  // "new content that is long".
  out->write("new", 3);
  out->close();
  EXPECT_EQ(scratch_.readFile(L"LIST.BBS"), "new");
}

TEST_F(Win32FileTest, ReadAtReadsWithoutMovingAndStopsAtTheEnd) {
  scratch_.writeFile(L"AREA.DAT", "0123456789");
  auto in = openWin32FileForReading(names("AREA.DAT", L"AREA.DAT"));
  char buffer[8] = {};
  ASSERT_EQ(in->read(buffer, 3), 3u);
  // The pointer stands at 3 here. Reading four bytes from 2 gives "2345"; eight asked from 6 give
  // only the four that are left, "6789".
  EXPECT_EQ(in->readAt(2, buffer, 4), 4u);
  EXPECT_EQ(std::string(buffer, 4), "2345");
  EXPECT_EQ(in->readAt(6, buffer, 8), 4u);
  EXPECT_EQ(std::string(buffer, 4), "6789");
  EXPECT_EQ(in->readAt(10, buffer, 8), 0u);
  // Far past the end, and beyond what 32 bits can hold: still 0 bytes and no failure, just like
  // offset 10, the exact end.
  EXPECT_EQ(in->readAt(std::uint64_t{1} << 40, buffer, 8), 0u);
  EXPECT_EQ(readAll(*in), "3456789") << "reading goes on where it stood";
}

TEST_F(Win32FileTest, UseAfterCloseFails) {
  scratch_.writeFile(L"A.TXT", "x");
  auto in = openWin32FileForReading(names("A.TXT", L"A.TXT"));
  in->close();
  char c;
  // close() leaves no handle, so openHandle() raises before `c` is touched; that is why the
  // message says "use" and not "read".
  expectIoFailure([&] { in->read(&c, 1); },
                  about("A.TXT", L"A.TXT") + "use: " + systemReason(ERROR_INVALID_HANDLE));
}

TEST_F(Win32FileTest, StampsTellFilesAndWritesApart) {
  scratch_.writeFile(L"ONE.BBS", "one");
  // The same content and size as ONE.BBS, so that only the file's identity can tell the two apart.
  scratch_.writeFile(L"TWO.BBS", "one");
  auto one = openWin32FileForReading(names("ONE.BBS", L"ONE.BBS"));
  auto two = openWin32FileForReading(names("TWO.BBS", L"TWO.BBS"));
  const FileStamp before = one->stamp();
  EXPECT_EQ(before, one->stamp());
  EXPECT_EQ(before.size, 3u);
  EXPECT_NE(before.file, two->stamp().file);
  // Possible while `one` is open because it shares the file with writers. The size goes from 3 to
  // 12, and the open handle must see it.
  scratch_.writeFile(L"ONE.BBS", "one and more");
  EXPECT_NE(before, one->stamp());
}

// An edit of the same size that sets the write time back, as tools that
// keep dates do: the change time still tells.
TEST_F(Win32FileTest, AStampSeesAnEditThatRestoredItsDate) {
  scratch_.writeFile(L"LIST.BBS", "twenty bytes of list");
  auto in = openWin32FileForReading(names("LIST.BBS", L"LIST.BBS"));
  const FileStamp before = in->stamp();
  EXPECT_NE(before.changedNanos, 0);
  // Taken before the rewrite, which moves the date, and put back after it.
  const FILETIME written = scratch_.writeTimeOf(L"LIST.BBS");
  // Still twenty bytes, with only the last word in capitals, so the size gives nothing away.
  scratch_.writeFile(L"LIST.BBS", "twenty bytes of LIST");
  scratch_.setWriteTime(L"LIST.BBS", written);
  const FileStamp after = in->stamp();
  EXPECT_EQ(after.size, before.size);
  EXPECT_EQ(after.modifiedNanos, before.modifiedNanos) << "the date was set back";
  EXPECT_NE(after, before);
}

TEST_F(Win32FileTest, OneLockHolderAtATimeReadersNeverKeptOut) {
  scratch_.writeFile(L"SFFAREA.DAT", "records");
  auto first = openWin32FileForReading(names("SFFAREA.DAT", L"SFFAREA.DAT"));
  auto second = openWin32FileForReading(names("SFFAREA.DAT", L"SFFAREA.DAT"));
  EXPECT_TRUE(first->tryLock(true));
  EXPECT_FALSE(second->tryLock(true));
  EXPECT_EQ(readAll(*second), "records");
  char buffer[7];
  // `second` was read to its end just above; a read at offset 0 must give all seven bytes
  // regardless, and while `first` holds the lock.
  EXPECT_EQ(second->readAt(0, buffer, sizeof buffer), sizeof buffer);
  first->close();
  EXPECT_TRUE(second->tryLock(true)) << "closing gives the lock up";
}

// The board is locked on its lock file: a reader that holds the byte of
// SFFAREA.DAT that runs once locked, as any reader could, keeps no run out.
TEST_F(Win32FileTest, TheBoardIsLockedOnItsLockFileNotOnTheAreaFile) {
  scratch_.writeFile(L"SFFAREA.DAT", "records");
  UniqueHandle reader(CreateFileW((scratch_ / L"SFFAREA.DAT").c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(reader.valid());
  OVERLAPPED farBeyond{};
  // The high half alone makes the offset 2^62, far past the seven bytes of the file; Windows
  // allows locking a range beyond the end.
  farBeyond.OffsetHigh = DWORD{1} << 30;
  ASSERT_TRUE(LockFileEx(reader.get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                         &farBeyond));
  HostNotices notices;
  auto run = openWin32FileForReading(names("SFFAREA.DAT", L"SFFAREA.DAT"), &notices);
  EXPECT_TRUE(run->tryLock(true));
  EXPECT_EQ(notices.next(), "");
  EXPECT_EQ(scratch_.readFile(L".kelvato.lock"), "");
  // `run` is still open and keeps its lock until closed, so this second attempt must be refused
  // and must leave a notice.
  auto second = openWin32FileForReading(names("SFFAREA.DAT", L"SFFAREA.DAT"), &notices);
  EXPECT_FALSE(second->tryLock(true));
  EXPECT_EQ(notices.next(), "the board's lock file " + cp437FromWide(scratch_ / L".kelvato.lock") +
                                " is held by another process, which the system does not name");
}

/// Sets TMP, the first place GetTempPathW looks, for as long as it lives.
class TmpSetTo {
 public:
  // The environment belongs to the whole process, so nothing else may depend on TMP while one of
  // these lives.
  explicit TmpSetTo(const std::wstring& folder) {
    wchar_t was[MAX_PATH + 1];
    const DWORD length = GetEnvironmentVariableW(L"TMP", was, MAX_PATH + 1);
    if (length > 0 && length <= MAX_PATH) was_ = std::wstring(was, length);
    SetEnvironmentVariableW(L"TMP", folder.c_str());
  }
  TmpSetTo(const TmpSetTo&) = delete;
  TmpSetTo& operator=(const TmpSetTo&) = delete;
  // A null value removes the variable, which is how a TMP that was not set before becomes unset
  // again.
  ~TmpSetTo() { SetEnvironmentVariableW(L"TMP", was_ ? was_->c_str() : nullptr); }

 private:
  std::optional<std::wstring> was_;
};

// Lists the folder's own entries, not deeper ones. A folder that cannot be opened throws, so an
// empty result does mean an empty folder.
std::vector<std::filesystem::path> filesIn(const std::wstring& folder) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) files.push_back(entry);
  return files;
}

// In the temporary folder: open to nobody else while it is open, gone once
// closed; it reads back what was written at any offset, and writes go on
// at the end whatever was read.
TEST_F(Win32FileTest, AScratchFileIsTheRunnersAloneAndGoneOnceClosed) {
  const TmpSetTo tmp(scratch_.path());
  auto file = createWin32ScratchFile();
  file->write("0123456789", 10);
  file->write("abc", 3);
  char buffer[8] = {};
  EXPECT_EQ(file->readAt(2, buffer, 4), 4u);
  EXPECT_EQ(std::string(buffer, 4), "2345");
  // Thirteen bytes are written by now, so eight asked from offset 8 give five, across the border
  // between the two writes.
  EXPECT_EQ(file->readAt(8, buffer, 8), 5u);
  EXPECT_EQ(std::string(buffer, 5), "89abc");
  EXPECT_EQ(file->readAt(13, buffer, 8), 0u);
  // The reads put the pointer back at 13, so "d" lands there: the file has 14 bytes, and reading
  // from 12 gives "cd".
  file->write("d", 1);
  EXPECT_EQ(file->readAt(12, buffer, 8), 2u);
  EXPECT_EQ(std::string(buffer, 2), "cd");
  EXPECT_EQ(file->stamp().size, 14u);

  const std::vector<std::filesystem::path> open = filesIn(scratch_.path());
  ASSERT_EQ(open.size(), 1u);
  // This opener shares everything, so the sharing violation can only come from the scratch file,
  // which shares nothing.
  UniqueHandle other(CreateFileW(open[0].c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
  EXPECT_FALSE(other.valid()) << "another opener got in";
  // Asked before any other system call, which could replace the error code.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  // The only handle goes here, and with it the file, as it was opened to be deleted on close.
  file->close();
  EXPECT_TRUE(filesIn(scratch_.path()).empty());
}

// Failures name the folder, not the file's passing name.
TEST_F(Win32FileTest, AScratchFileThatCannotBeMadeNamesItsFolder) {
  const std::wstring missing = scratch_ / L"MISSING";
  // GetTempPathW does not check that the folder exists, so the failure comes later, when the file
  // is made: "create" in the message, not "find".
  const TmpSetTo tmp(missing);
  try {
    createWin32ScratchFile();
    ADD_FAILURE() << "no Failure";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.kind(), FailureKind::kIo);
    // The backslash that GetTempPathW puts at the end is cut off before the folder is shown, so
    // the name equals `missing`. The system's reason after "create: " is left open, which is why
    // expectIoFailure, comparing whole messages, is not used.
    const std::string named = "a scratch file in " + cp437FromWide(missing) + ": create: ";
    EXPECT_TRUE(failure.message().starts_with(named)) << failure.message();
  }
}

}  // namespace
}  // namespace kelvato
