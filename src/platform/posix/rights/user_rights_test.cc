// Whose rights the process ends up with, for real: each case in a child
// process (a change of rights has no way back), over a scratch board of
// root's or of nobody's, started as root or as nobody.
#include "platform/posix/rights/user_rights.h"

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/failure.h"
#include "test_support/as_user.h"
#include "test_support/scratch_directory.h"

namespace kelvato {
namespace {

using support::kOrdinaryGroup;
using support::kOrdinaryUser;

constexpr uid_t kRoot = 0;
constexpr uid_t kNoSuchUser = 1234;  // no user has it

std::vector<gid_t> currentGroups() {
  // Asked with size 0, getgroups only returns the count; the second call fills the list. Sorting
  // lets two lists be compared whatever order the system gives.
  std::vector<gid_t> groups(static_cast<std::size_t>(getgroups(0, nullptr)));
  groups.resize(
      static_cast<std::size_t>(getgroups(static_cast<int>(groups.size()), groups.data())));
  std::sort(groups.begin(), groups.end());
  return groups;
}

std::vector<gid_t> groupsOfNobody() {
  std::vector<gid_t> groups(64);
  // `count` goes in as the room available and comes back as the number of groups.
  int count = static_cast<int>(groups.size());
  getgrouplist("nobody", kOrdinaryGroup, groups.data(), &count);
  groups.resize(static_cast<std::size_t>(std::max(count, 0)));
  std::sort(groups.begin(), groups.end());
  return groups;
}

/// What the process is now: "uid 65534 65534 65534, gid 65534 65534 65534,
/// nobody's groups", or root's "uid 0 0 0, gid 0 0 0, the same groups".
std::string identity(const std::vector<gid_t>& groupsBefore) {
  uid_t r = 0, e = 0, s = 0;
  gid_t rg = 0, eg = 0, sg = 0;
  getresuid(&r, &e, &s);
  getresgid(&rg, &eg, &sg);
  const std::vector<gid_t> groups = currentGroups();
  std::string text = "uid " + std::to_string(r) + " " + std::to_string(e) + " " +
                     std::to_string(s) + ", gid " + std::to_string(rg) + " " + std::to_string(eg) +
                     " " + std::to_string(sg);
  // Sameness is asked first, so groups that are both unchanged and nobody's read as "the same
  // groups".
  if (groups == groupsBefore) {
    text += ", the same groups";
  } else if (groups == groupsOfNobody()) {
    text += ", nobody's groups";
  } else {
    text += ", other groups";
  }
  // This try comes last, after the ids are read, because success would change them. The added
  // words are in no expected text, so a way back to root fails the row.
  if (e != kRoot && setuid(kRoot) == 0) text += ", and root again";
  return text;
}

/// Runs `body` in a child process (as `runner`, when given) and returns
/// what it wrote back.
std::string inChild(std::optional<uid_t> runner, const std::function<std::string()>& body) {
  int channel[2];
  if (pipe(channel) != 0) return "no pipe";
  const pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    // The groups go first, while the child is still root: after setuid it could no longer change
    // them. The runner's number serves as both group and user id.
    if (runner && (setgroups(0, nullptr) != 0 || setgid(*runner) != 0 || setuid(*runner) != 0)) {
      // _exit ends the child at once, without the exit handlers and buffered output it inherited
      // from the test process.
      _exit(1);
    }
    std::string text;
    try {
      text = body();
    } catch (const Failure& failure) {
      // A refusal travels back as text as well, so one string comparison covers both outcomes.
      text = std::string(failure.kind() == FailureKind::kUsage ? "usage" : "other") + ": " +
             failure.message();
    }
    const ssize_t written = write(channel[1], text.data(), text.size());
    _exit(written == static_cast<ssize_t>(text.size()) ? 0 : 1);
  }
  // The parent must close its own write end, or read would never see the end of the data and the
  // loop below would hang.
  close(channel[1]);
  std::string text;
  char buffer[512];
  for (ssize_t got; (got = read(channel[0], buffer, sizeof buffer)) > 0;) {
    text.append(buffer, static_cast<std::size_t>(got));
  }
  close(channel[0]);
  int status = 0;
  // Reaps the child. One that could not become the runner wrote nothing, which shows as an empty
  // text.
  waitpid(child, &status, 0);
  return text;
}

// One row: how the board is set up, who starts the run and as whom, and the text expected back,
// either an identity or a failure.
struct Case {
  const char* name;
  std::optional<uid_t> boardOwner;  // of the board's directory and file; none: root's
  mode_t directoryMode;
  std::string runAs;
  std::optional<uid_t> runner;  // none: root
  std::string becomes;          // "<board>" stands for the board's directory
};

const std::string kNobody = "uid 65534 65534 65534, gid 65534 65534 65534, nobody's groups";
const std::string kStillRoot = "uid 0 0 0, gid 0 0 0, the same groups";
// Differs from kNobody in the groups alone: here the process began as nobody with its
// supplementary groups dropped, and nothing was changed after that.
const std::string kStillNobody = "uid 65534 65534 65534, gid 65534 65534 65534, the same groups";

// Rows that name a user never look at the board. "root" started by root and "nobody" started by
// nobody return early because the ids already match, while "root" started by nobody is refused.
const Case kCases[] = {
    {"NobodysBoard", kOrdinaryUser, 0755, "", {}, kNobody},
    {"RootsBoard", {}, 0755, "", {}, kStillRoot},
    {"NobodysBoardRunAsRoot", kOrdinaryUser, 0755, "root", {}, kStillRoot},
    {"RootsBoardRunAsNobody", {}, 0755, "nobody", {}, kNobody},
    {"NoSuchUser",
     kOrdinaryUser,
     0755,
     "no-such-user-kelvato",
     {},
     "usage: no user in /etc/passwd has that name"},
    {"AGroupMayWriteTheBoard",
     {},
     0775,
     "",
     {},
     "other: a run of root's takes the rights of the board's owner, and no one user owns it: "
     "<board> may be written by group 1002; KELVATO_RUN_AS names the user to run as"},
    {"AnOwnerNoUserIs",
     kNoSuchUser,
     0755,
     "",
     {},
     "other: a run of root's takes the rights of the board's owner, and <board> is uid 1234's, "
     "which no user in /etc/passwd has; KELVATO_RUN_AS names the user to run as"},
    {"NobodyRunAsRoot", kOrdinaryUser, 0755, "root", kOrdinaryUser,
     "usage: only root may run as another user"},
    {"NobodyRunAsNobody", kOrdinaryUser, 0755, "nobody", kOrdinaryUser, kStillNobody},
    {"NobodyOverRootsBoard", {}, 0755, "", kOrdinaryUser, kStillNobody},
};

// Builds the row's board afresh for each test. Giving files to other owners takes root, so the
// tests must be started as root.
class TakenRights : public ::testing::TestWithParam<Case> {
 protected:
  TakenRights() {
    const Case& c = GetParam();
    scratch_.writeFile("board/SFFAREA.DAT", "");
    // Lets every user pass through the scratch directory but only its owner write in it, so that
    // the board's own mode and owner decide the row.
    EXPECT_EQ(chmod(scratch_.root().c_str(), 0755), 0);
    const uid_t owner = c.boardOwner.value_or(kRoot);
    // The group-writable row gets group 1002, the number its expected message names; elsewhere the
    // group has the owner's number.
    const gid_t group = c.directoryMode == 0775 ? 1002 : owner;
    EXPECT_EQ(chown(board().c_str(), owner, group), 0);
    EXPECT_EQ(chmod(board().c_str(), c.directoryMode), 0);
    EXPECT_EQ(chown(areaFile().c_str(), owner, owner), 0);
  }
  std::string board() const { return (scratch_.root() / "board").string(); }
  std::string areaFile() const { return board() + "/SFFAREA.DAT"; }

  support::ScratchDirectory scratch_;
};

TEST_P(TakenRights, AreTheOwnersTheNamedUsersOrTheRunnersOwn) {
  const Case& c = GetParam();
  std::string expected = c.becomes;
  // The rows are fixed before a scratch path exists, so the marker, 7 characters long, is replaced
  // here.
  if (const std::size_t at = expected.find("<board>"); at != std::string::npos) {
    expected.replace(at, 7, board());
  }
  const std::string file = areaFile();
  EXPECT_EQ(inChild(c.runner,
                    [&] {
                      // Taken inside the child, after any switch to the runner, so "the same
                      // groups" means those the runner had just before the call.
                      const std::vector<gid_t> before = currentGroups();
                      takePosixBoardRights(file, c.runAs);
                      return identity(before);
                    }),
            expected);
}

// The row's name becomes part of the test's name, so it must be unique and made of letters, digits
// or underscores.
std::string caseName(const ::testing::TestParamInfo<Case>& row) { return row.param.name; }

INSTANTIATE_TEST_SUITE_P(Cases, TakenRights, ::testing::ValuesIn(kCases), caseName);

// Without a host path no file of the board can be opened: root stays root.
TEST(TakenRightsWithoutAPath, KeepRootsOwn) {
  EXPECT_EQ(inChild({},
                    [] {
                      const std::vector<gid_t> before = currentGroups();
                      takePosixBoardRights(std::nullopt, "");
                      return identity(before);
                    }),
            kStillRoot);
}

}  // namespace
}  // namespace kelvato
