/*
 * Looks users and groups up in colon-separated account text. Each search goes line by line: a line
 * is split into views of itself, lines that are no entry or carry a malformed id are passed over,
 * and the first user the caller's test accepts ends the search. The stream functions work on
 * whatever stream they are given; the system ones open the real file, run the same search on it
 * and then check the stream, so that a broken read is not taken for an unknown user.
 */
#include "platform/posix/rights/user_database.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <functional>

#include "base/failure.h"

namespace kelvato {

namespace {

constexpr const char* kPasswdFile = "/etc/passwd";
constexpr const char* kGroupFile = "/etc/group";

/// The fields of a line, split at ':'.
std::vector<std::string_view> fieldsOf(std::string_view line) {
  // These are views into the caller's text, valid only while the line they were cut from is
  // unchanged.
  std::vector<std::string_view> fields;
  for (std::size_t start = 0;;) {
    const std::size_t colon = line.find(':', start);
    // With no colon left, the length is a huge number that substr cuts to the rest of the line. So
    // "a::b" gives "a", "" and "b", and an empty line gives one empty field.
    fields.push_back(line.substr(start, colon - start));
    if (colon == std::string_view::npos) return fields;
    start = colon + 1;
  }
}

/// Whether `fields` are those of an entry: a name, not a name service's
/// "+" or "-" line, and enough fields.
bool isEntry(const std::vector<std::string_view>& fields) {
  // Callers index up to fields[3], hence four. Only the first character of the name is judged, so
  // "a+b" still passes.
  return fields.size() >= 4 && !fields[0].empty() && fields[0].find_first_of("+-#") != 0;
}

/// A user or group id: decimal digits alone, within the id's range (the
/// all-ones id stands for none).
template <class Id>
std::optional<Id> idOf(std::string_view text) {
  Id id{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
  // from_chars stops at the first character that is no digit: "12a" yields 12 with `end` at the
  // "a", so only a full match of the length counts. A number too large for the id comes back as an
  // error.
  if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
      id == static_cast<Id>(-1)) {
    return std::nullopt;
  }
  return id;
}

/// The first user of `passwd` that `wanted` takes.
std::optional<SystemUser> firstUser(std::istream& passwd,
                                    const std::function<bool(const SystemUser&)>& wanted) {
  for (std::string line; std::getline(passwd, line);) {
    const std::vector<std::string_view> fields = fieldsOf(line);
    if (!isEntry(fields)) continue;
    const std::optional<uid_t> uid = idOf<uid_t>(fields[2]);
    const std::optional<gid_t> gid = idOf<gid_t>(fields[3]);
    if (!uid || !gid) continue;
    // The name is copied because the next getline overwrites what the views point to.
    SystemUser user{std::string(fields[0]), *uid, *gid};
    if (wanted(user)) return user;
  }
  return std::nullopt;
}

bool names(std::string_view members, std::string_view name) {
  for (std::size_t start = 0;;) {
    const std::size_t comma = members.find(',', start);
    // Whole members are compared, so "bbs" is not found in "bbsx,xbbs".
    if (members.substr(start, comma - start) == name) return true;
    if (comma == std::string_view::npos) return false;
    start = comma + 1;
  }
}

std::ifstream opened(const char* path) {
  std::ifstream file(path);
  if (!file) raiseFailure(FailureKind::kIo, std::string(path) + ": open: " + std::strerror(errno));
  return file;
}

void checkRead(const std::ifstream& file, const char* path) {
  // Only bad() tells of a failed read; reaching the end of the file sets the fail bit too, in an
  // ordinary run.
  if (file.bad())
    raiseFailure(FailureKind::kIo, std::string(path) + ": read: " + std::strerror(errno));
}

}  // namespace

std::optional<SystemUser> userCalled(std::istream& passwd, std::string_view name) {
  return firstUser(passwd, [&](const SystemUser& user) { return user.name == name; });
}

std::optional<SystemUser> userWithId(std::istream& passwd, uid_t uid) {
  return firstUser(passwd, [&](const SystemUser& user) { return user.uid == uid; });
}

std::vector<gid_t> groupsOf(std::istream& group, const SystemUser& user) {
  std::vector<gid_t> groups = {user.group};
  for (std::string line; std::getline(group, line);) {
    const std::vector<std::string_view> fields = fieldsOf(line);
    if (!isEntry(fields)) continue;
    const std::optional<gid_t> gid = idOf<gid_t>(fields[2]);
    if (!gid || !names(fields[3], user.name)) continue;
    // The primary group is already in the list, so a line that names the user there again adds
    // nothing.
    if (std::find(groups.begin(), groups.end(), *gid) == groups.end()) groups.push_back(*gid);
  }
  return groups;
}

std::optional<SystemUser> systemUserCalled(std::string_view name) {
  std::ifstream passwd = opened(kPasswdFile);
  std::optional<SystemUser> user = userCalled(passwd, name);
  checkRead(passwd, kPasswdFile);
  return user;
}

std::optional<SystemUser> systemUserWithId(uid_t uid) {
  std::ifstream passwd = opened(kPasswdFile);
  std::optional<SystemUser> user = userWithId(passwd, uid);
  checkRead(passwd, kPasswdFile);
  return user;
}

std::vector<gid_t> systemGroupsOf(const SystemUser& user) {
  std::ifstream group = opened(kGroupFile);
  std::vector<gid_t> groups = groupsOf(group, user);
  checkRead(group, kGroupFile);
  return groups;
}

}  // namespace kelvato
