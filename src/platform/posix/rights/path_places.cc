/*
 * Walks a path name by name, as the kernel would, and records the owner and mode of what it meets.
 * Names still to walk wait in a queue; a link's target is put at its front, so the names after the
 * link are resolved from wherever the target leads. `at` is the directory reached so far and holds
 * no link itself. A failing `getcwd` or a failing look at "/" raises a failure; later trouble just
 * ends the walk with what was gathered.
 */
#include "platform/posix/rights/path_places.h"

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <deque>

#include "base/failure.h"

namespace kelvato {

namespace {

// As many links as the kernel follows in one path.
constexpr int kMostLinks = 40;

/// Puts the names of `path` in front of those still to walk.
void pushNames(std::deque<std::string>& pending, const std::string& path) {
  // Collected apart first, so that inserting them in front keeps their order. Empty names are
  // dropped: "/srv//board/" gives "srv" and "board".
  std::deque<std::string> names;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) names.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  pending.insert(pending.begin(), names.begin(), names.end());
}

std::string joined(const std::string& directory, const std::string& name) {
  return directory == "/" ? "/" + name : directory + "/" + name;
}

/// The directory one level up from `directory`, which holds no link.
std::string upFrom(const std::string& directory) {
  const std::size_t slash = directory.find_last_of('/');
  return slash == 0 || slash == std::string::npos ? "/" : directory.substr(0, slash);
}

PlaceFacts factsOf(const std::string& path, const struct stat& info) {
  // Size 0 asks only how long the attribute is; an error gives -1 and counts as no list.
  const bool accessList =
      !S_ISLNK(info.st_mode) && lgetxattr(path.c_str(), "system.posix_acl_access", nullptr, 0) > 0;
  return {path, info.st_uid, info.st_gid, info.st_mode, accessList};
}

std::string currentDirectory() {
  std::string path(PATH_MAX, '\0');
  while (getcwd(path.data(), path.size()) == nullptr) {
    if (errno != ERANGE) {
      raiseFailure(FailureKind::kIo,
                   std::string("the current directory: getcwd: ") + std::strerror(errno));
    }
    path.resize(path.size() * 2);
  }
  path.resize(std::strlen(path.c_str()));
  return path;
}

std::string linkText(const std::string& link, std::size_t size) {
  // The extra byte shows whether the text was cut short: `readlink` fills the buffer without
  // saying so. A link that reports size 0 is read with 1 byte, then 3, then 7, until room is left
  // over.
  std::string text(size + 1, '\0');
  const ssize_t got = readlink(link.c_str(), text.data(), text.size());
  if (got < 0) return {};
  if (static_cast<std::size_t>(got) == text.size()) return linkText(link, text.size() * 2);
  text.resize(static_cast<std::size_t>(got));
  return text;
}

}  // namespace

BoardPlaces placesOnTheWay(const std::string& hostPath) {
  std::deque<std::string> pending;
  pushNames(pending, hostPath);
  // The current directory is pushed second so that it lands in front: "lists/a" under /srv is
  // walked as srv, lists, a.
  if (hostPath.empty() || hostPath.front() != '/') pushNames(pending, currentDirectory());
  BoardPlaces places;
  std::string at = "/";
  struct stat info {};
  if (lstat(at.c_str(), &info) != 0) {
    raiseFailure(FailureKind::kIo, std::string("/: stat: ") + std::strerror(errno));
  }
  places.way.push_back(factsOf(at, info));
  int links = 0;
  while (!pending.empty()) {
    const std::string name = std::move(pending.front());
    pending.pop_front();
    if (name == ".") continue;
    if (name == "..") {
      // Cutting the text is enough because `at` holds no link; at "/" it stays "/".
      at = upFrom(at);
      continue;
    }
    const std::string next = joined(at, name);
    if (lstat(next.c_str(), &info) != 0) break;
    if (S_ISLNK(info.st_mode)) {
      places.way.push_back(factsOf(next, info));
      const std::string target = linkText(next, static_cast<std::size_t>(info.st_size));
      // The link is already recorded when the walk stops here, whether its text was unreadable or
      // it is the 41st.
      if (target.empty() || ++links > kMostLinks) break;
      pushNames(pending, target);
      // A relative target goes on from the directory that holds the link, so `at` is left alone
      // for it.
      if (target.front() == '/') at = "/";
      continue;
    }
    if (pending.empty()) {
      places.file = factsOf(next, info);
      break;
    }
    if (!S_ISDIR(info.st_mode)) break;
    places.way.push_back(factsOf(next, info));
    at = next;
  }
  // Climbed back up, the walk ends in a directory it passed before, which
  // is the last one all the same.
  const auto last = std::find_if(places.way.rbegin(), places.way.rend(),
                                 [](const PlaceFacts& place) { return S_ISDIR(place.mode); });
  // For /tmp/board/../x the last directory recorded is /tmp/board, but `at` is /tmp. Adding /tmp
  // again makes it the last one, which `chooseRights` judges without the sticky exemption.
  if (last != places.way.rend() && last->path != at) {
    const auto passed = std::find_if(places.way.begin(), places.way.end(),
                                     [&](const PlaceFacts& place) { return place.path == at; });
    if (passed != places.way.end()) places.way.push_back(PlaceFacts(*passed));
  }
  return places;
}

}  // namespace kelvato
