#include "platform/win32/win32_replacement.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/failure.h"
#include "platform/common/ready_mark.h"
#include "platform/common/temporary_names.h"
#include "platform/win32/file_information.h"
#include "platform/win32/held_file.h"
#include "platform/win32/interrupted_rewrite.h"
#include "platform/win32/replace_destination.h"
#include "platform/win32/scratch_folder.h"
#include "platform/win32/system_reason.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/win32_file.h"

namespace kelvato {
namespace {

using win32_test::ScratchFolder;

/// A process of this program's, started suspended so it does nothing and
/// ends only when this goes away: a live process id, and a process that
/// can hold a handle of ours.
class IdleProcess {
 public:
  IdleProcess() {
    wchar_t program[MAX_PATH + 1] = {};
    GetModuleFileNameW(nullptr, program, MAX_PATH);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    std::wstring commandLine = L"idle --gtest_list_tests";
    if (!CreateProcessW(program, commandLine.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED,
                        nullptr, nullptr, &startup, &started)) {
      throw std::runtime_error("no idle process");
    }
    process_.reset(started.hProcess);
    CloseHandle(started.hThread);
    id_ = started.dwProcessId;
  }
  IdleProcess(const IdleProcess&) = delete;
  IdleProcess& operator=(const IdleProcess&) = delete;
  ~IdleProcess() {
    TerminateProcess(process_.get(), 0);
    WaitForSingleObject(process_.get(), INFINITE);
  }

  DWORD id() const { return id_; }

  /// Moves `handle` into the process: from now on it is that process that
  /// holds it, until it ends.
  void take(UniqueHandle handle) const {
    HANDLE theirs = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), handle.release(), process_.get(), &theirs, 0, FALSE,
                         DUPLICATE_SAME_ACCESS | DUPLICATE_CLOSE_SOURCE)) {
      throw std::runtime_error("the handle was not moved");
    }
  }

 private:
  UniqueHandle process_;
  DWORD id_ = 0;
};

class Win32ReplacementTest : public ::testing::Test {
 protected:
  /// The names of a file of the scratch folder, its DOS path its name there.
  FileNames names(const std::string& dos) const { return {dos, scratch_ / wideFromCp437(dos)}; }
  std::string about(const std::string& dos) const { return describe(names(dos)); }
  std::unique_ptr<ReplacementFile> start(const std::string& target, const std::string& model,
                                         ReplaceTarget kind) {
    return createWin32Replacement(names(target), names(model), kind,
                                  Win32Restore{names("BACKUP"), std::nullopt}, notices_);
  }
  /// Writes `content` as the replacement of `target` and commits it (in
  /// place, put back from "BACKUP" should that fail, where it is refused).
  ReplaceOutcome replace(const std::string& target, const std::string& content,
                         ReplaceTarget kind = ReplaceTarget::kList,
                         const FileStamp* expected = nullptr, const std::string& model = "") {
    auto out = start(target, model.empty() ? target : model, kind);
    out->write(content.data(), content.size());
    return commit(*out, expected);
  }
  /// Commits `out`, keeping what it had to tell.
  ReplaceOutcome commit(ReplacementFile& out, const FileStamp* expected) {
    Committed committed = out.commit(expected);
    told_.insert(told_.end(), committed.notices.begin(), committed.notices.end());
    return committed.outcome;
  }
  FileStamp stampOf(const std::string& dos) const {
    return openWin32FileForReading(names(dos))->stamp();
  }
  /// Plants a stopped run's ready mark of `content`, bound to the list
  /// SFFILES.BBS as it is now (any stamp where there is none).
  void plantMark(const std::wstring& name, const std::string& content) const {
    const std::optional<FileStamp> list = stampAt(scratch_ / L"SFFILES.BBS");
    scratch_.writeFile(name,
                       content + readyMarkTrailer({list.value_or(FileStamp{}), content.size()}));
  }
  InterruptedRewrite finish(const std::string& list) {
    return finishWin32InterruptedRewrite(names(list), notices_);
  }
  /// The set-aside new lists in the folder.
  std::vector<std::wstring> unfinished() const {
    std::vector<std::wstring> found;
    for (const auto& entry : std::filesystem::directory_iterator(scratch_.path())) {
      const std::wstring name = entry.path().filename().wstring();
      if (name.rfind(L"SFFILES.BBS.kelvato-unfinished-", 0) == 0) found.push_back(name);
    }
    return found;
  }
  DWORD attributesOf(const std::string& dos) const {
    return GetFileAttributesW(names(dos).host->c_str());
  }
  /// Opens the file `dos` as another program would, `access` and `share`
  /// as it asks.
  UniqueHandle openAsAnotherProgram(const std::string& dos, DWORD access, DWORD share) const {
    UniqueHandle file(
        CreateFileW(names(dos).host->c_str(), access, share, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file.valid()) throw std::runtime_error("not opened: " + dos);
    return file;
  }
  /// What the program made in the folder and left: its names, and any
  /// temporary a system call made on its behalf.
  std::vector<std::string> leftovers() const {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(scratch_.path())) {
      const std::string name = cp437FromWide(entry.path().filename().wstring());
      if (name.find(".kelvato-") != std::string::npos || name.ends_with(".tmp")) {
        found.push_back(name);
      }
    }
    return found;
  }
  /// What the commits had to tell, then what the host holds; taken out.
  std::vector<std::string> notices() {
    std::vector<std::string> all = std::exchange(told_, {});
    for (std::string n = notices_.next(); !n.empty(); n = notices_.next()) all.push_back(n);
    return all;
  }
  /// Runs `action`, which must raise an I/O Failure whose message starts
  /// with `start`.
  template <typename Action>
  static void expectFailureStarting(Action action, const std::string& start) {
    try {
      action();
      ADD_FAILURE() << "no Failure; expected " << start;
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.kind(), FailureKind::kIo);
      EXPECT_EQ(failure.message().rfind(start, 0), 0u) << failure.message();
    }
  }

  ScratchFolder scratch_;
  HostNotices notices_;
  std::vector<std::string> told_;
};

TEST_F(Win32ReplacementTest, LeavesTheTargetAloneUntilCommittedUnderANameOfItsOwn) {
  scratch_.writeFile(L"LIST.BBS", "old");
  {
    auto out = start("LIST.BBS", "LIST.BBS", ReplaceTarget::kList);
    out->write("new", 3);
    EXPECT_EQ(scratch_.readFile(L"LIST.BBS"), "old");
    ASSERT_EQ(leftovers().size(), 1u);
    EXPECT_EQ(temporaryOwnerOf(leftovers()[0], "LIST.BBS"), GetCurrentProcessId())
        << leftovers()[0];
  }  // dropped uncommitted
  EXPECT_EQ(scratch_.readFile(L"LIST.BBS"), "old");
  EXPECT_EQ(leftovers(), std::vector<std::string>());
  {
    // Open for reading meanwhile, as the rewrite has it.
    const auto reading = openWin32FileForReading(names("LIST.BBS"));
    const FileStamp stamp = reading->stamp();
    EXPECT_EQ(replace("LIST.BBS", "new", ReplaceTarget::kList, &stamp), ReplaceOutcome::kReplaced);
  }
  EXPECT_EQ(scratch_.readFile(L"LIST.BBS"), "new");
  EXPECT_EQ(replace("NEW.BAK", "copy", ReplaceTarget::kBackup, nullptr, "LIST.BBS"),
            ReplaceOutcome::kReplaced);
  EXPECT_EQ(scratch_.readFile(L"NEW.BAK"), "copy");
  EXPECT_EQ(leftovers(), std::vector<std::string>());
  EXPECT_EQ(notices(), std::vector<std::string>());
}

// Only what the program made is ever removed: a file at the old fixed
// name, a live run's temporary, a folder of the pattern all stay; a gone
// run's temporary goes. (Another user's file cannot be made here: wine
// shows every file of the wine user as the runner's; tests/ has that case.)
TEST_F(Win32ReplacementTest, RemovesOnlyItsOwnLeftovers) {
  const IdleProcess live;
  scratch_.writeFile(L"LIST.BBS", "old");
  scratch_.writeFile(L"LIST.$$$", "someone's");
  const std::wstring gone = L".LIST.BBS.kelvato-999999-0123abcd";  // no process id is odd
  const std::wstring running = L".LIST.BBS.kelvato-" + std::to_wstring(live.id()) + L"-0123abcd";
  const std::wstring otherName = L".LIST.BBX.kelvato-999999-0123abcd";
  for (const std::wstring& name : {gone, running, otherName}) scratch_.writeFile(name, "left");
  scratch_.makeFolder(L".LIST.BBS.kelvato-999999-89abcdef");
  EXPECT_EQ(replace("LIST.BBS", "new"), ReplaceOutcome::kReplaced);
  EXPECT_EQ(scratch_.readFile(L"LIST.$$$"), "someone's");
  EXPECT_FALSE(scratch_.exists(gone));
  EXPECT_TRUE(scratch_.exists(running));
  EXPECT_TRUE(scratch_.exists(otherName));
  EXPECT_TRUE(scratch_.exists(L".LIST.BBS.kelvato-999999-89abcdef"));
}

TEST_F(Win32ReplacementTest, TakesTheModelsAttributesButNeverReadOnly) {
  scratch_.writeFile(L"LIST.BBS", "list");
  ASSERT_TRUE(SetFileAttributesW(names("LIST.BBS").host->c_str(),
                                 FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
  EXPECT_EQ(replace("LIST.BAK", "copy", ReplaceTarget::kBackup, nullptr, "LIST.BBS"),
            ReplaceOutcome::kReplaced);
  EXPECT_EQ(scratch_.readFile(L"LIST.BAK"), "copy");
  EXPECT_NE(attributesOf("LIST.BAK") & FILE_ATTRIBUTE_HIDDEN, 0u) << "as hidden as the list";
  EXPECT_EQ(replace("LIST.BBS", "new"), ReplaceOutcome::kReplaced);
  EXPECT_NE(attributesOf("LIST.BBS") & FILE_ATTRIBUTE_HIDDEN, 0u) << "still hidden";
  EXPECT_EQ(attributesOf("LIST.BBS") & FILE_ATTRIBUTE_READONLY, 0u);
}

// What writing in place would not be allowed to do, a replacement does not
// do either: a read-only list or backup is left as it is, before anything
// is written.
TEST_F(Win32ReplacementTest, AReadOnlyFileIsNeverReplaced) {
  for (auto [target, kind] : {std::pair{"LIST.BBS", ReplaceTarget::kList},
                              std::pair{"LIST.BAK", ReplaceTarget::kBackup}}) {
    scratch_.writeFile(wideFromCp437(target), "frozen");
    ASSERT_TRUE(SetFileAttributesW(names(target).host->c_str(), FILE_ATTRIBUTE_READONLY));
    const std::string role = kind == ReplaceTarget::kList ? "the new list " : "the backup ";
    expectFailureStarting([&] { start(target, target, kind); },
                          role + about(target) + ": write: " + systemReason(ERROR_ACCESS_DENIED));
    EXPECT_EQ(scratch_.readFile(wideFromCp437(target)), "frozen") << target;
  }
  EXPECT_EQ(leftovers(), std::vector<std::string>());
}

// A board that keeps "SFFILES.BAK" keeps it under that name, even though
// the program asks for "sffiles.bak".
TEST_F(Win32ReplacementTest, AReplacedFileKeepsItsSpelling) {
  scratch_.writeFile(L"SFFILES.BAK", "old backup");
  EXPECT_EQ(replace("sffiles.bak", "new backup", ReplaceTarget::kBackup, nullptr, "sffiles.bak"),
            ReplaceOutcome::kReplaced);
  const std::optional<DirectoryEntry> entry = entryAt(scratch_ / L"sffiles.bak");
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->name, L"SFFILES.BAK");
  EXPECT_EQ(scratch_.readFile(L"SFFILES.BAK"), "new backup");
}

TEST_F(Win32ReplacementTest, AListWithOtherHardLinksIsWrittenInPlaceForEveryName) {
  scratch_.writeFile(L"SFFILES.BBS", "old");
  scratch_.writeFile(L"BACKUP", "old");
  ASSERT_TRUE(CreateHardLinkW((scratch_ / L"OTHER.BBS").c_str(), names("SFFILES.BBS").host->c_str(),
                              nullptr));
  // Open for reading meanwhile, as the rewrite has it.
  const auto reading = openWin32FileForReading(names("SFFILES.BBS"));
  const FileStamp stamp = reading->stamp();
  EXPECT_EQ(replace("SFFILES.BBS", "new", ReplaceTarget::kList, &stamp), ReplaceOutcome::kReplaced);
  EXPECT_EQ(scratch_.readFile(L"SFFILES.BBS"), "new");
  EXPECT_EQ(scratch_.readFile(L"OTHER.BBS"), "new");
  EXPECT_EQ(leftovers(), std::vector<std::string>());
  EXPECT_EQ(notices(), std::vector<std::string>{"the new list " + about("SFFILES.BBS") +
                                                ": written in place: it has other hard links"});
}

// Any write shows in the stamp, also one that sets the date back.
TEST_F(Win32ReplacementTest, ACommitSeesAnEditThatRestoredItsDate) {
  scratch_.writeFile(L"SFFILES.BBS", "old list of 20 bytes");
  const FileStamp before = stampOf("SFFILES.BBS");
  const FILETIME written = scratch_.writeTimeOf(L"SFFILES.BBS");
  scratch_.writeFile(L"SFFILES.BBS", "new list of 20 bytes");
  scratch_.setWriteTime(L"SFFILES.BBS", written);
  EXPECT_EQ(replace("SFFILES.BBS", "rewritten", ReplaceTarget::kList, &before),
            ReplaceOutcome::kTargetChanged);
  EXPECT_EQ(scratch_.readFile(L"SFFILES.BBS"), "new list of 20 bytes");
  EXPECT_EQ(leftovers(), std::vector<std::string>());
}

// Windows tells who has a file open for writing: an open that shares
// reading but not writing is refused then. So a list another program holds
// open for writing (a board appending uploads) counts as changed, before
// anything is renamed or written, on the replacement's road and on the
// in-place one (other hard links), and is left exactly as it is.
TEST_F(Win32ReplacementTest, AListHeldOpenForWritingIsLeftAsItIs) {
  struct Holder {
    const char* what;
    DWORD share;
    bool inAnotherProcess;
  };
  const DWORD readWrite = FILE_SHARE_READ | FILE_SHARE_WRITE;
  for (const Holder& holder :
       {Holder{"sharing reading and writing", readWrite, false},
        Holder{"sharing everything", readWrite | FILE_SHARE_DELETE, false},
        Holder{"sharing nothing", 0, false}, Holder{"in another process", readWrite, true}}) {
    for (bool linked : {false, true}) {
      DeleteFileW((scratch_ / L"OTHER.BBS").c_str());
      scratch_.writeFile(L"SFFILES.BBS", "old");
      if (linked) {
        ASSERT_TRUE(CreateHardLinkW((scratch_ / L"OTHER.BBS").c_str(),
                                    names("SFFILES.BBS").host->c_str(), nullptr));
      }
      const FileStamp stamp = stampOf("SFFILES.BBS");
      auto out = start("SFFILES.BBS", "SFFILES.BBS", ReplaceTarget::kList);
      out->write("new", 3);
      std::optional<IdleProcess> other;
      {
        UniqueHandle writer =
            openAsAnotherProgram("SFFILES.BBS", GENERIC_READ | GENERIC_WRITE, holder.share);
        if (holder.inAnotherProcess) other.emplace().take(std::move(writer));
        EXPECT_EQ(commit(*out, &stamp), ReplaceOutcome::kTargetChanged)
            << holder.what << ", linked " << linked;
      }
      out.reset();
      EXPECT_EQ(scratch_.readFile(L"SFFILES.BBS"), "old") << holder.what;
      EXPECT_EQ(leftovers(), std::vector<std::string>()) << holder.what;
    }
  }
}

// A program that reads the list and keeps others from writing it: Windows
// will not replace the list, nor let it be written in place, so the run
// stops there with the system's reason and the list untouched; a backup
// held so cannot be replaced either.
TEST_F(Win32ReplacementTest, AFileHeldOpenAgainstWritersStopsTheRunUntouched) {
  scratch_.writeFile(L"SFFILES.BBS", "old");
  scratch_.writeFile(L"SFFILES.BAK", "old backup");
  scratch_.writeFile(L"BACKUP", "old");
  const UniqueHandle list = openAsAnotherProgram("SFFILES.BBS", GENERIC_READ, FILE_SHARE_READ);
  const UniqueHandle backup = openAsAnotherProgram("SFFILES.BAK", GENERIC_READ, FILE_SHARE_READ);
  const std::string sharing = systemReason(ERROR_SHARING_VIOLATION);
  expectFailureStarting([&] { replace("SFFILES.BBS", "new"); },
                        "the new list " + about("SFFILES.BBS") + ": open: " + sharing);
  expectFailureStarting(
      [&] { replace("SFFILES.BAK", "new", ReplaceTarget::kBackup, nullptr, "SFFILES.BBS"); },
      "the backup " + about("SFFILES.BAK") + ": replace: " + sharing);
  EXPECT_EQ(scratch_.readFile(L"SFFILES.BBS"), "old");
  EXPECT_EQ(scratch_.readFile(L"SFFILES.BAK"), "old backup");
  EXPECT_EQ(leftovers(), std::vector<std::string>());
}

// The in-place road marks its complete new content ready, bound to the
// list it was made for, before the list is touched, and so does the
// replacement's, since ReplaceFileW takes the old list away before the new
// one has its name; a run that finds the runner's mark finishes the
// rewrite first, whichever road was stopped: from the newest mark when
// there are several, the others removed, and never with the binding.
TEST_F(Win32ReplacementTest, AReadyMarkIsFinishedWhereverTheRunStopped) {
  const std::wstring mark = readyNameFor(L"SFFILES.BBS", 16);
  EXPECT_EQ(mark.rfind(L".SFFILES.BBS.kelvato-ready-16-", 0), 0u);
  const std::wstring older = L".SFFILES.BBS.kelvato-ready-999999-0123abcd";
  // Stopped while the list was written in place, after an older mark.
  scratch_.writeFile(L"SFFILES.BBS", "the wh");
  plantMark(older, "an older new list");
  plantMark(mark, "the whole new list");
  {
    const UniqueHandle aged(CreateFileW((scratch_ / older).c_str(), FILE_WRITE_ATTRIBUTES,
                                        kShareAll, nullptr, OPEN_EXISTING, 0, nullptr));
    const FILETIME longAgo{.dwLowDateTime = 0x256D4000, .dwHighDateTime = 0x01BF53EB};  // 2000
    ASSERT_TRUE(SetFileTime(aged.get(), nullptr, nullptr, &longAgo));
  }
  EXPECT_EQ(finish("sffiles.bbs"), InterruptedRewrite::kFinished);
  EXPECT_EQ(scratch_.readFile(L"SFFILES.BBS"), "the whole new list");
  EXPECT_EQ(leftovers(), std::vector<std::string>());
  EXPECT_EQ(finish("sffiles.bbs"), InterruptedRewrite::kNone);
  // Stopped inside ReplaceFileW: no list, the mark whole, its binding cut
  // off before ReplaceFileW took it (or not yet).
  for (bool bound : {false, true}) {
    ASSERT_TRUE(DeleteFileW(names("SFFILES.BBS").host->c_str()));
    if (bound) {
      plantMark(mark, "the newer list");
    } else {
      scratch_.writeFile(mark, "the newer list");
    }
    EXPECT_EQ(finish("sffiles.bbs"), InterruptedRewrite::kFinished) << bound;
    EXPECT_EQ(scratch_.readFile(L"SFFILES.BBS"), "the newer list") << bound;
    EXPECT_EQ(entryAt(scratch_ / L"sffiles.bbs")->name, L"SFFILES.BBS") << "the mark's spelling";
    EXPECT_EQ(leftovers(), std::vector<std::string>());
  }
  // A folder of the mark's pattern is nobody's mark, nor a file at the
  // fixed name marks once had.
  scratch_.makeFolder(mark);
  scratch_.writeFile(L".SFFILES.BBS.kelvato-ready", "planted");
  EXPECT_EQ(finish("sffiles.bbs"), InterruptedRewrite::kNone);
  EXPECT_TRUE(scratch_.exists(mark));
  EXPECT_EQ(scratch_.readFile(L".SFFILES.BBS.kelvato-ready"), "planted");
  EXPECT_EQ(scratch_.readFile(L"SFFILES.BBS"), "the newer list");
  EXPECT_EQ(finishWin32InterruptedRewrite({"NUL", std::nullopt}, notices_),
            InterruptedRewrite::kNone);
  EXPECT_EQ(notices(), std::vector<std::string>());
}

// A mark is finished only over the list it was made for, as a stop could
// have left it: untouched, emptied, or holding a beginning of the new
// content. Anything else was written since (the board appended an upload
// after the stop, another file took the list's name, the mark is an older
// run's without a binding): the list stays as it is and the new content is
// kept under a name the notice gives, for the sysop.
TEST_F(Win32ReplacementTest, AMarkWhoseListWasWrittenSinceIsSetAsideAndTheListKept) {
  const std::string content = "HEADER\r\nA.ZIP 1\r\nB.ZIP 2\r\n";
  const std::wstring mark = L".SFFILES.BBS.kelvato-ready-999999-0123abcd";
  const struct {
    const char* what;
    std::string listNow;  // what the list holds when the next run comes
    bool bound;
    bool otherFile;
    InterruptedRewrite outcome;
  } cases[] = {
      {"untouched", "old list", true, false, InterruptedRewrite::kFinished},
      {"emptied", "", true, false, InterruptedRewrite::kFinished},
      {"written part of the way", "HEADER\r\nA.Z", true, false, InterruptedRewrite::kFinished},
      {"emptied, then an upload appended", "C.ZIP 3\r\n", true, false,
       InterruptedRewrite::kSetAside},
      {"part written, then an upload", "HEADER\r\nC.ZIP 3\r\n", true, false,
       InterruptedRewrite::kSetAside},
      {"longer than the new list", content + "C.ZIP 3\r\n", true, false,
       InterruptedRewrite::kSetAside},
      {"another file at the list's name", "", true, true, InterruptedRewrite::kSetAside},
      {"a mark without a binding", "", false, false, InterruptedRewrite::kSetAside},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::wstring& name : unfinished()) DeleteFileW((scratch_ / name).c_str());
    scratch_.writeFile(L"SFFILES.BBS", "old list");
    if (c.bound) {
      plantMark(mark, content);
    } else {
      scratch_.writeFile(mark, content);
    }
    if (c.otherFile) {
      scratch_.writeFile(L"OTHER", "");
      ASSERT_TRUE(MoveFileExW((scratch_ / L"OTHER").c_str(), (scratch_ / L"SFFILES.BBS").c_str(),
                              MOVEFILE_REPLACE_EXISTING));
    }
    if (c.listNow != "old list") scratch_.writeFile(L"SFFILES.BBS", c.listNow);
    EXPECT_EQ(finish("SFFILES.BBS"), c.outcome);
    const std::vector<std::string> notes = notices();
    if (c.outcome == InterruptedRewrite::kFinished) {
      EXPECT_EQ(scratch_.readFile(L"SFFILES.BBS"), content);
      EXPECT_EQ(leftovers(), std::vector<std::string>());
      EXPECT_EQ(notes, std::vector<std::string>());
      continue;
    }
    EXPECT_EQ(scratch_.readFile(L"SFFILES.BBS"), c.listNow);
    const std::vector<std::wstring> kept = unfinished();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(scratch_.readFile(kept[0]), content) << "the new list, without its binding";
    EXPECT_EQ(leftovers(), std::vector<std::string>{cp437FromWide(kept[0])}) << "no mark is left";
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0], about("SFFILES.BBS") +
                            ": written since a run was killed while rewriting it, so left as it "
                            "now is; the new list that run had made is kept as " +
                            cp437FromWide(scratch_ / kept[0]));
  }
}

// A mark that a live run holds is its run's: the list and the mark are
// left alone, and so is a temporary it holds, whatever its process number
// says; once let go, they are a stopped run's.
TEST_F(Win32ReplacementTest, ALiveRunsMarkAndTemporariesAreLeftAlone) {
  scratch_.writeFile(L"SFFILES.BBS", "");
  const std::wstring mark = L".SFFILES.BBS.kelvato-ready-999999-0123abcd";
  const std::wstring temporary = L".SFFILES.BBS.kelvato-999998-0123abcd";
  plantMark(mark, "the whole new list");
  scratch_.writeFile(temporary, "on its way");
  {
    const IdleProcess live;
    for (const std::wstring& held : {mark, temporary}) {
      UniqueHandle hold = openHeld(scratch_ / held);
      ASSERT_TRUE(hold.valid());
      live.take(std::move(hold));
    }
    EXPECT_EQ(finish("SFFILES.BBS"), InterruptedRewrite::kInProgress);
    EXPECT_EQ(scratch_.readFile(L"SFFILES.BBS"), "");
    EXPECT_TRUE(scratch_.exists(mark));
    EXPECT_TRUE(scratch_.exists(temporary));
    { auto out = start("SFFILES.BBS", "SFFILES.BBS", ReplaceTarget::kList); }
    EXPECT_TRUE(scratch_.exists(temporary)) << "nor does a replacement's tidy take it";
  }
  EXPECT_EQ(finish("SFFILES.BBS"), InterruptedRewrite::kFinished);
  EXPECT_EQ(scratch_.readFile(L"SFFILES.BBS"), "the whole new list");
  EXPECT_EQ(leftovers(), std::vector<std::string>()) << "the gone run's temporary went too";
}

// A backup that is a second name of the list (a sysop's mklink /h) is
// replaced by a file of its own: the list keeps its bytes whatever happens
// to it later, and a notice says so.
TEST_F(Win32ReplacementTest, ABackupThatIsTheListItselfBecomesAFileOfItsOwn) {
  scratch_.writeFile(L"LIST.BBS", "the list");
  ASSERT_TRUE(
      CreateHardLinkW(names("LIST.BAK").host->c_str(), names("LIST.BBS").host->c_str(), nullptr));
  EXPECT_EQ(replace("LIST.BAK", "the list", ReplaceTarget::kBackup, nullptr, "LIST.BBS"),
            ReplaceOutcome::kReplaced);
  const FileStamp list = stampOf("LIST.BBS");
  EXPECT_NE(stampOf("LIST.BAK").file, list.file);
  EXPECT_EQ(informationAt(*names("LIST.BBS").host)->nNumberOfLinks, 1u);
  EXPECT_EQ(scratch_.readFile(L"LIST.BBS"), "the list");
  EXPECT_EQ(notices(), std::vector<std::string>{
                           describe(FileNames{"LIST.BAK", scratch_ / L"LIST.BAK"}) +
                           ": it was a second name of the list itself; the backup is a file of "
                           "its own now"});
}

// A list that comes out the same is never replaced, so the run's first
// look at it removes what a gone run left, mark or none.
TEST_F(Win32ReplacementTest, FinishingRemovesWhatAGoneRunLeftWithoutAMark) {
  scratch_.writeFile(L"SFFILES.BBS", "list");
  const std::wstring gone = L".SFFILES.BBS.kelvato-999999-0123abcd";
  scratch_.writeFile(gone, "left");
  EXPECT_EQ(finish("sffiles.bbs"), InterruptedRewrite::kNone);
  EXPECT_FALSE(scratch_.exists(gone));
  EXPECT_EQ(scratch_.readFile(L"SFFILES.BBS"), "list");
}

// Every failure names which file was being written and the system's reason.
TEST_F(Win32ReplacementTest, FailuresSayWhichFileAndWhy) {
  scratch_.writeFile(L"LIST.BBS", "list");
  scratch_.makeFolder(L"LIST.BAK");
  expectFailureStarting(
      [&] { replace("LIST.BAK", "x", ReplaceTarget::kBackup, nullptr, "LIST.BBS"); },
      "the backup " + about("LIST.BAK") + ": replace: " + systemReason(ERROR_ACCESS_DENIED));
  EXPECT_EQ(leftovers(), std::vector<std::string>());
  EXPECT_EQ(describe(FileNames{
                .dos = std::string("C:\\A\0B", 6), .host = std::nullopt, .role = "the backup"}),
            "the backup C:\\A\\0B");
}

// Where the system makes symbolic links (wine does not), a list that is one
// is replaced where it leads and the link stays; a backup's link is replaced.
TEST_F(Win32ReplacementTest, LinksAtAListAndAtABackup) {
  scratch_.makeFolder(L"real");
  scratch_.writeFile(L"real\\FILES.TXT", "old");
  scratch_.writeFile(L"elsewhere", "precious");
  const DWORD flags = SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
  CreateSymbolicLinkW((scratch_ / L"SFFILES.BBS").c_str(), (scratch_ / L"real\\FILES.TXT").c_str(),
                      flags);
  CreateSymbolicLinkW((scratch_ / L"SFFILES.BAK").c_str(), (scratch_ / L"elsewhere").c_str(),
                      flags);
  const DWORD listLink = attributesOf("SFFILES.BBS");
  if (listLink == INVALID_FILE_ATTRIBUTES || (listLink & FILE_ATTRIBUTE_REPARSE_POINT) == 0 ||
      (attributesOf("SFFILES.BAK") & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    GTEST_SKIP() << "this system makes no symbolic links here";
  }
  EXPECT_EQ(replace("SFFILES.BBS", "new"), ReplaceOutcome::kReplaced);
  EXPECT_NE(attributesOf("SFFILES.BBS") & FILE_ATTRIBUTE_REPARSE_POINT, 0u) << "the link stays";
  EXPECT_EQ(scratch_.readFile(L"real\\FILES.TXT"), "new");
  EXPECT_EQ(replace("SFFILES.BAK", "copy", ReplaceTarget::kBackup, nullptr, "SFFILES.BBS"),
            ReplaceOutcome::kReplaced);
  EXPECT_EQ(attributesOf("SFFILES.BAK") & FILE_ATTRIBUTE_REPARSE_POINT, 0u) << "a file of its own";
  EXPECT_EQ(scratch_.readFile(L"elsewhere"), "precious");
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
