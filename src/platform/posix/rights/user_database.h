#pragma once

#include <sys/types.h>

#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvato {

/// A user of the system's own user database, /etc/passwd. The files are
/// read as they are, not through the name service: a static program that
/// asks the name service may have to load the service's modules, which
/// can bring it down, and those are root's runs.
struct SystemUser {
  std::string name;
  uid_t uid = 0;
  gid_t group = 0;  // the primary group
};

/// The first user in `passwd` (lines "name:password:uid:gid:..." as
/// /etc/passwd has them) called `name`, or with the id `uid`; nothing when
/// there is none. Lines that are not such a line are passed over.
std::optional<SystemUser> userCalled(std::istream& passwd, std::string_view name);
std::optional<SystemUser> userWithId(std::istream& passwd, uid_t uid);

/// The groups `user` is in by `group` (lines "name:password:gid:members"
/// as /etc/group has them): the primary group, then every group whose
/// members name the user, each once, in order.
std::vector<gid_t> groupsOf(std::istream& group, const SystemUser& user);

/// The same over /etc/passwd and /etc/group. Raises Failure (kIo) when
/// the file cannot be read.
std::optional<SystemUser> systemUserCalled(std::string_view name);
std::optional<SystemUser> systemUserWithId(uid_t uid);
std::vector<gid_t> systemGroupsOf(const SystemUser& user);

}  // namespace kelvato
