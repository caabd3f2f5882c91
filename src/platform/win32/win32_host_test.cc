/*
 * Drives a host made by makePlatformHost against real files in a scratch folder and the process's
 * real environment, so variables left over from the caller can show through. The tests map drives
 * or name a DOSBox configuration with scoped variables, open or rewrite files by DOS path, and
 * then compare contents, notices or the text of the failure. Where a reason ends in something the
 * machine decides, just its start is compared. Notices come out of a host one at a time and are
 * used up by reading, so the order of those calls matters.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/failure.h"
#include "base/time_units.h"
#include "platform/common/platform_host.h"
#include "platform/common/ready_mark.h"
#include "platform/win32/scratch_folder.h"
#include "platform/win32/system_reason.h"
#include "platform/win32/wide_text.h"
#include "test_support/fails_with.h"

namespace kelvato {
namespace {

using win32_test::ScratchFolder;

/// Sets an environment variable for as long as it lives.
class ScopedVariable {
 public:
  // A failed set is recorded but does not stop the test, whose later checks then run without the
  // variable.
  ScopedVariable(const wchar_t* name, const std::wstring& value) : name_(name) {
    EXPECT_TRUE(SetEnvironmentVariableW(name, value.c_str()));
  }
  // A copy would remove the variable when it went, while the first object still counted on it.
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;
  // Removes the variable instead of putting a former value back, so a value the process was
  // started with is lost to later tests.
  ~ScopedVariable() { SetEnvironmentVariableW(name_, nullptr); }

 private:
  // Kept as a pointer, not copied: the text must outlive this object, as the string literals
  // passed here do.
  const wchar_t* name_;
};

// Reads on from the file's present position until a read gives 0 bytes; content longer than the
// 16-byte buffer is put together over several rounds.
std::string readAll(HostFile& file) {
  std::string content;
  char buffer[16];
  while (std::size_t got = file.read(buffer, sizeof buffer)) content.append(buffer, got);
  return content;
}

TEST(Win32HostTest, TheCommandLineIsTheTextItWasMadeWith) {
  EXPECT_EQ(makePlatformHost("  New files ")->commandLineText(), "  New files ");
  // The program's own tail: its name and the blank after it were skipped.
  const std::string own = programCommandLine(0, nullptr);
  // The whole tail is searched, so an argument containing this text would fail the check too.
  EXPECT_EQ(own.find("platform_win32_test"), std::string::npos) << own;
  EXPECT_TRUE(own.empty() || (own.front() != ' ' && own.front() != '\t')) << own;
}

TEST(Win32HostTest, EnvironmentByNameInTheCodePage) {
  // U+00DC has a place in code page 437, 0x9A; the euro sign has none and comes out as "?". The
  // blanks at both ends must survive.
  const ScopedVariable value(L"KELVATO_TEST_VALUE", L" C:\\F\u00DCR \u20AC ");
  // Set but empty: the host answers "" for this just as it does for a variable that is not set.
  const ScopedVariable empty(L"KELVATO_TEST_EMPTY", L"");
  auto host = makePlatformHost("");
  EXPECT_EQ(host->environment("KELVATO_TEST_VALUE"), " C:\\F\x9AR ? ");
  EXPECT_EQ(host->environment("KELVATO_TEST_EMPTY"), "");
  EXPECT_EQ(host->environment("KELVATO_TEST_ABSENT"), "");
  EXPECT_EQ(host->environment("KELVATO_TEST_VALUE=X"), "");
  // The name is 18 characters, then a NUL and an X, hence the explicit 20. A lookup that stopped
  // at the NUL would wrongly find the variable set above.
  EXPECT_EQ(host->environment(std::string_view("KELVATO_TEST_VALUE\0X", 20)), "");
  EXPECT_EQ(host->environment(""), "");
}

// The whole road of a list: through a mapped drive, in another case, and
// back again under the name the file already had.
TEST(Win32HostTest, FilesThroughAMappedDrive) {
  ScratchFolder scratch;
  scratch.makeFolder(L"Files");
  scratch.writeFile(L"Files\\SFFILES.BBS", "old");
  auto host = makePlatformHost("");
  {
    // Set after the host was made and gone at the end of this block, so the same host must look
    // the mapping up at each use, not once at the start.
    const ScopedVariable drive(L"KELVATO_DRIVE_Q", scratch.path());
    auto out = host->createForWriting("q:\\FILES\\sffiles.bbs");
    out->write("new\r\n", 5);
    out->close();
    // With no backslash after the colon, the path still starts at the top of the mapped folder.
    host->createForWriting("Q:files\\Sffiles.Bak")->close();
    EXPECT_EQ(scratch.readFile(L"Files\\SFFILES.BBS"), "new\r\n");
    EXPECT_TRUE(scratch.exists(L"Files\\Sffiles.Bak"));
    auto in = host->openForReading("Q:\\..\\..\\files\\SFFILES.bbs");
    EXPECT_EQ(readAll(*in), "new\r\n") << "never above the drive's folder";
    in->close();
  }
  // Unmapped, a letter is the machine's own drive: Q: is most likely none.
  const std::string unmapped = "Q:\\FILES\\SFFILES.BBS";
  try {
    host->openForReading(unmapped);
    ADD_FAILURE() << "opened " << unmapped;
  } catch (const Failure& failure) {
    // Both the DOS path and the Windows path in brackets are the same text here, since nothing
    // maps the letter. The system's reason after "open: " depends on the machine and is not
    // compared.
    EXPECT_EQ(failure.message().rfind(unmapped + " (" + unmapped + "): open: ", 0), 0u)
        << failure.message();
  }
}

TEST(Win32HostTest, AnUnmappedDriveIsTheMachinesOwn) {
  ScratchFolder scratch;
  scratch.writeFile(L"SFFAREA.DAT", "records");
  const std::string dosPath = cp437FromWide(scratch / L"sffarea.dat");
  // Without a drive letter the path would not test what an unmapped drive does, so the test stops
  // here.
  ASSERT_EQ(dosPath[1], ':');
  auto in = makePlatformHost("")->openForReading(dosPath);
  EXPECT_EQ(readAll(*in), "records");
}

// The board's own configuration maps its drives; a drive it does not map
// is none of the board's, and a variable wins over it.
TEST(Win32HostTest, DrivesFromTheBoardsDosboxConfiguration) {
  ScratchFolder scratch;
  scratch.makeFolder(L"my bbs");
  scratch.writeFile(L"my bbs\\SFFAREA.DAT", "records");
  const std::string conf = cp437FromWide(scratch / L"dosbox.conf");
  // The quotes are needed for the blank in "my bbs". The imgmount is the third line, which the
  // reason for drive D: below must point to.
  scratch.writeFile(L"dosbox.conf", "[autoexec]\r\nmount c \"" +
                                        cp437FromWide(scratch / L"my bbs") +
                                        "\"\r\nimgmount d cd.iso -t iso\r\n");
  const ScopedVariable configuration(L"KELVATO_DOSBOX_CONF", scratch / L"dosbox.conf");
  auto host = makePlatformHost("");
  host->checkSettings();
  EXPECT_EQ(readAll(*host->openForReading("c:\\sffarea.dat")), "records");
  // With a configuration given, an unmapped letter is refused before the machine's own E: is
  // tried. What follows "SFPATH is " comes from the caller's environment, so the comparison ends
  // there.
  EXPECT_TRUE(failsWith(
      FailureKind::kIo,
      "E:\\SFFAREA.DAT: open: drive E: is not mapped (set KELVATO_DRIVE_E, or "
      "mount it in the [autoexec] section of " +
          conf + "); SFPATH is ",
      [&] { host->openForReading("E:\\SFFAREA.DAT"); }, MessageMatch::kPrefix));
  EXPECT_TRUE(failsWith(
      FailureKind::kIo, "D:\\X: open: drive D: is a disk image (imgmount at " + conf + ":3)",
      [&] { host->openForReading("D:\\X"); }, MessageMatch::kPrefix));
  // The host already refused E: once; the new variable must count at the next open all the same.
  const ScopedVariable drive(L"KELVATO_DRIVE_E", scratch / L"my bbs");
  EXPECT_EQ(readAll(*host->openForReading("E:\\SFFAREA.DAT")), "records");
}

// The configuration's SET SFPATH where the environment has none, its
// drive and directory for a path without them, and a reason that says
// where it looked.
TEST(Win32HostTest, TheBoardsSfpathAndCurrentDirectoryFromItsConfiguration) {
  ScratchFolder scratch;
  scratch.makeFolder(L"c");
  scratch.makeFolder(L"c\\SF");
  scratch.writeFile(L"c\\SF\\SFFAREA.DAT", "records");
  scratch.writeFile(L"dosbox.conf", "[autoexec]\r\nmount c \"" + cp437FromWide(scratch / L"c") +
                                        "\"\r\nSET SFPATH=C:\\SF\r\nc:\r\ncd \\SF\r\n");
  const ScopedVariable configuration(L"KELVATO_DOSBOX_CONF", scratch / L"dosbox.conf");
  // An SFPATH from the caller's environment would win over the configuration's, so it is removed
  // first.
  SetEnvironmentVariableW(L"SFPATH", nullptr);
  auto host = makePlatformHost("");
  EXPECT_EQ(host->environment("SFPATH"), "C:\\SF");
  // No drive and no folder: the name is taken from C:\SF, which is c\SF in the scratch folder.
  EXPECT_EQ(readAll(*host->openForReading("SFFAREA.DAT")), "records");
  // The folder FILES does not exist, so the system reports a missing path, not a missing file. The
  // lower-case name is expected in upper case in the Windows path.
  EXPECT_TRUE(failsWith(FailureKind::kIo,
                        "FILES\\sffiles.bbs (" +
                            cp437FromWide(scratch / L"c\\SF\\FILES\\SFFILES.BBS") +
                            "): open: " + systemReason(ERROR_PATH_NOT_FOUND) + "; looked in " +
                            cp437FromWide(scratch / L"c\\SF\\FILES") +
                            ", relative to C:\\SF, where the [autoexec] of " +
                            cp437FromWide(scratch / L"dosbox.conf") +
                            " (line 5) leaves the board; SFPATH is C:\\SF, from "
                            "SET SFPATH at " +
                            cp437FromWide(scratch / L"dosbox.conf") + ":3",
                        [&] { host->openForReading("FILES\\sffiles.bbs"); }));
  const ScopedVariable sfPath(L"SFPATH", L"D:\\BBS");
  EXPECT_EQ(makePlatformHost("")->environment("SFPATH"), "D:\\BBS");
}

// Windows looks names up without regard to case: only a name that is none
// of the program's, in any case, is told of.
TEST(Win32HostTest, AVariableOfTheProgramsKindThatIsNoneOfItsIsTold) {
  const ScopedVariable slip(L"KELVATO_DOSBOX_CFG", L"x");
  const ScopedVariable known(L"kelvato_drive_q", L"x");
  auto host = makePlatformHost("");
  std::vector<std::string> notices;
  // An empty notice means that none is left.
  for (std::string notice = host->nextNotice(); !notice.empty(); notice = host->nextNotice()) {
    notices.push_back(notice);
  }
  // Searched for, not compared as a whole list, because the caller's environment may give rise to
  // other notices.
  EXPECT_NE(std::find(notices.begin(), notices.end(),
                      "KELVATO_DOSBOX_CFG is none of this program's variables and is ignored; the "
                      "nearest is KELVATO_DOSBOX_CONF"),
            notices.end());
  for (const std::string& notice : notices) {
    EXPECT_EQ(notice.find("kelvato_drive_q"), std::string::npos) << notice;
  }
}

TEST(Win32HostTest, ADosboxConfigurationThatCannotBeUsedIsToldWhenAsked) {
  ScratchFolder scratch;
  const std::string conf = cp437FromWide(scratch / L"dosbox.conf");
  const ScopedVariable configuration(L"KELVATO_DOSBOX_CONF", scratch / L"dosbox.conf");
  EXPECT_TRUE(failsWith(
      FailureKind::kIo, "KELVATO_DOSBOX_CONF (" + conf + "): open: ",
      [] { makePlatformHost("")->checkSettings(); }, MessageMatch::kPrefix));
  // "\BBS" names no drive, so it would depend on the current one. The second check makes a new
  // host, which reads the file as written here.
  scratch.writeFile(L"dosbox.conf", "[autoexec]\r\nmount c \\BBS\r\n");
  EXPECT_TRUE(failsWith(
      FailureKind::kIo, conf + ":2: mount c \\BBS: \"\\BBS\" is relative",
      [] { makePlatformHost("")->checkSettings(); }, MessageMatch::kPrefix));
}

TEST(Win32HostTest, ReservedDeviceNamesAreNeverOpened) {
  auto host = makePlatformHost("");
  // A device name counts bare, with an extension, in either case, and as a folder on the way to
  // another name.
  for (const char* path : {"NUL", "C:\\SF\\CON.BBS", "aux\\sffiles.bbs", "LPT1"}) {
    EXPECT_THROW(host->openForReading(path), Failure) << path;
    EXPECT_THROW(host->createForWriting(path), Failure) << path;
    EXPECT_THROW(host->createReplacement(path, path, ReplaceTarget::kBackup, {}), Failure) << path;
  }
}

// A list with a second name goes in place; the host says so once, and
// finishes what a stopped run left under the ready mark, or, where the
// list was written since, says where it kept that run's new list.
TEST(Win32HostTest, InPlaceRewritesAreToldAndFinished) {
  ScratchFolder scratch;
  scratch.writeFile(L"SFFILES.BBS", "old");
  scratch.writeFile(L"SFFILES.BAK", "old");
  // Both names now lead to one file. A replacement by renaming would leave OTHER.BBS with "old",
  // so reading that name later proves the list was written where it stands.
  ASSERT_TRUE(CreateHardLinkW((scratch / L"OTHER.BBS").c_str(), (scratch / L"SFFILES.BBS").c_str(),
                              nullptr));
  const ScopedVariable drive(L"KELVATO_DRIVE_Q", scratch.path());
  auto host = makePlatformHost("");
  // Variables of the program's kind in the tests' own environment (the
  // check's KELVATO_JOBS) are told first.
  std::string notice = host->nextNotice();
  while (notice.find(" is none of this program's variables") != std::string::npos) {
    notice = host->nextNotice();
  }
  EXPECT_EQ(notice, "");
  EXPECT_EQ(host->finishInterruptedRewrite("Q:\\SFFILES.BBS"), InterruptedRewrite::kNone);
  // Ties the backup to its present state: a failed rewrite puts it back only if its stamp is still
  // this one. createReplacement copies the stamp, so the pointer need only last for that call.
  const FileStamp backup = host->openForReading("Q:\\SFFILES.BAK")->stamp();
  auto out = host->createReplacement("Q:\\SFFILES.BBS", "Q:\\SFFILES.BBS", ReplaceTarget::kList,
                                     {"Q:\\SFFILES.BAK", &backup});
  out->write("new", 3);
  // With no expected stamp, the commit does not ask whether the list changed since it was counted;
  // it binds the new content to the list as it stands.
  const Committed committed = out->commit(nullptr);
  EXPECT_EQ(committed.outcome, ReplaceOutcome::kReplaced);
  const std::string list = "Q:\\SFFILES.BBS (" + cp437FromWide(scratch / L"SFFILES.BBS") + ")";
  EXPECT_EQ(committed.notices, std::vector<std::string>{"the new list " + list +
                                                        ": written in place: it has other hard "
                                                        "links"});
  // The commit handed its notice to the caller, so the host must not tell it a second time.
  EXPECT_EQ(host->nextNotice(), "");
  EXPECT_EQ(scratch.readFile(L"OTHER.BBS"), "new");
  const std::wstring mark = L".SFFILES.BBS.kelvato-ready-999999-0123abcd";
  // Taken after the rewrite above, since a stamp of the earlier list would no longer match and the
  // mark would be set aside.
  const FileStamp now = host->openForReading("Q:\\SFFILES.BBS")->stamp();
  // The 5 is the length of "newer": the content ends there and the trailer begins, so none of the
  // trailer may reach the list.
  scratch.writeFile(mark, "newer" + readyMarkTrailer({now, 5}));
  EXPECT_EQ(host->finishInterruptedRewrite("Q:\\SFFILES.BBS"), InterruptedRewrite::kFinished);
  EXPECT_EQ(scratch.readFile(L"OTHER.BBS"), "newer");
  EXPECT_EQ(host->nextNotice(), "");
  // Without a trailer nothing shows which state of the list this content was made for, so the
  // standing list keeps "newer" and the content is kept under another name.
  scratch.writeFile(mark, "an older run's");  // no binding
  EXPECT_EQ(host->finishInterruptedRewrite("Q:\\SFFILES.BBS"), InterruptedRewrite::kSetAside);
  EXPECT_EQ(scratch.readFile(L"OTHER.BBS"), "newer");
  const std::string setAside = host->nextNotice();
  EXPECT_EQ(setAside.rfind(list + ": written since a run was killed while rewriting it", 0), 0u)
      << setAside;
  EXPECT_NE(setAside.find(cp437FromWide(scratch / L"SFFILES.BBS.kelvato-unfinished-")),
            std::string::npos)
      << setAside;
}

TEST(Win32HostTest, ClocksReadSensibly) {
  auto host = makePlatformHost("");
  const std::int64_t now = host->localTimeOfDayMicros();
  EXPECT_GE(now, 0);
  // The range is half open: midnight is 0, and a full day's count is never reached.
  EXPECT_LT(now, kMicrosPerDay);
  const double before = host->monotonicSeconds();
  host->sleepFor(0);
  // A wait of zero or less must come back, not be taken for an endless one.
  host->sleepFor(-1);
  host->sleepFor(0.02);
  // Checks that the clock does not run backwards, not how long the sleep took.
  EXPECT_GE(host->monotonicSeconds(), before);
  EXPECT_EQ(host->pendingStop(), StopRequest::kNone);
  host->startTone(0, 0);  // silence, and never waited for
}

}  // namespace
}  // namespace kelvato
