#include "platform/posix/rights/user_rights.h"

#include <grp.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "base/failure.h"
#include "platform/posix/rights/board_rights.h"
#include "platform/posix/rights/path_places.h"
#include "platform/posix/rights/user_database.h"

namespace kelvato {

namespace {

constexpr uid_t kRoot = 0;
constexpr std::string_view kNameTheUser = "; KELVATO_RUN_AS names the user to run as";

/// "bbs (uid 1001)", or "uid 1234" for an id no user has.
std::string userText(uid_t uid) {
  const std::optional<SystemUser> user = systemUserWithId(uid);
  const std::string id = "uid " + std::to_string(uid);
  return user ? user->name + " (" + id + ")" : id;
}

[[noreturn]] void changeFailed(const SystemUser& user, const char* step, std::string reason) {
  raiseFailure(FailureKind::kIo, "cannot take the rights of " + user.name + " (uid " +
                                     std::to_string(user.uid) + "): " + step + ": " + reason +
                                     "; nothing was touched");
}

/// Takes `user`'s identity with no way back, or raises Failure: the
/// supplementary groups first, while root may still set them.
void becomeUser(const SystemUser& user) {
  const std::vector<gid_t> groups = systemGroupsOf(user);
  if (setgroups(groups.size(), groups.data()) != 0) {
    changeFailed(user, "setgroups", std::strerror(errno));
  }
  if (setresgid(user.group, user.group, user.group) != 0) {
    changeFailed(user, "setresgid", std::strerror(errno));
  }
  if (setresuid(user.uid, user.uid, user.uid) != 0) {
    changeFailed(user, "setresuid", std::strerror(errno));
  }
  uid_t real = 0, effective = 0, saved = 0;
  gid_t realGroup = 0, effectiveGroup = 0, savedGroup = 0;
  if (getresuid(&real, &effective, &saved) != 0 ||
      getresgid(&realGroup, &effectiveGroup, &savedGroup) != 0 || real != user.uid ||
      effective != user.uid || saved != user.uid || realGroup != user.group ||
      effectiveGroup != user.group || savedGroup != user.group) {
    changeFailed(user, "setresuid", "the change did not hold");
  }
  if (user.uid != kRoot && setuid(kRoot) == 0) {
    changeFailed(user, "setuid", "root's rights could be taken back");
  }
  // The descriptors root opened (the speaker, the standard streams) stay
  // out of the user's reach: no tracing, no /proc/<pid>/fd, whatever the
  // system's setting for processes that changed their rights.
  if (prctl(PR_SET_DUMPABLE, 0) != 0) changeFailed(user, "prctl", std::strerror(errno));
}

/// The rights of the user `runAs` names.
void takeNamedRights(std::string_view runAs) {
  const std::optional<SystemUser> user = systemUserCalled(runAs);
  if (!user) raiseFailure(FailureKind::kUsage, "no user in /etc/passwd has that name");
  const uid_t runner = geteuid();
  if (user->uid == runner) return;
  if (runner != kRoot) raiseFailure(FailureKind::kUsage, "only root may run as another user");
  becomeUser(*user);
}

}  // namespace

void takePosixBoardRights(const std::optional<std::string>& areaFile, std::string_view runAs) {
  if (!runAs.empty()) {
    takeNamedRights(runAs);
    return;
  }
  // Without a host path nothing of the board is ever opened.
  if (geteuid() != kRoot || !areaFile) return;
  const RightsChoice choice = chooseRights(placesOnTheWay(*areaFile), userText);
  switch (choice.kind) {
    case RightsChoice::Kind::kRoots:
      return;
    case RightsChoice::Kind::kUnclear:
      raiseFailure(FailureKind::kIo,
                   "a run of root's takes the rights of the board's owner, and no one user owns "
                   "it: " +
                       choice.where + std::string(kNameTheUser));
    case RightsChoice::Kind::kOwners:
      break;
  }
  const std::optional<SystemUser> owner = systemUserWithId(choice.owner);
  if (!owner) {
    raiseFailure(FailureKind::kIo, "a run of root's takes the rights of the board's owner, and " +
                                       choice.where + " is uid " + std::to_string(choice.owner) +
                                       "'s, which no user in /etc/passwd has" +
                                       std::string(kNameTheUser));
  }
  becomeUser(*owner);
}

}  // namespace kelvato
