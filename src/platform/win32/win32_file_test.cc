#include "platform/win32/win32_file.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "base/failure.h"
#include "platform/win32/scratch_folder.h"
#include "platform/win32/system_reason.h"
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
    ADD_FAILURE() << "no Failure; expected " << message;
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.kind(), FailureKind::kIo);
    EXPECT_EQ(failure.message(), message);
  }
}

std::string readAll(HostFile& file) {
  std::string content;
  char buffer[7];  // small, so the loop runs several times
  while (std::size_t got = file.read(buffer, sizeof buffer)) content.append(buffer, got);
  return content;
}

/// Another process's hold on a file: open, sharing only reading, as a board
/// that has its list open would.
UniqueHandle holdOpen(const std::wstring& path) {
  return UniqueHandle(
      CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
}

class Win32FileTest : public ::testing::Test {
 protected:
  FileNames names(const std::string& dos, const std::wstring& relative) const {
    return {dos, scratch_ / relative};
  }
  /// The start of a failure's message about `dos` at `relative`.
  std::string about(const std::string& dos, const std::wstring& relative) const {
    return dos + " (" + cp437FromWide(scratch_ / relative) + "): ";
  }
  DWORD attributesOf(const std::wstring& relative) const {
    return GetFileAttributesW((scratch_ / relative).c_str());
  }
  /// Writes `content` as the replacement of the target and commits it.
  static ReplaceOutcome replace(const FileNames& target, const FileNames& model, ReplaceTarget kind,
                                const std::string& content, const FileStamp* expected = nullptr) {
    auto out = createWin32Replacement(target, model, kind);
    out->write(content.data(), content.size());
    return out->commit(expected);
  }
  ReplaceOutcome replaceList(const std::wstring& relative, const std::string& content,
                             const FileStamp* expected = nullptr) const {
    const FileNames list = names("SFFILES.BBS", relative);
    return replace(list, list, ReplaceTarget::kList, content, expected);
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
        openWin32FileForReading({"Q:\\X:Y", std::nullopt});
      },
      "Q:\\X:Y: open: " + notFound);
  expectIoFailure([&] { openWin32FileForReading(names("C:\\AREA", L"AREA")); },
                  about("C:\\AREA", L"AREA") + "open: Is a directory");
  expectIoFailure([&] { createWin32FileForWriting(names("C:\\AREA", L"AREA")); },
                  about("C:\\AREA", L"AREA") + "open: Is a directory");
  expectIoFailure(
      [&] { createWin32FileForWriting(names("NO\\DIR.BAK", L"NO\\DIR.BAK")); },
      about("NO\\DIR.BAK", L"NO\\DIR.BAK") + "open: " + systemReason(ERROR_PATH_NOT_FOUND));
}

// A list or a backup is never a device, whatever its name says: refused
// before the system is asked, for every way a file is opened.
TEST_F(Win32FileTest, DeviceNamesAreRefused) {
  for (const wchar_t* device : {L"NUL", L"con.bbs", L"AUX\\SFFILES.BBS", L"COM1.BAK"}) {
    const FileNames deviceNames = names("C:\\DEVICE", device);
    const std::string refused = about("C:\\DEVICE", device) + kDeviceRefused;
    expectIoFailure([&] { openWin32FileForReading(deviceNames); }, refused);
    expectIoFailure([&] { createWin32FileForWriting(deviceNames); }, refused);
    expectIoFailure(
        [&] { createWin32Replacement(deviceNames, deviceNames, ReplaceTarget::kBackup); }, refused);
  }
}

// What a name leads to past the checks must still be a file on a disk.
TEST_F(Win32FileTest, APipeIsNotARegularFile) {
  const std::wstring pipe = L"\\\\.\\pipe\\kelvato-test-" + std::to_wstring(GetCurrentProcessId());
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
  out->write("new", 3);
  out->close();
  EXPECT_EQ(scratch_.readFile(L"LIST.BBS"), "new");
}

TEST_F(Win32FileTest, ReadAtReadsWithoutMovingAndStopsAtTheEnd) {
  scratch_.writeFile(L"AREA.DAT", "0123456789");
  auto in = openWin32FileForReading(names("AREA.DAT", L"AREA.DAT"));
  char buffer[8] = {};
  ASSERT_EQ(in->read(buffer, 3), 3u);
  EXPECT_EQ(in->readAt(2, buffer, 4), 4u);
  EXPECT_EQ(std::string(buffer, 4), "2345");
  EXPECT_EQ(in->readAt(6, buffer, 8), 4u);
  EXPECT_EQ(std::string(buffer, 4), "6789");
  EXPECT_EQ(in->readAt(10, buffer, 8), 0u);
  EXPECT_EQ(in->readAt(std::uint64_t{1} << 40, buffer, 8), 0u);
  EXPECT_EQ(readAll(*in), "3456789") << "reading goes on where it stood";
}

TEST_F(Win32FileTest, UseAfterCloseFails) {
  scratch_.writeFile(L"A.TXT", "x");
  auto in = openWin32FileForReading(names("A.TXT", L"A.TXT"));
  in->close();
  char c;
  expectIoFailure([&] { in->read(&c, 1); },
                  about("A.TXT", L"A.TXT") + "use: " + systemReason(ERROR_INVALID_HANDLE));
}

TEST_F(Win32FileTest, StampsTellFilesAndWritesApart) {
  scratch_.writeFile(L"ONE.BBS", "one");
  scratch_.writeFile(L"TWO.BBS", "one");
  auto one = openWin32FileForReading(names("ONE.BBS", L"ONE.BBS"));
  auto two = openWin32FileForReading(names("TWO.BBS", L"TWO.BBS"));
  const FileStamp before = one->stamp();
  EXPECT_EQ(before, one->stamp());
  EXPECT_EQ(before.size, 3u);
  EXPECT_NE(before.file, two->stamp().file);
  scratch_.writeFile(L"ONE.BBS", "one and more");
  EXPECT_NE(before, one->stamp());
}

TEST_F(Win32FileTest, OneLockHolderAtATimeReadersNeverKeptOut) {
  scratch_.writeFile(L"SFFAREA.DAT", "records");
  auto first = openWin32FileForReading(names("SFFAREA.DAT", L"SFFAREA.DAT"));
  auto second = openWin32FileForReading(names("SFFAREA.DAT", L"SFFAREA.DAT"));
  EXPECT_TRUE(first->tryLock());
  EXPECT_FALSE(second->tryLock());
  EXPECT_EQ(readAll(*second), "records");
  char buffer[7];
  EXPECT_EQ(second->readAt(0, buffer, sizeof buffer), sizeof buffer);
  first->close();
  EXPECT_TRUE(second->tryLock()) << "closing gives the lock up";
}

TEST_F(Win32FileTest, AReplacementLeavesTheTargetAloneUntilCommitted) {
  scratch_.writeFile(L"LIST.BBS", "old");
  const FileNames list = names("LIST.BBS", L"LIST.BBS");
  {
    auto out = createWin32Replacement(list, list, ReplaceTarget::kList);
    out->write("new", 3);
    EXPECT_EQ(scratch_.readFile(L"LIST.BBS"), "old");
    EXPECT_EQ(scratch_.readFile(L"LIST.$$$"), "new") << "written beside it";
  }  // dropped uncommitted
  EXPECT_EQ(scratch_.readFile(L"LIST.BBS"), "old");
  EXPECT_FALSE(scratch_.exists(L"LIST.$$$"));
  EXPECT_EQ(replace(list, list, ReplaceTarget::kList, "new"), ReplaceOutcome::kReplaced);
  EXPECT_EQ(scratch_.readFile(L"LIST.BBS"), "new");
  EXPECT_FALSE(scratch_.exists(L"LIST.$$$"));
}

TEST_F(Win32FileTest, AReplacementTakesTheModelsAttributesAndReplacesALeftover) {
  scratch_.writeFile(L"LIST.BBS", "list");
  ASSERT_TRUE(SetFileAttributesW((scratch_ / L"LIST.BBS").c_str(),
                                 FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
  // Left read-only by a killed run: removed all the same.
  scratch_.writeFile(L"LIST.$$$", "leftover");
  ASSERT_TRUE(SetFileAttributesW((scratch_ / L"LIST.$$$").c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(replace(names("LIST.BAK", L"LIST.BAK"), names("LIST.BBS", L"LIST.BBS"),
                    ReplaceTarget::kBackup, "copy"),
            ReplaceOutcome::kReplaced);
  EXPECT_EQ(scratch_.readFile(L"LIST.BAK"), "copy");
  EXPECT_NE(attributesOf(L"LIST.BAK") & FILE_ATTRIBUTE_HIDDEN, 0u) << "as hidden as the list";
  EXPECT_EQ(attributesOf(L"LIST.BAK") & FILE_ATTRIBUTE_READONLY, 0u);
  EXPECT_FALSE(scratch_.exists(L"LIST.$$$"));
}

TEST_F(Win32FileTest, ALeftoverThatCannotBeRemovedFailsNamingIt) {
  scratch_.writeFile(L"LIST.BBS", "list");
  scratch_.makeFolder(L"LIST.$$$");
  const FileNames backup = names("C:\\LIST.BAK", L"LIST.BAK");
  try {
    createWin32Replacement(backup, backup, ReplaceTarget::kBackup);
    ADD_FAILURE() << "a folder in the temporary's place was written through";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.message().rfind(about("C:\\LIST.$$$", L"LIST.$$$") + "remove: ", 0), 0u)
        << failure.message();
  }
}

// A board that keeps "SFFILES.BAK" keeps it under that name, even though
// the program asks for "sffiles.bak".
TEST_F(Win32FileTest, AReplacedFileKeepsItsSpelling) {
  scratch_.writeFile(L"SFFILES.BAK", "old backup");
  EXPECT_EQ(replace(names("sffiles.bak", L"sffiles.bak"), names("sffiles.bbs", L"sffiles.bbs"),
                    ReplaceTarget::kBackup, "new backup"),
            ReplaceOutcome::kReplaced);
  WIN32_FIND_DATAW found{};
  const HANDLE search = FindFirstFileW((scratch_ / L"sffiles.bak").c_str(), &found);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  FindClose(search);
  EXPECT_EQ(std::wstring(found.cFileName), L"SFFILES.BAK");
  EXPECT_EQ(scratch_.readFile(L"SFFILES.BAK"), "new backup");
}

TEST_F(Win32FileTest, AListWithOtherHardLinksIsNotReplaced) {
  scratch_.writeFile(L"SFFILES.BBS", "old");
  ASSERT_TRUE(CreateHardLinkW((scratch_ / L"OTHER.BBS").c_str(),
                              (scratch_ / L"SFFILES.BBS").c_str(), nullptr));
  EXPECT_EQ(replaceList(L"SFFILES.BBS", "new"), ReplaceOutcome::kRefused);
  EXPECT_EQ(scratch_.readFile(L"SFFILES.BBS"), "old");
  EXPECT_EQ(scratch_.readFile(L"OTHER.BBS"), "old");
  EXPECT_FALSE(scratch_.exists(L"SFFILES.$$$"));
}

// The board has its list open: the list is refused (and rewritten in place
// by the caller), while a backup that cannot be put in place is a failure
// with the system's reason.
TEST_F(Win32FileTest, ATargetHeldOpenElsewhere) {
  scratch_.writeFile(L"SFFILES.BBS", "old");
  scratch_.writeFile(L"SFFILES.BAK", "old backup");
  const UniqueHandle list = holdOpen(scratch_ / L"SFFILES.BBS");
  const UniqueHandle backup = holdOpen(scratch_ / L"SFFILES.BAK");
  ASSERT_TRUE(list.valid() && backup.valid());
  EXPECT_EQ(replaceList(L"SFFILES.BBS", "new"), ReplaceOutcome::kRefused);
  EXPECT_EQ(scratch_.readFile(L"SFFILES.BBS"), "old");
  EXPECT_FALSE(scratch_.exists(L"SFFILES.$$$"));
  try {
    replace(names("SFFILES.BAK", L"SFFILES.BAK"), names("SFFILES.BBS", L"SFFILES.BBS"),
            ReplaceTarget::kBackup, "new");
    ADD_FAILURE() << "the backup was replaced while held";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.message().rfind(about("SFFILES.BAK", L"SFFILES.BAK") + "replace: ", 0), 0u)
        << failure.message();
  }
  EXPECT_EQ(scratch_.readFile(L"SFFILES.BAK"), "old backup");
  EXPECT_FALSE(scratch_.exists(L"SFFILES.$$$")) << "the dropped temporary is removed";
}

TEST_F(Win32FileTest, ACommitChecksTheTargetIsStillWhatWasRead) {
  scratch_.writeFile(L"SFFILES.BBS", "old");
  auto in = openWin32FileForReading(names("SFFILES.BBS", L"SFFILES.BBS"));
  const FileStamp before = in->stamp();
  in->close();
  EXPECT_EQ(replaceList(L"SFFILES.BBS", "new", &before), ReplaceOutcome::kReplaced);
  const FileStamp replaced = openWin32FileForReading(names("SFFILES.BBS", L"SFFILES.BBS"))->stamp();
  scratch_.writeFile(L"SFFILES.BBS", "new, and an upload");
  EXPECT_EQ(replaceList(L"SFFILES.BBS", "newer", &replaced), ReplaceOutcome::kTargetChanged);
  EXPECT_EQ(scratch_.readFile(L"SFFILES.BBS"), "new, and an upload");
  EXPECT_FALSE(scratch_.exists(L"SFFILES.$$$"));
}

// Where the system makes symbolic links (wine does not), a list that is one
// is replaced where it leads and the link stays; a backup's link is replaced.
TEST_F(Win32FileTest, LinksAtAListAndAtABackup) {
  scratch_.makeFolder(L"real");
  scratch_.writeFile(L"real\\FILES.TXT", "old");
  scratch_.writeFile(L"elsewhere", "precious");
  const DWORD flags = SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
  CreateSymbolicLinkW((scratch_ / L"SFFILES.BBS").c_str(), (scratch_ / L"real\\FILES.TXT").c_str(),
                      flags);
  CreateSymbolicLinkW((scratch_ / L"SFFILES.BAK").c_str(), (scratch_ / L"elsewhere").c_str(),
                      flags);
  const DWORD listLink = attributesOf(L"SFFILES.BBS");
  if (listLink == INVALID_FILE_ATTRIBUTES || (listLink & FILE_ATTRIBUTE_REPARSE_POINT) == 0 ||
      (attributesOf(L"SFFILES.BAK") & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    GTEST_SKIP() << "this system makes no symbolic links here";
  }
  EXPECT_EQ(replaceList(L"SFFILES.BBS", "new"), ReplaceOutcome::kReplaced);
  EXPECT_NE(attributesOf(L"SFFILES.BBS") & FILE_ATTRIBUTE_REPARSE_POINT, 0u) << "the link stays";
  EXPECT_EQ(scratch_.readFile(L"real\\FILES.TXT"), "new");
  EXPECT_FALSE(scratch_.exists(L"real\\FILES.$$$"));
  EXPECT_EQ(replace(names("SFFILES.BAK", L"SFFILES.BAK"), names("SFFILES.BBS", L"SFFILES.BBS"),
                    ReplaceTarget::kBackup, "copy"),
            ReplaceOutcome::kReplaced);
  EXPECT_EQ(attributesOf(L"SFFILES.BAK") & FILE_ATTRIBUTE_REPARSE_POINT, 0u) << "a file of its own";
  EXPECT_EQ(scratch_.readFile(L"elsewhere"), "precious");
}

TEST(TemporaryName, TheExtensionBecomesDollars) {
  EXPECT_EQ(temporaryNameFor(L"SFFILES.BBS"), L"SFFILES.$$$");
  EXPECT_EQ(temporaryNameFor(L"sffiles.bak"), L"sffiles.$$$");
  EXPECT_EQ(temporaryNameFor(L"SFFILES.12"), L"SFFILES.$$$");
  EXPECT_EQ(temporaryNameFor(L"NOEXT"), L"NOEXT.$$$");
}

TEST(FinalPath, TheExtendedPrefixGoesWhereTheMeaningStays) {
  struct Case {
    std::wstring final, plain;
  } cases[] = {
      {L"\\\\?\\C:\\SF\\SFFILES.BBS", L"C:\\SF\\SFFILES.BBS"},
      {L"\\\\?\\UNC\\server\\share\\SFFILES.BBS", L"\\\\server\\share\\SFFILES.BBS"},
      {L"\\\\?\\Volume{1234}\\SFFILES.BBS", L"\\\\?\\Volume{1234}\\SFFILES.BBS"},
      {L"C:\\SF", L"C:\\SF"},
      {L"\\\\?\\C:\\" + std::wstring(300, L'x'), L"\\\\?\\C:\\" + std::wstring(300, L'x')},
  };
  for (const Case& c : cases) EXPECT_EQ(withoutExtendedPrefix(c.final), c.plain);
}

}  // namespace
}  // namespace kelvato
