#include "platform/posix/replacement/metadata_copy.h"

#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <utility>

namespace kelvato {

namespace {

constexpr const char* kCopiedPrefixes[] = {"system.posix_acl_access", "user.", "security.",
                                           "trusted."};

bool copied(const std::string& name) {
  return std::any_of(std::begin(kCopiedPrefixes), std::end(kCopiedPrefixes),
                     [&](const char* prefix) { return name.starts_with(prefix); });
}

// Any error in the attribute calls means the runner cannot have them; only
// a file system without attributes has none to give.
bool noAttributes(int error) { return error == ENOTSUP; }

/// The copied attributes' names in a listxattr buffer.
std::vector<std::string> namesIn(const std::string& buffer) {
  std::vector<std::string> names;
  for (std::size_t start = 0; start < buffer.size();) {
    const std::size_t end = buffer.find('\0', start);
    std::string name = buffer.substr(start, end - start);
    if (copied(name)) names.push_back(std::move(name));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return names;
}

template <class List>
std::vector<std::string> attributeNames(List list) {
  for (;;) {
    const ssize_t size = list(nullptr, 0);
    if (size <= 0) return {};
    std::string buffer(static_cast<std::size_t>(size), '\0');
    const ssize_t got = list(buffer.data(), buffer.size());
    if (got >= 0) {
      buffer.resize(static_cast<std::size_t>(got));
      return namesIn(buffer);
    }
    if (errno != ERANGE) return {};
  }
}

template <class Get>
std::optional<std::string> attributeValue(Get get) {
  for (;;) {
    const ssize_t size = get(nullptr, 0);
    if (size < 0) return std::nullopt;
    std::string value(static_cast<std::size_t>(size), '\0');
    const ssize_t got = get(value.data(), value.size());
    if (got >= 0) {
      value.resize(static_cast<std::size_t>(got));
      return value;
    }
    if (errno != ERANGE) return std::nullopt;
  }
}

void giveOwner(int fd, const FileNames& names, const struct stat& model,
               std::vector<std::string>& notGiven) {
  struct stat made {};
  if (fstat(fd, &made) != 0) raiseErrno(names, "stat", errno);
  if (made.st_uid == model.st_uid && made.st_gid == model.st_gid) return;
  if (fchown(fd, model.st_uid, model.st_gid) == 0) return;
  if (errno != EPERM) raiseErrno(names, "chown", errno);
  // An ordinary user may still give a group of their own.
  if (made.st_uid != model.st_uid) notGiven.emplace_back("owner");
  if (made.st_gid != model.st_gid && fchown(fd, static_cast<uid_t>(-1), model.st_gid) != 0) {
    notGiven.emplace_back("group");
  }
}

void giveAttributes(int fd, int model, std::vector<std::string>& notGiven) {
  const std::vector<std::string> wanted = attributeNames(
      [&](char* buffer, std::size_t size) { return flistxattr(model, buffer, size); });
  const std::vector<std::string> present =
      attributeNames([&](char* buffer, std::size_t size) { return flistxattr(fd, buffer, size); });
  for (const std::string& name : present) {
    if (std::find(wanted.begin(), wanted.end(), name) != wanted.end()) continue;
    if (fremovexattr(fd, name.c_str()) != 0 && !noAttributes(errno)) {
      notGiven.push_back("no attribute " + name);
    }
  }
  for (const std::string& name : wanted) {
    const std::optional<std::string> value = attributeValue([&](char* buffer, std::size_t size) {
      return fgetxattr(model, name.c_str(), buffer, size);
    });
    if (!value) continue;  // gone meanwhile
    const std::optional<std::string> has = attributeValue(
        [&](char* buffer, std::size_t size) { return fgetxattr(fd, name.c_str(), buffer, size); });
    if (has == value) continue;
    if (fsetxattr(fd, name.c_str(), value->data(), value->size(), 0) != 0) {
      notGiven.push_back("attribute " + name);
    }
  }
}

/// The copied attributes of a file, by name, with their values, as `list`
/// (listxattr's form) and `get` (getxattr's, after the name) give them.
template <class List, class Get>
std::vector<std::pair<std::string, std::optional<std::string>>> copiedAttributes(List list,
                                                                                 Get get) {
  std::vector<std::string> names = attributeNames(list);
  std::sort(names.begin(), names.end());
  std::vector<std::pair<std::string, std::optional<std::string>>> attributes;
  for (std::string& name : names) {
    std::optional<std::string> value = attributeValue(
        [&](char* buffer, std::size_t size) { return get(name.c_str(), buffer, size); });
    attributes.emplace_back(std::move(name), std::move(value));
  }
  return attributes;
}

/// The same for the file open on `fd`.
std::vector<std::pair<std::string, std::optional<std::string>>> copiedAttributes(int fd) {
  return copiedAttributes(
      [&](char* buffer, std::size_t size) { return flistxattr(fd, buffer, size); },
      [&](const char* name, char* buffer, std::size_t size) {
        return fgetxattr(fd, name, buffer, size);
      });
}

/// The copied attributes of the file at `place`: through its held directory
/// where /proc shows it, else from the file opened there.
std::optional<std::vector<std::pair<std::string, std::optional<std::string>>>> copiedAttributesAt(
    const Place& place) {
  if (const std::optional<std::string> held = heldPathOf(place)) {
    // Listed from the held directory where the system can (most files have
    // no attributes, and the path through /proc costs a walk of its own).
    const char* file = held->c_str();
    return copiedAttributes(
        [&](char* buffer, std::size_t size) -> ssize_t {
          const long got = listAttributesIn(place, buffer, size);
          if (got < 0 && errno == ENOSYS) return llistxattr(file, buffer, size);
          return got;
        },
        [&](const char* name, char* buffer, std::size_t size) {
          return lgetxattr(file, name, buffer, size);
        });
  }
  const int fd = openIn(place, O_RDONLY | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  auto attributes = copiedAttributes(fd);
  ::close(fd);
  return attributes;
}

}  // namespace

bool hasMetadataOf(const Place& place, const struct stat& info, const Place& modelPlace,
                   const struct stat& model) {
  if (info.st_uid != model.st_uid || info.st_gid != model.st_gid ||
      (info.st_mode & 07777) != (model.st_mode & 07777)) {
    return false;
  }
  const auto attributes = copiedAttributesAt(place);
  const auto modelAttributes = copiedAttributesAt(modelPlace);
  return attributes && modelAttributes && *attributes == *modelAttributes;
}

std::vector<std::string> giveMetadata(int fd, const FileNames& names, int modelFd,
                                      const struct stat& model) {
  std::vector<std::string> notGiven;
  giveOwner(fd, names, model, notGiven);
  // After the owner: chown may clear the set-id bits. Before the ACL, which
  // carries the group bits as its mask.
  if (fchmod(fd, model.st_mode & 07777) != 0) raiseErrno(names, "chmod", errno);
  giveAttributes(fd, modelFd, notGiven);
  return notGiven;
}

}  // namespace kelvato
