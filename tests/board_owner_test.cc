// A run of root's over a board an ordinary user owns ("nobody"), with real
// processes: it works with the owner's rights and no more, so an area the
// owner points at a directory only root may enter is as closed to it as to
// the owner; KELVATO_RUN_AS names the user instead (root included); a
// board root alone controls is run as root; a board no one user controls,
// and a user there is none of, stop the run before anything is opened.
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "board_files.h"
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

constexpr uid_t kNoSuchUser = 1234;  // no user has it
constexpr std::string_view kMissingScreen = "SFFILES.BBS NOT FOUND For Area Secret";
constexpr std::string_view kSummary = "Total file areas";
constexpr std::string_view kCriticalScreen = "A critical ERROR has occured.";

std::string programName(const std::string& program) {
  return fs::path(program).filename().string();
}

/// Area 1 "Secret" at C:\SECRET\, a directory of root's, and area 2
/// "Files" at C:\FILES\; SF, its SFFAREA.DAT and FILES are `owner`'s.
class OwnedBoard {
 public:
  explicit OwnedBoard(uid_t owner, mode_t secretMode = 0700, mode_t secretListMode = 0600) {
    own("", kRoot, kRoot, 0755);
    board.write("SF/SFFAREA.DAT",
                areaRecord("Secret", "C:\\SECRET\\") + areaRecord("Files", "C:\\FILES\\"));
    board.write("SECRET/SFFILES.BBS", kList);
    board.write("FILES/SFFILES.BBS", kList);
    own("SECRET", kRoot, kRoot, secretMode);
    own("SECRET/SFFILES.BBS", kRoot, kRoot, secretListMode);
    for (const char* mine : {"SF", "SF/SFFAREA.DAT", "FILES", "FILES/SFFILES.BBS"}) {
      own(mine, owner, owner, S_ISDIR(statOf(mine).st_mode) ? 0755 : 0644);
    }
  }

  std::string path(const std::string& relative) const { return board / relative; }

  void own(const std::string& relative, uid_t user, gid_t group, mode_t mode) const {
    e2e::own(path(relative), user, group, mode);
  }
  struct stat statOf(const std::string& relative) const {
    return e2e::statOf(path(relative));
  }

  /// A run over the board, as root unless `runner` says, KELVATO_RUN_AS
  /// set when `runAs` is not empty.
  StartOptions options(const std::string& runAs = "", std::optional<uid_t> runner = {}) const {
    StartOptions how;
    how.environment = {
        {"SFPATH", "C:\\SF"}, {"KELVATO_DRIVE_C", board.root().string()}, {"PATH", kPath}};
    if (!runAs.empty()) how.environment["KELVATO_RUN_AS"] = runAs;
    how.directory = board.root().string();
    if (runner) {
      how.userId = *runner;
      how.groupId = *runner;
    }
    return how;
  }

  /// The names in `relative`, sorted.
  std::vector<std::string> names(const std::string& relative) const {
    return sortedNames(board.root() / relative);
  }

  ScratchBoard board;
};

template <class Row>
class OwnerTable : public ::testing::TestWithParam<std::tuple<Row, std::string>> {
 protected:
  const Row& row() const { return std::get<0>(this->GetParam()); }
  const std::string& program() const { return std::get<1>(this->GetParam()); }
};

const auto kPrograms = ::testing::Values(std::string(KELVATO2_PATH), std::string(KELVATO1_PATH));

template <class Row>
std::string rowAndProgram(const ::testing::TestParamInfo<std::tuple<Row, std::string>>& info) {
  return std::string(std::get<0>(info.param).name) + "_" + programName(std::get<1>(info.param));
}

// --- The owner's rights and no more -------------------------------------

struct Pointed {
  const char* name;
  mode_t secretMode;
  mode_t secretListMode;
  std::string runAs = "";
  bool dryRun = false;
  bool driveFromConfiguration = false;  // a DOSBox configuration only root may read
};
void PrintTo(const Pointed& row, std::ostream* out) { *out << row.name; }

using PointedAtRoots = OwnerTable<Pointed>;

// The owner points area 1 at a directory only root (or only root's group)
// may enter, a 0600 list of root's in it: the run has the owner's rights,
// meets the list-missing screen there and leaves the directory as it was;
// its own area it rewrites, and what it writes is the owner's. A dry run
// shows no more of root's list than the run. The drive may come from a
// configuration only root may read: it is read before the rights change.
TEST_P(PointedAtRoots, ItsListIsAsClosedToTheRunAsToTheOwner) {
  OwnedBoard board(kOrdinaryUser, row().secretMode, row().secretListMode);
  StartOptions how = board.options(row().runAs);
  if (row().driveFromConfiguration) {
    board.board.write("ETC/dosbox.conf",
                      "[autoexec]\r\nmount c " + board.board.root().string() + "\r\n");
    board.own("ETC", kRoot, kRoot, 0700);
    board.own("ETC/dosbox.conf", kRoot, kRoot, 0600);
    how.environment.erase("KELVATO_DRIVE_C");
    how.environment["KELVATO_DOSBOX_CONF"] = board.path("ETC/dosbox.conf");
  }
  if (row().dryRun) how.arguments = {"-n"};
  const Files secretBefore = snapshot(board.path("SECRET"));
  StartedProgram run(program(), how);
  EXPECT_EQ(run.wait(), 0) << run.errors();
  EXPECT_TRUE(contains(run.output(), kMissingScreen)) << run.output();
  const std::string secretList = board.path("SECRET/SFFILES.BBS");
  std::string told = programName(program()) + ": area 1: C:\\SECRET\\sffiles.bbs (" + secretList +
                     "): open: Permission denied; area skipped\n";
  if (row().dryRun) {
    told += programName(program()) +
            ": dry run: nothing was written; no list, backup or temporary was created, changed "
            "or removed\n";
  }
  EXPECT_EQ(run.errors(), told);
  EXPECT_EQ(firstChange(secretBefore, snapshot(board.path("SECRET"))), "");
  EXPECT_EQ(board.names("SECRET"), std::vector<std::string>{"SFFILES.BBS"});
  if (row().dryRun) return;
  EXPECT_TRUE(isRewritten(board.board.read("FILES/SFFILES.BBS")));
  for (const std::string& written : board.names("FILES")) {
    EXPECT_EQ(board.statOf("FILES/" + written).st_uid, kOrdinaryUser) << written;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Boards, PointedAtRoots,
    ::testing::Combine(
        ::testing::Values(Pointed{"ADirectoryOnlyRootMayEnter", 0700, 0600},
                          Pointed{"ADirectoryOnlyRootsGroupMayEnter", 0770, 0660},
                          Pointed{"ADirectoryOnlyRootMayEnterInADryRun", 0700, 0600, "", true},
                          Pointed{"ADriveOfARootOnlyConfiguration", 0700, 0600, "", false, true},
                          Pointed{"ADirectoryOnlyRootMayEnterRunAsTheOwner", 0700, 0600, "nobody"}),
        kPrograms),
    rowAndProgram<Pointed>);

// KELVATO_RUN_AS=root, for a sysop who means it: root's rights, and root's
// list is rewritten as today.
TEST(RunAsRoot, KeepsRootsRightsOverTheOwnersBoard) {
  for (const std::string& program : {std::string(KELVATO2_PATH), std::string(KELVATO1_PATH)}) {
    OwnedBoard board(kOrdinaryUser);
    StartedProgram run(program, board.options("root"));
    EXPECT_EQ(run.wait(), 0) << program << ": " << run.errors();
    EXPECT_EQ(run.errors(), "") << program;
    EXPECT_TRUE(isRewritten(board.board.read("SECRET/SFFILES.BBS"))) << program;
    EXPECT_EQ(board.board.read("SECRET/SFFILES.BAK"), kList) << program;
  }
}

// --- Whose identity the process has ------------------------------------------

struct Identity {
  const char* name;
  uid_t boardOwner;
  std::string runAs;
  std::optional<uid_t> runner;  // else root
  uid_t becomes;
  int status = 0;
};
void PrintTo(const Identity& row, std::ostream* out) { *out << row.name; }

using Identities = OwnerTable<Identity>;

/// The value of the field `name` ("Uid") of /proc/<pid>/status: its words.
std::vector<std::string> statusField(pid_t pid, const std::string& name) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::vector<std::string> words;
  for (std::string line; std::getline(status, line);) {
    if (!line.starts_with(name + ":")) continue;
    std::istringstream values(line.substr(name.size() + 1));
    for (std::string word; values >> word;) words.push_back(word);
  }
  return words;
}

/// Whether a screen that is held stands in `output`: the list-missing
/// screen, the critical one or the summary.
bool heldScreen(const std::string& output) {
  return contains(output, kMissingScreen) || contains(output, kCriticalScreen) ||
         contains(output, kSummary);
}

// While a screen is held the process's real, effective, saved and file
// system user and group are the row's, the owner's supplementary groups
// hold no group of root's, and a process that was root's is not the new
// user's to trace.
TEST_P(Identities, AreTheOwnersTheNamedUsersOrRootsOwn) {
  OwnedBoard board(row().boardOwner);
  StartOptions how = board.options(row().runAs, row().runner);
  how.environment["KELVATO_HOLD"] = "1";
  StartedProgram run(program(), how);
  while (run.running() && !heldScreen(run.output())) usleep(1000);
  const std::vector<std::string> uids = statusField(run.pid(), "Uid");
  const std::vector<std::string> gids = statusField(run.pid(), "Gid");
  const std::vector<std::string> groups = statusField(run.pid(), "Groups");
  struct stat process {};
  const bool found = lstat(("/proc/" + std::to_string(run.pid()) + "/fd").c_str(), &process) == 0;
  ASSERT_TRUE(run.running()) << "a screen is held";
  ASSERT_TRUE(found);
  const std::string id = std::to_string(row().becomes);
  EXPECT_EQ(uids, std::vector<std::string>(4, id));
  EXPECT_EQ(gids, std::vector<std::string>(4, id));
  if (row().becomes != kRoot) {
    EXPECT_EQ(std::count(groups.begin(), groups.end(), "0"), 0);
  }
  // Changed from root's, it may not be traced by its new user, whose
  // /proc/<pid>/fd it is not: what root opened stays out of their reach.
  if (!row().runner && row().becomes != kRoot) {
    EXPECT_EQ(process.st_uid, kRoot);
  }
  EXPECT_EQ(run.wait(), row().status) << run.errors();
}

INSTANTIATE_TEST_SUITE_P(
    Boards, Identities,
    ::testing::Combine(
        ::testing::Values(Identity{"TheOwnersBoard", kOrdinaryUser, "", {}, kOrdinaryUser},
                          Identity{"TheOwnersBoardRunAsRoot", kOrdinaryUser, "root", {}, kRoot},
                          Identity{"ABoardRootAloneControls", kRoot, "", {}, kRoot},
                          // Root's list in area 2 is not nobody's to write.
                          Identity{"RootsBoardRunAsNobody", kRoot, "nobody", {}, kOrdinaryUser, 3},
                          Identity{"TheOwnerRunAsThemself", kOrdinaryUser, "nobody", kOrdinaryUser,
                                   kOrdinaryUser}),
        kPrograms),
    rowAndProgram<Identity>);

// --- Runs that stop before anything is opened ---------------------------------

struct Refusal {
  const char* name;
  std::string runAs;
  std::optional<uid_t> runner;
  std::function<void(const OwnedBoard&)> change;  // of the board, before the run
  int status;
  std::string told;  // after "<program>: "; <board> for the board's directory
};
void PrintTo(const Refusal& row, std::ostream* out) { *out << row.name; }

using Refusals = OwnerTable<Refusal>;

const std::string kUsage =
    "; usage: <program> [--dry-run] [--] [TITLE TEXT...] (<program> --help "
    "tells more)";

// Nothing is shown and nothing of the board is read or written: one line
// says why.
TEST_P(Refusals, StopTheRunWithOneLineAndTouchNothing) {
  OwnedBoard board(kOrdinaryUser);
  row().change(board);
  const Files before = snapshot(board.board.root());
  StartedProgram run(program(), board.options(row().runAs, row().runner));
  EXPECT_EQ(run.wait(), row().status) << run.errors();
  std::string told = programName(program()) + ": " + row().told + "\n";
  for (const auto& [mark, text] : {std::pair<std::string, std::string>{"<board>", board.path("")},
                                   {"<program>", programName(program())}}) {
    for (std::size_t at; (at = told.find(mark)) != std::string::npos;)
      told.replace(at, mark.size(), text);
  }
  EXPECT_EQ(run.errors(), told);
  EXPECT_EQ(run.output(), "");
  EXPECT_EQ(firstChange(before, snapshot(board.board.root())), "");
  EXPECT_EQ(board.names("FILES"), std::vector<std::string>{"SFFILES.BBS"}) << "no backup made";
}

const auto kNoChange = [](const OwnedBoard&) {};

INSTANTIATE_TEST_SUITE_P(
    Boards, Refusals,
    ::testing::Combine(
        ::testing::Values(
            Refusal{
                "AUserThereIsNoneOf",
                "no-such-user-kelvato",
                {},
                kNoChange,
                64,
                "KELVATO_RUN_AS is \"no-such-user-kelvato\": no user in /etc/passwd has that name" +
                    kUsage},
            Refusal{"AnotherUserNamedByAnOrdinaryUser", "root", kOrdinaryUser, kNoChange, 64,
                    "KELVATO_RUN_AS is \"root\": only root may run as another user" + kUsage},
            Refusal{"ABoardDirectoryAGroupMayWrite",
                    "",
                    {},
                    [](const OwnedBoard& board) {
                      board.own("SF/SFFAREA.DAT", kRoot, kRoot, 0644);
                      board.own("SF", kRoot, 5678, 0775);
                    },
                    3,
                    "a run of root's takes the rights of the board's owner, and no one user "
                    "owns it: <board>SF may be written by group 5678; KELVATO_RUN_AS names the "
                    "user to run as"},
            Refusal{
                "AnOwnerNoUserIs",
                "",
                {},
                [](const OwnedBoard& board) {
                  board.own("SF", kNoSuchUser, kNoSuchUser, 0755);
                  board.own("SF/SFFAREA.DAT", kNoSuchUser, kNoSuchUser, 0644);
                },
                3,
                "a run of root's takes the rights of the board's owner, and <board>SF is "
                "uid 1234's, which no user in /etc/passwd has; KELVATO_RUN_AS names the user to "
                "run as"}),
        kPrograms),
    rowAndProgram<Refusal>);

// The owner swaps the area's directory with a link to a directory only
// root may enter, over and over (renameat2 RENAME_EXCHANGE), while root's
// runs go on, 300 of them, which create and change nothing there. With the
// owner's rights a run cannot enter root's directory whichever it meets;
// with root's own (KELVATO_RUN_AS=root) the run walks to the area's
// directory once, refusing the owner's link to root's, and does all it does
// there through the directory it holds, whatever the name meets later.
class TheDirectorySwapRace : public ::testing::TestWithParam<const char*> {};

TEST_P(TheDirectorySwapRace, CreatesAndChangesNothingOutsideTheBoard) {
  OwnedBoard owned(kOrdinaryUser);
  const ScratchBoard& board = owned.board;
  board.write("SF/SFFAREA.DAT", areaRecord("Files", "C:\\FILES\\AREA\\"));
  board.write("FILES/AREA/SFFILES.BBS", kList);
  owned.own("SF/SFFAREA.DAT", kOrdinaryUser, kOrdinaryGroup, 0644);
  owned.own("FILES/AREA", kOrdinaryUser, kOrdinaryGroup, 0755);
  owned.own("FILES/AREA/SFFILES.BBS", kOrdinaryUser, kOrdinaryGroup, 0644);
  fs::create_directory_symlink(board.root() / "SECRET", board.root() / "FILES/LINK");
  ASSERT_EQ(lchown(owned.path("FILES/LINK").c_str(), kOrdinaryUser, kOrdinaryGroup), 0);
  const std::vector<std::string> secretNames = owned.names("SECRET");
  const pid_t swapper = fork();
  ASSERT_GE(swapper, 0);
  if (swapper == 0) {
    if (setgid(kOrdinaryGroup) != 0 || setuid(kOrdinaryUser) != 0) _exit(2);
    const std::string area = owned.path("FILES/AREA");
    const std::string link = owned.path("FILES/LINK");
    for (;;) renameat2(AT_FDCWD, area.c_str(), AT_FDCWD, link.c_str(), RENAME_EXCHANGE);
  }
  int swappedUnderARun = 0;
  for (int run = 0; run < 300; ++run) {
    const std::string program = run % 2 == 0 ? KELVATO2_PATH : KELVATO1_PATH;
    StartedProgram started(program, owned.options(GetParam()));
    const int status = started.wait();
    EXPECT_TRUE(status == 0 || status == 3) << status << started.errors();
    // A run that met the swap says so: the area skipped, or the run stopped.
    if (status == 3 || !started.errors().empty()) ++swappedUnderARun;
    if (owned.names("SECRET") != secretNames) {
      ADD_FAILURE() << "run " << run << " made a file in root's directory";
      break;
    }
  }
  kill(swapper, SIGKILL);
  waitpid(swapper, nullptr, 0);
  EXPECT_EQ(owned.names("SECRET"), secretNames);
  EXPECT_EQ(board.read("SECRET/SFFILES.BBS"), kList);
  EXPECT_EQ(owned.statOf("SECRET/SFFILES.BBS").st_uid, kRoot);
  std::cout << "[ swap race ] 300 runs, " << swappedUnderARun << " met the swap\n";
}

INSTANTIATE_TEST_SUITE_P(Rights, TheDirectorySwapRace, ::testing::Values("", "root"),
                         [](const auto& row) {
                           return std::string(*row.param == '\0' ? "TheOwners" : "RootsOwn");
                         });

}  // namespace
}  // namespace kelvato::e2e
