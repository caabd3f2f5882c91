// The rights of the files a run works on and of the people around it, with
// real processes: a list its runner may not write (also where a run would
// leave it as it is), another owner's list, ACLs and attributes, another
// user's link into a root-only directory, files at the old fixed temporary
// names, reasons on standard error, a board holding a list open, and
// temporaries no one else can open. The cases of an ordinary user run the
// program as "nobody".
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "owned_board.h"
#include "program_run.h"
#include "scratch_board.h"
#include "test_support/as_user.h"
#include "test_support/board_text.h"

namespace kelvato::e2e {
namespace {

namespace fs = std::filesystem;
using support::areaRecord;
using support::crlfLines;
using support::entryLine;
using support::kOrdinaryGroup;
using support::kOrdinaryUser;

constexpr uid_t kThirdUser = 1234;  // neither root nor the runner
constexpr std::string_view kCriticalScreen = "A critical ERROR has occured.";
constexpr std::string_view kMissingScreen = "SFFILES.BBS NOT FOUND For Area Files";
constexpr std::string_view kChangedNotice = "changed while it was processed; left as it now is";

/// How `program`'s standard-error lines about area 1 begin.
std::string areaPrefix(const std::string& program) {
  return fs::path(program).filename().string() + ": area 1: ";
}

std::string areaLine(const std::string& program, const std::string& text) {
  return areaPrefix(program) + text + "\n";
}

/// The line that ends the standard error of a run stopped at its one area.
std::string stopLine(const std::string& program) {
  return fs::path(program).filename().string() + ": the run stopped at area 1, the last\n";
}

/// One area "Files" at C:\FILES\ over a scratch board every user may enter.
class RightsBoard {
 public:
  RightsBoard() {
    fs::permissions(board.root(), fs::perms::owner_all | fs::perms::group_read |
                                      fs::perms::group_exec | fs::perms::others_read |
                                      fs::perms::others_exec);
    board.write("SF/SFFAREA.DAT", areaRecord("Files", "C:\\FILES\\"));
    board.makeDirectory("FILES");
  }

  std::string path(const std::string& relative) const { return board / relative; }

  void own(const std::string& relative, uid_t user, gid_t group, mode_t mode) const {
    e2e::own(path(relative), user, group, mode);
  }
  struct stat statOf(const std::string& relative) const {
    return e2e::statOf(path(relative));
  }

  /// A run over the board as `user` (its group the same), else as root.
  /// An ordinary user's run is over a board of its own: SFFAREA.DAT and
  /// its directory become the user's, so the run makes the board's lock
  /// file as the board's owner does.
  StartOptions options(std::optional<uid_t> user = std::nullopt) const {
    StartOptions how;
    how.environment = {
        {"SFPATH", "C:\\SF"}, {"KELVATO_DRIVE_C", board.root().string()}, {"PATH", kPath}};
    how.directory = board.root().string();
    if (user) {
      for (const char* own : {"SF", "SF/SFFAREA.DAT"}) {
        EXPECT_EQ(lchown(path(own).c_str(), *user, *user), 0) << own;
      }
      how.userId = *user;
      how.groupId = *user;
    }
    return how;
  }

  /// The names in `relative`, sorted.
  std::vector<std::string> names(const std::string& relative) const {
    return sortedNames(board.root() / relative);
  }

  /// The names in `relative` the program makes for itself.
  std::vector<std::string> temporaries(const std::string& relative) const {
    std::vector<std::string> found;
    for (const std::string& name : names(relative)) {
      if (contains(name, ".kelvato-")) found.push_back(name);
    }
    return found;
  }

  ScratchBoard board;
};

/// Cases run by both programs.
class RightsTest : public ::testing::TestWithParam<std::string>, public RightsBoard {
 protected:
  const std::string& program() const { return GetParam(); }
  /// The program's standard-error line about area 1.
  std::string line(const std::string& text) const { return areaLine(program(), text); }
  std::string stopped() const { return stopLine(program()); }
};

/// Cases of a table, each run by both programs.
template <class Row>
class RightsTable : public ::testing::TestWithParam<std::tuple<Row, std::string>>,
                    public RightsBoard {
 protected:
  const Row& row() const { return std::get<0>(this->GetParam()); }
  const std::string& program() const { return std::get<1>(this->GetParam()); }
  std::string line(const std::string& text) const { return areaLine(program(), text); }
  std::string stopped() const { return stopLine(program()); }
};

const auto kPrograms = ::testing::Values(std::string(KELVATO2_PATH), std::string(KELVATO1_PATH));

template <class Row>
std::string rowAndProgram(const ::testing::TestParamInfo<std::tuple<Row, std::string>>& info) {
  return std::string(std::get<0>(info.param).name) + "_" +
         fs::path(std::get<1>(info.param)).filename().string();
}

std::string programName(const ::testing::TestParamInfo<std::string>& info) {
  return fs::path(info.param).filename().string();
}

// --- The right to write is the list's -----------------------------------

struct Unwritable {
  const char* name;
  uid_t owner;
  mode_t mode;
};
void PrintTo(const Unwritable& row, std::ostream* out) { *out << row.name; }

using UnwritableList = RightsTable<Unwritable>;

// A list frozen read-only by its owner, and root's list in the runner's own
// directory: writing in place would be refused, so the rename is too.
TEST_P(UnwritableList, IsRefusedWithTheCriticalScreenAndKept) {
  own("FILES", kOrdinaryUser, kOrdinaryGroup, 0755);
  board.write("FILES/SFFILES.BBS", kList);
  own("FILES/SFFILES.BBS", row().owner, row().owner, row().mode);
  StartedProgram run(program(), options(kOrdinaryUser));
  EXPECT_EQ(run.wait(), 3) << run.errors();
  EXPECT_TRUE(contains(run.output(), kCriticalScreen)) << run.output();
  // Root's list also has a backup of the runner's, which says so first.
  EXPECT_TRUE(
      run.errors().ends_with(line("the new list C:\\FILES\\sffiles.bbs (" +
                                  path("FILES/SFFILES.BBS") + "): write: Permission denied") +
                             stopped()))
      << run.errors();
  EXPECT_EQ(board.read("FILES/SFFILES.BBS"), kList);
  const struct stat after = statOf("FILES/SFFILES.BBS");
  EXPECT_EQ(after.st_uid, row().owner);
  EXPECT_EQ(after.st_mode & 07777, row().mode);
  EXPECT_EQ(temporaries("FILES"), std::vector<std::string>());
}

INSTANTIATE_TEST_SUITE_P(
    Lists, UnwritableList,
    ::testing::Combine(::testing::Values(Unwritable{"ReadOnlyOfTheRunner", kOrdinaryUser, 0444},
                                         Unwritable{"OfRootInTheRunnersDirectory", kRoot, 0644}),
                       kPrograms),
    rowAndProgram<Unwritable>);

// --- A list that would come out the same is refused all the same -----------

struct Refused {
  const char* name;
  mode_t listMode;
  mode_t backupMode;
  mode_t directoryMode;
};
void PrintTo(const Refused& row, std::ostream* out) { *out << row.name; }

/// The area's list and backup with their bytes, owned by the runner, under
/// the row's modes.
void refusedBoard(RightsBoard& board, const Refused& row, const std::string& list,
                  const std::string& backup) {
  board.own("FILES", kOrdinaryUser, kOrdinaryGroup, 0755);
  board.board.write("FILES/SFFILES.BBS", list);
  board.board.write("FILES/SFFILES.BAK", backup);
  board.own("FILES/SFFILES.BBS", kOrdinaryUser, kOrdinaryGroup, row.listMode);
  board.own("FILES/SFFILES.BAK", kOrdinaryUser, kOrdinaryGroup, row.backupMode);
  board.own("FILES", kOrdinaryUser, kOrdinaryGroup, row.directoryMode);
}

/// Standard error with the board's directory and the temporaries' own
/// parts of their names the same for every run.
std::string alike(std::string errors, const RightsBoard& board) {
  for (std::size_t at; (at = errors.find(board.board.path())) != std::string::npos;) {
    errors.replace(at, board.board.path().size(), "<board>");
  }
  constexpr std::string_view kTemporary = ".kelvato-";
  for (std::size_t at = errors.find(kTemporary); at != std::string::npos;
       at = errors.find(kTemporary, at + 1)) {
    const std::size_t from = at + kTemporary.size();
    const std::size_t end = errors.find_first_not_of("0123456789abcdef-", from);
    errors.replace(from, end - from, "*");
  }
  return errors;
}

using RefusedWhenSettled = RightsTable<Refused>;

// A board its owner's runs have settled, so that a run would leave the list
// and its backup as they are, then made read-only where the row says: the
// run ends exactly as one over the same board whose list has changed, on
// the critical screen with status 3, whatever it would have left alone.
TEST_P(RefusedWhenSettled, EndsAsARunOverAListThatChanged) {
  own("FILES", kOrdinaryUser, kOrdinaryGroup, 0755);
  board.write("FILES/SFFILES.BBS", kList);
  own("FILES/SFFILES.BBS", kOrdinaryUser, kOrdinaryGroup, 0644);
  for (int run = 0; run < 2; ++run) {
    StartedProgram settling(program(), options(kOrdinaryUser));
    ASSERT_EQ(settling.wait(), 0) << settling.errors();
  }
  const std::string settled = board.read("FILES/SFFILES.BBS");
  ASSERT_TRUE(isRewritten(settled));
  ASSERT_EQ(board.read("FILES/SFFILES.BAK"), settled);
  refusedBoard(*this, row(), settled, settled);
  const struct stat before = statOf("FILES/SFFILES.BBS");

  RightsBoard changed;
  refusedBoard(changed, row(), kList, settled);
  StartedProgram overChanged(program(), changed.options(kOrdinaryUser));
  const int changedStatus = overChanged.wait();

  StartedProgram run(program(), options(kOrdinaryUser));
  EXPECT_EQ(run.wait(), 3) << run.errors();
  EXPECT_EQ(changedStatus, 3) << overChanged.errors();
  EXPECT_TRUE(contains(run.output(), kCriticalScreen)) << run.output();
  EXPECT_EQ(run.output(), overChanged.output());
  EXPECT_EQ(alike(run.errors(), *this), alike(overChanged.errors(), changed));
  EXPECT_TRUE(run.errors().ends_with(stopped())) << run.errors();
  EXPECT_EQ(board.read("FILES/SFFILES.BBS"), settled);
  EXPECT_EQ(board.read("FILES/SFFILES.BAK"), settled);
  const struct stat after = statOf("FILES/SFFILES.BBS");
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mode & 07777, row().listMode);
  EXPECT_EQ(temporaries("FILES"), std::vector<std::string>());
}

INSTANTIATE_TEST_SUITE_P(
    Settled, RefusedWhenSettled,
    ::testing::Combine(::testing::Values(Refused{"ReadOnlyList", 0444, 0644, 0755},
                                         Refused{"ReadOnlyListAndBackup", 0444, 0444, 0755},
                                         Refused{"ReadOnlyAreaDirectory", 0644, 0644, 0555}),
                       kPrograms),
    rowAndProgram<Refused>);

// --- Everything of the list is kept ---------------------------------------

/// An access ACL giving user 65534 read and write (the kernel's xattr form).
std::string namedUserAcl() {
  struct Entry {
    std::uint16_t tag, perm;
    std::uint32_t id;
  };
  const std::uint32_t version = 2;
  const Entry entries[] = {
      {0x01, 6, ~0U}, {0x02, 6, kOrdinaryUser}, {0x04, 4, ~0U}, {0x10, 6, ~0U}, {0x20, 0, ~0U}};
  std::string acl(reinterpret_cast<const char*>(&version), sizeof version);
  acl.append(reinterpret_cast<const char*>(entries), sizeof entries);
  return acl;
}

std::optional<std::string> attribute(const std::string& path, const char* name) {
  char value[512];
  const ssize_t size = getxattr(path.c_str(), name, value, sizeof value);
  if (size < 0) return std::nullopt;
  return std::string(value, static_cast<std::size_t>(size));
}

TEST_P(RightsTest, TheListAndItsBackupKeepTheAclAndAttributes) {
  board.write("FILES/SFFILES.BBS", kList);
  own("FILES/SFFILES.BBS", kThirdUser, 5678, 0640);
  const std::string list = path("FILES/SFFILES.BBS");
  const std::string acl = namedUserAcl();
  ASSERT_EQ(setxattr(list.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0), 0);
  ASSERT_EQ(setxattr(list.c_str(), "user.x", "kept", 4, 0), 0);
  const struct stat before = statOf("FILES/SFFILES.BBS");
  StartedProgram run(program(), options());
  EXPECT_EQ(run.wait(), 0) << run.errors();
  EXPECT_EQ(run.errors(), "");
  EXPECT_TRUE(isRewritten(board.read("FILES/SFFILES.BBS")));
  EXPECT_EQ(board.read("FILES/SFFILES.BAK"), kList);
  for (const char* file : {"FILES/SFFILES.BBS", "FILES/SFFILES.BAK"}) {
    EXPECT_EQ(attribute(path(file), "system.posix_acl_access"), acl) << file;
    EXPECT_EQ(attribute(path(file), "user.x"), "kept") << file;
  }
  const struct stat after = statOf("FILES/SFFILES.BBS");
  EXPECT_NE(after.st_ino, before.st_ino) << "replaced, not written in place";
  EXPECT_EQ(after.st_uid, kThirdUser);
  EXPECT_EQ(after.st_gid, 5678u);
  EXPECT_EQ(after.st_mode & 07777, before.st_mode & 07777);
}

// --- Another user's link leads nowhere ------------------------------------

// An ordinary user who may write an area directory links its list to a
// root-only file; a root run (cron) neither follows it nor touches what
// stands beside the file.
TEST_P(RightsTest, AnotherUsersLinkIntoARootOnlyDirectoryIsNotFollowed) {
  board.write("SECRET/data.bbs", kList);
  board.write("SECRET/data.$$$", "root's");
  own("SECRET", kRoot, kRoot, 0700);
  own("FILES", kOrdinaryUser, kOrdinaryGroup, 0755);
  const std::string target = path("SECRET/data.bbs");
  const std::string link = path("FILES/sffiles.bbs");
  ASSERT_EQ(support::runAs(kOrdinaryUser, kOrdinaryGroup,
                           [&] { return symlink(target.c_str(), link.c_str()) == 0 ? 0 : 1; }),
            0);
  StartedProgram run(program(), options());
  EXPECT_EQ(run.wait(), 0) << run.errors();
  EXPECT_TRUE(contains(run.output(), kMissingScreen)) << run.output();
  EXPECT_EQ(run.errors(), line("C:\\FILES\\sffiles.bbs (" + link +
                               "): open: symbolic link owned by another user; area skipped"));
  EXPECT_EQ(board.read("SECRET/data.bbs"), kList);
  EXPECT_EQ(board.read("SECRET/data.$$$"), "root's");
  EXPECT_EQ(names("SECRET"), (std::vector<std::string>{"data.$$$", "data.bbs"}));
  EXPECT_EQ(names("FILES"), std::vector<std::string>{"sffiles.bbs"}) << "no copy of root's file";
}

// --- The program deletes only what it created -----------------------------

struct FixedNames {
  const char* name;
  std::optional<uid_t> runner;
  mode_t directoryMode;
};
void PrintTo(const FixedNames& row, std::ostream* out) { *out << row.name; }

using FilesAtTheOldNames = RightsTable<FixedNames>;

// Files at sffiles.$$$ and SFFILES.$$$ are never removed, whoever owns
// them, and one another user planted in a sticky directory, which the
// runner could not remove, does not stop the run.
TEST_P(FilesAtTheOldNames, AreNeverRemovedAndBlockNothing) {
  board.write("FILES/SFFILES.BBS", kList);
  board.write("FILES/sffiles.$$$", "root's");
  board.write("FILES/SFFILES.$$$", "someone's");
  own("FILES", kRoot, kRoot, row().directoryMode);
  const uid_t listOwner = row().runner.value_or(kRoot);
  own("FILES/SFFILES.BBS", listOwner, listOwner, 0644);
  own("FILES/sffiles.$$$", kRoot, kRoot, 0644);
  own("FILES/SFFILES.$$$", kThirdUser, kThirdUser, 0644);
  StartedProgram run(program(), options(row().runner));
  EXPECT_EQ(run.wait(), 0) << run.errors();
  EXPECT_EQ(run.errors(), "");
  EXPECT_TRUE(isRewritten(board.read("FILES/SFFILES.BBS")));
  EXPECT_EQ(board.read("FILES/SFFILES.BAK"), kList);
  EXPECT_EQ(board.read("FILES/sffiles.$$$"), "root's");
  EXPECT_EQ(board.read("FILES/SFFILES.$$$"), "someone's");
  EXPECT_EQ(statOf("FILES/SFFILES.$$$").st_uid, kThirdUser);
  EXPECT_EQ(temporaries("FILES"), std::vector<std::string>());
}

INSTANTIATE_TEST_SUITE_P(
    Runners, FilesAtTheOldNames,
    ::testing::Combine(::testing::Values(FixedNames{"Root", std::nullopt, 0755},
                                         FixedNames{"AnOrdinaryUserInAStickyDirectory",
                                                    kOrdinaryUser, 01777}),
                       kPrograms),
    rowAndProgram<FixedNames>);

struct PlantedMarks {
  const char* name;
  std::optional<uid_t> runner;  // else root
  uid_t planter;
};
void PrintTo(const PlantedMarks& row, std::ostream* out) { *out << row.name; }

using PlantedReadyMarks = RightsTable<PlantedMarks>;

// Another user plants ready marks beside a list in a sticky directory: one
// at the name marks once had, one of today's pattern with a run that is
// gone. Neither is used, removed or in the way: the list, which has a
// second name and so goes in place, is rewritten from its own entries.
TEST_P(PlantedReadyMarks, AreNeverUsedNorRemovedAndBlockNothing) {
  const uid_t runner = row().runner.value_or(kRoot);
  board.write("FILES/SFFILES.BBS", kList);
  own("FILES", kRoot, kRoot, 01777);
  own("FILES/SFFILES.BBS", runner, runner, 0644);
  ASSERT_EQ(link(path("FILES/SFFILES.BBS").c_str(), path("FILES/OTHER.BBS").c_str()), 0);
  const std::vector<std::string> planted = {".SFFILES.BBS.kelvato-ready",
                                            ".SFFILES.BBS.kelvato-ready-999999-0123abcd"};
  for (const std::string& name : planted) {
    const std::string at = path("FILES/" + name);
    ASSERT_EQ(support::runAs(row().planter, row().planter,
                             [&] {
                               std::ofstream(at, std::ios::binary) << "planted";
                               return chmod(at.c_str(), 0644) == 0 ? 0 : 1;
                             }),
              0)
        << name;
  }
  StartedProgram run(program(), options(row().runner));
  EXPECT_EQ(run.wait(), 0) << run.errors();
  EXPECT_EQ(run.errors(), line("the new list C:\\FILES\\sffiles.bbs (" + path("FILES/SFFILES.BBS") +
                               "): written in place: it has other hard links"));
  EXPECT_TRUE(isRewritten(board.read("FILES/SFFILES.BBS")));
  EXPECT_EQ(board.read("FILES/OTHER.BBS"), board.read("FILES/SFFILES.BBS"));
  EXPECT_EQ(board.read("FILES/SFFILES.BAK"), kList);
  for (const std::string& name : planted) {
    EXPECT_EQ(board.read("FILES/" + name), "planted") << name;
    EXPECT_EQ(statOf("FILES/" + name).st_uid, row().planter) << name;
  }
  EXPECT_EQ(temporaries("FILES"), planted);
}

INSTANTIATE_TEST_SUITE_P(
    Runners, PlantedReadyMarks,
    ::testing::Combine(::testing::Values(PlantedMarks{"Root", std::nullopt, kOrdinaryUser},
                                         PlantedMarks{"AnOrdinaryUser", kOrdinaryUser, kThirdUser}),
                       kPrograms),
    rowAndProgram<PlantedMarks>);

// --- Every reason names the system's reason -------------------------------

// A stale backup of root's in a sticky directory: an ordinary user may
// neither write nor replace it, and the line says what the system said.
TEST_P(RightsTest, AStaleBackupOfAnotherOwnerNamesTheSystemsReason) {
  board.write("FILES/SFFILES.BBS", kList);
  board.write("FILES/SFFILES.BAK", "stale");
  own("FILES", kRoot, kRoot, 01777);
  own("FILES/SFFILES.BBS", kOrdinaryUser, kOrdinaryGroup, 0644);
  own("FILES/SFFILES.BAK", kRoot, kRoot, 0644);
  StartedProgram run(program(), options(kOrdinaryUser));
  EXPECT_EQ(run.wait(), 3) << run.errors();
  EXPECT_TRUE(contains(run.output(), kCriticalScreen)) << run.output();
  // The kernel's own access check refuses the write (EACCES): the backup is
  // not taken to the rename, which would be refused for the sticky bit.
  EXPECT_EQ(run.errors(), line("the backup C:\\FILES\\sffiles.bak (" + path("FILES/SFFILES.BAK") +
                               "): write: Permission denied") +
                              stopped());
  EXPECT_EQ(board.read("FILES/SFFILES.BBS"), kList);
  EXPECT_EQ(board.read("FILES/SFFILES.BAK"), "stale");
  EXPECT_EQ(temporaries("FILES"), std::vector<std::string>());
}

// A NUL in an area's path is shown as \0, the line not cut there.
TEST_P(RightsTest, ANulInAnAreasPathIsShownNotCut) {
  board.write("SF/SFFAREA.DAT", areaRecord("Files", std::string("C:\\FI\0LES\\", 10)));
  StartedProgram run(program(), options());
  EXPECT_EQ(run.wait(), 0) << run.errors();
  EXPECT_TRUE(contains(run.output(), kMissingScreen)) << run.output();
  EXPECT_EQ(run.errors(),
            line("C:\\FI\\0LES\\sffiles.bbs: open: No such file or directory; SFPATH is C:\\SF, "
                 "from the environment; area skipped"));
}

/// A list of `bytes` or a little more: a banner, then entries.
std::string listOfSize(std::size_t bytes) {
  std::string list = "banner\r\n";
  for (int i = 0; list.size() < bytes; ++i) {
    list += entryLine("F" + std::to_string(i) + ".ZIP", "1,000") + "\r\n";
  }
  return list;
}

struct FullDisk {
  const char* name;
  const char* role;       // the file being written when the room ran out,
  const char* dosName;    // its DOS name
  const char* hostName;   // and the name its temporary is made beside
  std::size_t listBytes;  // the list's size
  long limit;             // RLIMIT_FSIZE, or the tmpfs's size
};
void PrintTo(const FullDisk& row, std::ostream* out) { *out << row.name; }

/// Whether `errors` is the line of a write to the temporary of `disk`'s
/// file that failed for `reason`, then the line of the stopped run.
::testing::AssertionResult namesTheFile(const std::string& errors, const std::string& program,
                                        const FullDisk& disk, const std::string& temporaryAt,
                                        const std::string& reason) {
  const std::string start = areaPrefix(program) + disk.role + " C:\\FILES\\" + disk.dosName + " (" +
                            temporaryAt + "/." + disk.hostName + ".kelvato-";
  const std::string end = "): write: " + reason + "\n" + stopLine(program);
  if (errors.starts_with(start) && errors.ends_with(end) &&
      errors.find('\n') == errors.size() - end.size() + end.find('\n')) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << errors << "is not " << start << "..." << end;
}

/// What stands at the backup's name after a run that ran out of room.
std::string backupAfter(const FullDisk& disk, const std::string& list) {
  return std::string(disk.role) == "the backup" ? "" : list;
}

// The new list of a 10,090-byte list is 10,635 bytes.
const FullDisk kFileSizeLimits[] = {
    {"TheBackup", "the backup", "sffiles.bak", "SFFILES.BAK", 10'090, 8 * 1024},
    {"TheNewList", "the new list", "sffiles.bbs", "SFFILES.BBS", 10'090, 10 * 1024},
};

using FileSizeLimit = RightsTable<FullDisk>;

// A write that finds no room says which file it was writing.
TEST_P(FileSizeLimit, TheLineSaysWhichFileWasBeingWritten) {
  const std::string list = listOfSize(row().listBytes);
  board.write("FILES/SFFILES.BBS", list);
  StartOptions how = options();
  how.fileSizeLimit = row().limit;
  StartedProgram run(program(), how);
  EXPECT_EQ(run.wait(), 3) << run.errors();
  EXPECT_TRUE(contains(run.output(), kCriticalScreen)) << run.output();
  EXPECT_TRUE(namesTheFile(run.errors(), program(), row(), path("FILES"), "File too large"));
  EXPECT_EQ(board.read("FILES/SFFILES.BBS"), list);
  EXPECT_EQ(board.read("FILES/SFFILES.BAK"), backupAfter(row(), list));
  EXPECT_EQ(temporaries("FILES"), std::vector<std::string>());
}

INSTANTIATE_TEST_SUITE_P(Writing, FileSizeLimit,
                         ::testing::Combine(::testing::ValuesIn(kFileSizeLimits), kPrograms),
                         rowAndProgram<FullDisk>);

/// A small tmpfs at a directory of the board, in a mount namespace of this
/// test process's own, so nothing of it outlives the test.
class SmallDisk {
 public:
  SmallDisk(const std::string& where, long bytes) : where_(where) {
    if (unshare(CLONE_NEWNS) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      error_ = errno;
      return;
    }
    const std::string size = "size=" + std::to_string(bytes);
    mounted_ = mount("tmpfs", where.c_str(), "tmpfs", 0, size.c_str()) == 0;
    if (!mounted_) error_ = errno;
  }
  ~SmallDisk() {
    if (mounted_) umount2(where_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  int error() const { return error_; }

 private:
  std::string where_;
  bool mounted_ = false;
  int error_ = 0;
};

// 64 KiB of disk: a 40,000-byte list leaves no room for its backup; one of
// 32,668 bytes has its backup, and no room for the new list.
const FullDisk kSmallDisks[] = {
    {"TheBackup", "the backup", "sffiles.bak", "SFFILES.BAK", 40'000, 64 * 1024},
    {"TheNewList", "the new list", "sffiles.bbs", "SFFILES.BBS", 32'668, 64 * 1024},
};

class RealFullDisk : public RightsTable<FullDisk> {
 protected:
  RealFullDisk() : disk(path("FILES"), row().limit) {}
  SmallDisk disk;  // unmounted before the board is removed
};

TEST_P(RealFullDisk, TheLineSaysWhichFileWasBeingWritten) {
  if (!disk.mounted()) GTEST_SKIP() << "no tmpfs here: " << std::strerror(disk.error());
  const std::string list = listOfSize(row().listBytes);
  board.write("FILES/SFFILES.BBS", list);
  StartedProgram run(program(), options());
  EXPECT_EQ(run.wait(), 3) << run.errors();
  EXPECT_TRUE(contains(run.output(), kCriticalScreen)) << run.output();
  EXPECT_TRUE(
      namesTheFile(run.errors(), program(), row(), path("FILES"), "No space left on device"));
  EXPECT_EQ(board.read("FILES/SFFILES.BBS"), list);
  EXPECT_EQ(board.read("FILES/SFFILES.BAK"), backupAfter(row(), list));
  EXPECT_EQ(temporaries("FILES"), std::vector<std::string>());
}

INSTANTIATE_TEST_SUITE_P(Writing, RealFullDisk,
                         ::testing::Combine(::testing::ValuesIn(kSmallDisks), kPrograms),
                         rowAndProgram<FullDisk>);

// --- A list another program holds open for writing ------------------------

/// Another process holding a file open for appending, as a board logging
/// uploads does, until told to append its line and end.
class HeldOpen {
 public:
  HeldOpen(const std::string& path, std::string line) {
    int ready[2];
    int go[2];
    if (pipe(ready) != 0 || pipe(go) != 0) throw std::runtime_error("pipe failed");
    child_ = fork();
    if (child_ < 0) throw std::runtime_error("fork failed");
    if (child_ == 0) {
      // Its own ends of the pipes only, so an ended test is seen as one.
      close(ready[0]);
      close(go[1]);
      const int fd = open(path.c_str(), O_WRONLY | O_APPEND);
      char byte = fd >= 0 ? 'r' : 'x';
      if (write(ready[1], &byte, 1) != 1 || fd < 0) _exit(2);
      if (read(go[0], &byte, 1) != 1) _exit(3);
      const bool written = write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
      _exit(written && close(fd) == 0 ? 0 : 4);
    }
    close(ready[1]);
    close(go[0]);
    go_ = go[1];
    char byte = 0;
    opened_ = read(ready[0], &byte, 1) == 1 && byte == 'r';
    close(ready[0]);
  }
  ~HeldOpen() {
    if (go_ >= 0) appendAndEnd();
  }
  bool opened() const { return opened_; }

  /// Appends the line and ends; true when that worked.
  bool appendAndEnd() {
    const char byte = 'g';
    const bool told = write(go_, &byte, 1) == 1;
    close(go_);
    go_ = -1;
    int status = 0;
    return waitpid(child_, &status, 0) == child_ && told && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
  }

 private:
  pid_t child_ = -1;
  int go_ = -1;
  bool opened_ = false;
};

// The board keeps the list open across the whole run: the list is left
// exactly as it is, so the line it appends afterwards is in the list.
TEST_P(RightsTest, AListHeldOpenForWritingIsLeftAsItIs) {
  board.write("FILES/SFFILES.BBS", kList);
  const std::string upload = entryLine("NEW.ZIP", "1,000", "Uploaded") + "\r\n";
  HeldOpen uploads(path("FILES/SFFILES.BBS"), upload);
  ASSERT_TRUE(uploads.opened());
  const ino_t inode = statOf("FILES/SFFILES.BBS").st_ino;
  StartedProgram run(program(), options());
  EXPECT_EQ(run.wait(), 0) << run.errors();
  EXPECT_EQ(run.errors(), line("C:\\FILES\\sffiles.bbs: " + std::string(kChangedNotice)));
  EXPECT_EQ(board.read("FILES/SFFILES.BBS"), kList);
  EXPECT_EQ(statOf("FILES/SFFILES.BBS").st_ino, inode);
  EXPECT_EQ(board.read("FILES/SFFILES.BAK"), kList);
  ASSERT_TRUE(uploads.appendAndEnd());
  EXPECT_EQ(board.read("FILES/SFFILES.BBS"), kList + upload);
  EXPECT_EQ(temporaries("FILES"), std::vector<std::string>());
}

// --- Private from the first byte ------------------------------------------

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A private list of root's: every temporary is created exclusively and
// private (never through a wider mode, never over another's file), and is
// never given more than the list has.
TEST_P(RightsTest, ThePrivateListsTemporariesAreNeverOpenToOthers) {
  board.write("FILES/SFFILES.BBS", kList);
  own("FILES/SFFILES.BBS", kRoot, kRoot, 0600);
  const std::string trace = path("trace");
  StartOptions how = options();
  how.arguments = {
      "-f", "-qq", "-o", trace, "-e", "trace=open,openat,creat,chmod,fchmod,fchmodat", program()};
  // LeakSanitizer stops the world with ptrace, which a traced program cannot.
  how.environment["ASAN_OPTIONS"] = "detect_leaks=0";
  StartedProgram run("/usr/bin/strace", how);
  ASSERT_EQ(run.wait(), 0) << run.errors();
  int created = 0;
  for (const std::string& call : linesOf(board.read("trace"))) {
    if (contains(call, "chmod(")) {
      EXPECT_TRUE(contains(call, ", 0600)")) << call;
    } else if (contains(call, ".kelvato-") && contains(call, "O_CREAT")) {
      ++created;
      EXPECT_TRUE(contains(call, "O_EXCL")) << call;
      EXPECT_TRUE(contains(call, ", 0600)")) << call;
    }
  }
  EXPECT_GE(created, 2) << "a temporary for the backup and one for the list";
  EXPECT_TRUE(isRewritten(board.read("FILES/SFFILES.BBS")));
  EXPECT_EQ(statOf("FILES/SFFILES.BBS").st_mode & 07777, 0600u);
  EXPECT_EQ(statOf("FILES/SFFILES.BAK").st_mode & 07777, 0600u);
}

// --- In place, another owner's list --------------------------------------

/// The first child of process `parent`; -1 when it has none.
pid_t childOf(pid_t parent) {
  const std::string task = std::to_string(parent);
  std::ifstream in("/proc/" + task + "/task/" + task + "/children");
  pid_t child = -1;
  in >> child;
  return child;
}

/// Whether process `pid` has ended (a zombie holds no files, so no locks).
bool ended(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string number, name, state;
  return !(in >> number >> name >> state) || state == "Z" || state == "X";
}

/// Adopts the orphans of this process's children while it lives, so a
/// killed grandchild is reaped here, whatever process 1 does.
class Adopting {
 public:
  Adopting() { prctl(PR_SET_CHILD_SUBREAPER, 1); }
  ~Adopting() { prctl(PR_SET_CHILD_SUBREAPER, 0); }
};

/// Starts `program` under strace with fault injection `inject`, and once
/// `held` holds, kills it (SIGKILL, as a crash or the OOM killer would) and
/// reaps it: its process is gone.
::testing::AssertionResult killedWhen(const std::string& program, StartOptions how,
                                      const std::string& inject,
                                      const std::function<bool()>& held) {
  how.arguments = {"-f", "-qq", "-o", "/dev/null", "-e", inject, program};
  how.environment["ASAN_OPTIONS"] = "detect_leaks=0";
  const Adopting adopting;
  StartedProgram traced("/usr/bin/strace", how);
  while (traced.running() && !held()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  if (!traced.running()) return ::testing::AssertionFailure() << "ended first: " << traced.errors();
  const pid_t run = childOf(traced.pid());
  if (kill(run, SIGKILL) != 0) return ::testing::AssertionFailure() << "not killed";
  // strace itself would sit out the delay; once it is gone, the run is ours.
  traced.signal(SIGKILL);
  traced.wait();
  while (waitpid(run, nullptr, 0) < 0 && errno == EINTR) {
  }
  // Not our child after all (an emulator's process, say), it ends in its
  // own time: its threads may still be on their way out.
  for (int wait = 0; wait < 10'000 && !ended(run); ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (!ended(run)) return ::testing::AssertionFailure() << "still there";
  return ::testing::AssertionSuccess();
}

// A root run gives a list's new content the list's owner before it is in
// place. Killed right then, it leaves a temporary of that owner, which the
// next root run knows for its own and removes.
TEST_P(RightsTest, ARootRunsTemporaryGivenTheListsOwnerIsRemovedOnceItsRunIsGone) {
  board.write("FILES/SFFILES.BBS", kList);
  own("FILES/SFFILES.BBS", kThirdUser, kThirdUser, 0644);
  // Held at the list's rename: its new content, given the list's owner,
  // and the second name that keeps the old list reachable meanwhile.
  const auto givenAway = [&] {
    int given = 0;
    for (const std::string& name : temporaries("FILES")) {
      struct stat info {};
      if (name.starts_with(".SFFILES.BBS.") && lstat(path("FILES/" + name).c_str(), &info) == 0 &&
          info.st_uid == kThirdUser && board.exists("FILES/SFFILES.BAK")) {
        ++given;
      }
    }
    return given == 2;
  };
  // The second rename is the list's; the first put the backup in place.
  // Whichever call renames here (arm64 has no rename of its own).
  ASSERT_TRUE(killedWhen(program(), options(),
                         "inject=rename,renameat,renameat2:delay_enter=60000000:when=2",
                         givenAway));
  ASSERT_EQ(temporaries("FILES").size(), 2u);
  StartedProgram rerun(program(), options());
  EXPECT_EQ(rerun.wait(), 0) << rerun.errors();
  EXPECT_EQ(rerun.errors(), "");
  EXPECT_TRUE(isRewritten(board.read("FILES/SFFILES.BBS")));
  EXPECT_EQ(statOf("FILES/SFFILES.BBS").st_uid, kThirdUser);
  EXPECT_EQ(statOf("FILES/SFFILES.BBS").st_nlink, 1u);
  EXPECT_EQ(temporaries("FILES"), std::vector<std::string>());
}

// A root run writes a list of another owner, which has a second name, in
// place from its ready mark. Killed once the list is emptied (strace holds
// the run right there), the next run finishes from the mark, and no backup
// is ever made from the emptied list.
TEST_P(RightsTest, AKilledInPlaceRewriteOfAnotherOwnersListIsFinished) {
  board.write("FILES/SFFILES.BBS", kList);
  own("FILES/SFFILES.BBS", kThirdUser, kThirdUser, 0644);
  ASSERT_EQ(link(path("FILES/SFFILES.BBS").c_str(), path("FILES/OTHER.BBS").c_str()), 0);
  const auto marks = [&] {
    std::vector<std::string> found;
    for (const std::string& name : temporaries("FILES")) {
      if (name.starts_with(".SFFILES.BBS.kelvato-ready-")) found.push_back(name);
    }
    return found;
  };
  const auto emptied = [&] {
    std::error_code missing;
    return marks().size() == 1 && fs::file_size(path("FILES/SFFILES.BBS"), missing) == 0;
  };
  ASSERT_TRUE(killedWhen(program(), options(), "inject=ftruncate:delay_exit=60000000", emptied));
  ASSERT_EQ(board.read("FILES/OTHER.BBS"), "") << "killed with the list emptied";
  ASSERT_EQ(board.read("FILES/SFFILES.BAK"), kList);
  StartedProgram rerun(program(), options());
  EXPECT_EQ(rerun.wait(), 0) << rerun.errors();
  // Finished, the list is what this run would write: it is left alone.
  EXPECT_EQ(rerun.errors(),
            line("C:\\FILES\\sffiles.bbs: finished the rewrite an interrupted run had begun"));
  const std::string list = board.read("FILES/SFFILES.BBS");
  EXPECT_TRUE(isRewritten(list));
  EXPECT_EQ(board.read("FILES/OTHER.BBS"), list);
  EXPECT_EQ(board.read("FILES/SFFILES.BAK"), list) << "the backup of the finished list, whole";
  EXPECT_EQ(statOf("FILES/SFFILES.BBS").st_uid, kThirdUser);
  EXPECT_EQ(temporaries("FILES"), std::vector<std::string>()) << "the mark is gone";
}

/// The board's FILES directory on a read-only medium (a bind mount of it,
/// read-only, in a mount namespace of this test process's own).
class ReadOnlyMedium {
 public:
  explicit ReadOnlyMedium(const std::string& where) : where_(where) {
    if (unshare(CLONE_NEWNS) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount(where.c_str(), where.c_str(), nullptr, MS_BIND, nullptr) != 0) {
      error_ = errno;
      return;
    }
    mounted_ = true;
    if (mount(nullptr, where.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
      error_ = errno;
    }
  }
  ~ReadOnlyMedium() {
    if (mounted_) umount2(where_.c_str(), MNT_DETACH);
  }
  bool readOnly() const { return mounted_ && error_ == 0; }
  int error() const { return error_; }

 private:
  std::string where_;
  bool mounted_ = false;
  int error_ = 0;
};

// An area on a read-only medium (a CD-ROM, a read-only mount) ends the run
// on the critical screen at that area, and the reason says what to do; a
// dry run over the same board foresees it: the same screen, the same
// status, and its last line says it was a dry run. So does a dry run by a
// runner who may not write the area directory.
TEST_P(RightsTest, ADryRunEndsWhereTheRunCannotWrite) {
  const std::string list = kList;
  board.write("FILES/SFFILES.BBS", list);
  {
    ReadOnlyMedium medium(path("FILES"));
    if (!medium.readOnly())
      GTEST_SKIP() << "no read-only mount here: " << std::strerror(medium.error());
    StartedProgram run(program(), options());
    EXPECT_EQ(run.wait(), 3) << run.errors();
    EXPECT_TRUE(contains(run.output(), kCriticalScreen)) << run.output();
    EXPECT_TRUE(
        contains(run.errors(),
                 "Read-only file system; an area on a read-only medium keeps its list in the "
                 "display directory (flag 1 in its record)"))
        << run.errors();
    StartOptions dry = options();
    dry.arguments = {"--dry-run"};
    StartedProgram dryRun(program(), dry);
    EXPECT_EQ(dryRun.wait(), 3) << dryRun.errors();
    EXPECT_EQ(dryRun.output(), run.output());
    EXPECT_TRUE(contains(dryRun.errors(), "flag 1 in its record")) << dryRun.errors();
    EXPECT_TRUE(
        contains(dryRun.errors().substr(dryRun.errors().rfind('\n', dryRun.errors().size() - 2)),
                 "dry run: nothing was written"))
        << dryRun.errors();
  }
  EXPECT_EQ(board.read("FILES/SFFILES.BBS"), list);
  own("FILES", kOrdinaryUser, kOrdinaryGroup, 0555);
  own("FILES/SFFILES.BBS", kOrdinaryUser, kOrdinaryGroup, 0644);
  StartOptions dry = options(kOrdinaryUser);
  dry.arguments = {"--dry-run"};
  StartedProgram dryRun(program(), dry);
  EXPECT_EQ(dryRun.wait(), 3) << dryRun.errors();
  EXPECT_TRUE(contains(dryRun.output(), kCriticalScreen)) << dryRun.output();
  EXPECT_EQ(names("FILES"), std::vector<std::string>{"SFFILES.BBS"});
}

INSTANTIATE_TEST_SUITE_P(Programs, RightsTest, kPrograms, programName);

}  // namespace
}  // namespace kelvato::e2e
