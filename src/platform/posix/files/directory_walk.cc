#include "platform/posix/files/directory_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <vector>

#include "base/failure.h"
#include "platform/posix/files/open_file.h"

namespace kelvato {

namespace {

// As many links as the kernel follows in one path.
constexpr int kMostLinks = 40;
// An area's directory, the ones above it, the display directory and a few to spare.
constexpr std::size_t kKeptDirectories = 16;
constexpr const char* kForeignLink = "symbolic link owned by another user";

std::vector<std::string> namesOf(std::string_view path) {
  std::vector<std::string> names;
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t slash = path.find('/', start);
    const std::size_t end = slash == std::string_view::npos ? path.size() : slash;
    if (end > start) names.emplace_back(path.substr(start, end - start));
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return names;
}

std::string joined(const std::string& done, const std::string& name) {
  if (done.empty()) return name;
  if (done.back() == '/') return done + name;
  return done + "/" + name;
}

/// The path one level up from `done`, which holds no link.
std::string upFrom(const std::string& done) {
  if (done == "/") return done;
  if (done.empty() || done == ".." || done.ends_with("/..")) return joined(done, "..");
  const std::size_t slash = done.find_last_of('/');
  if (slash == std::string::npos) return "";
  return slash == 0 ? "/" : done.substr(0, slash);
}

/// Directory `name` of the directory open at `at`, never through a link:
/// open for reading where it may be read, else only held.
std::shared_ptr<HeldDirectory> openDirectory(int at, const char* name, std::string path) {
  constexpr int kFlags = O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
  bool readable = true;
  int fd = -1;
  for (int flags : {O_RDONLY | kFlags, O_PATH | kFlags}) {
    do {
      fd = ::openat(at, name, flags);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0 || errno != EACCES) break;
    readable = false;
  }
  if (fd < 0) return nullptr;
  return std::make_shared<HeldDirectory>(fd, std::move(path), readable);
}

/// A name still to walk, and which name of the path as asked it is (none
/// for the names of a link's text); or, after a link's text, the owner of
/// that link, whom what it led to must belong to.
struct Pending {
  std::string name;
  std::optional<std::size_t> index;
  std::optional<uid_t> ownerOfLink = {};
};

/// The entry `name` of the directory open at `at` itself, held without
/// following it, so that what is judged of it is what is used.
int openEntry(int at, const char* name) {
  for (;;) {
    const int fd = ::openat(at, name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0 || errno != EINTR) return fd;
  }
}

std::optional<std::string> linkTextOf(int link) {
  for (std::string text(256, '\0');; text.resize(text.size() * 2)) {
    const ssize_t got = ::readlinkat(link, "", text.data(), text.size());
    if (got < 0) return std::nullopt;
    if (static_cast<std::size_t>(got) < text.size()) {
      text.resize(static_cast<std::size_t>(got));
      return text;
    }
  }
}

}  // namespace

struct HeldDirectories::Walked {
  std::shared_ptr<HeldDirectory> directory;  // none when the walk stopped
  std::string name;                          // the last name, for a file
  std::string path;
  int error = 0;
  std::optional<struct stat> looked;  // the entry's status, where the walk took one
};

std::shared_ptr<HeldDirectory> HeldDirectories::kept(const std::string& key) {
  for (auto it = kept_.begin(); it != kept_.end(); ++it) {
    if (it->first != key) continue;
    kept_.splice(kept_.begin(), kept_, it);
    return kept_.front().second;
  }
  return nullptr;
}

void HeldDirectories::keep(std::string key, std::shared_ptr<HeldDirectory> directory) {
  if (kept(key)) {
    kept_.front().second = std::move(directory);
    return;
  }
  kept_.emplace_front(std::move(key), std::move(directory));
  if (kept_.size() > kKeptDirectories) kept_.pop_back();
}

HeldDirectories::Walked HeldDirectories::walk(const FileNames& names, bool toFile, LastLink last) {
  const std::string& path = requireHostPath(names);
  const bool fromRoot = path.starts_with('/');
  const std::vector<std::string> asked = namesOf(path);
  const std::size_t directoryNames = toFile && !asked.empty() ? asked.size() - 1 : asked.size();
  const auto key = [&](std::size_t count) {
    std::string text = fromRoot ? "/" : "";
    for (std::size_t i = 0; i < count; ++i) {
      if (asked[i] != ".") text = joined(text, asked[i]);
    }
    return text;
  };
  const auto start = [&](bool absolute) { return absolute ? root() : current(); };
  // The directories worth keeping: the one walked to, and the one above it,
  // which holds its neighbours (the areas' directories side by side). The
  // rest are let go as the walk goes on, so a deep board holds no more.
  std::vector<std::pair<std::size_t, std::shared_ptr<HeldDirectory>>> walked;
  const auto keepWalked = [&] {
    const std::size_t first = walked.size() > 2 ? walked.size() - 2 : 0;
    for (std::size_t i = first; i < walked.size(); ++i) {
      keep(key(walked[i].first), std::move(walked[i].second));
    }
  };
  // The walk goes on from the longest beginning of the path walked before.
  std::size_t from = directoryNames;
  std::shared_ptr<HeldDirectory> at = kept(key(from));
  while (!at && from > 0) at = kept(key(--from));
  if (!at) at = start(fromRoot);
  std::deque<Pending> pending;
  for (std::size_t i = from; i < asked.size(); ++i) pending.push_back({asked[i], i});

  // Where the walk stops: the rest of the path as it reads, for the
  // operation's failure to name.
  const auto stopped = [&](int error, std::string done) {
    std::string name;
    for (const Pending& next : pending) {
      if (next.ownerOfLink || next.name == ".") continue;
      done = next.name == ".." ? upFrom(done) : joined(done, next.name);
      name = next.name;
    }
    return Walked{nullptr, name, done.empty() ? "." : done, error, std::nullopt};
  };
  if (!at) return stopped(errno, fromRoot ? "/" : "");

  int links = 0;
  // Follows the link open at `link` (its status `info`): its text is walked
  // next, and what it leads to is judged once it is reached, so the link
  // judged is the one followed and what it leads to is what is used.
  const auto follow = [&](const PendingFd& link, const struct stat& info) {
    if (++links > kMostLinks) raiseErrno(names, "open", ELOOP);
    const std::optional<std::string> text = linkTextOf(link.get());
    if (!text) raiseErrno(names, "resolve link", errno);
    if (info.st_uid != geteuid() && info.st_uid != 0) {
      pending.push_front({"", {}, info.st_uid});
    }
    const std::vector<std::string> leadsTo = namesOf(*text);
    for (auto it = leadsTo.rbegin(); it != leadsTo.rend(); ++it) pending.push_front({*it, {}});
    if (text->starts_with('/')) {
      at = start(true);
      if (!at) raiseErrno(names, "open", errno);
    }
  };
  // A link of another user leads only to what that user owns.
  const auto judge = [&](uid_t ownerOfLink, int fd, const char* name) {
    struct stat reached {};
    if (::fstatat(fd, name, &reached, AT_SYMLINK_NOFOLLOW) != 0 || reached.st_uid != ownerOfLink) {
      raiseIo(names, "open", kForeignLink);
    }
  };
  const auto namesLeft = [&] {
    return std::any_of(pending.begin(), pending.end(),
                       [](const Pending& left) { return !left.ownerOfLink; });
  };

  while (!pending.empty()) {
    const Pending next = std::move(pending.front());
    pending.pop_front();
    if (next.ownerOfLink) {
      judge(*next.ownerOfLink, at->fd(), ".");
      continue;
    }
    if (next.index && *next.index > from) walked.emplace_back(*next.index, at);
    const std::string& name = next.name;
    if (toFile && !namesLeft()) {
      std::optional<struct stat> looked;
      const auto look = [&] {
        struct stat info {};
        if (::fstatat(at->fd(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) looked = info;
        return looked.has_value();
      };
      // A name the directory's listing shows as a file or a directory is
      // no link to follow (one that became a link since is not followed).
      const unsigned char listed = at->typeOf(name);
      if (last == LastLink::kFollow && name != "." && name != ".." && listed != DT_REG &&
          listed != DT_DIR && look() && S_ISLNK(looked->st_mode)) {
        looked.reset();
        const PendingFd link(openEntry(at->fd(), name.c_str()));
        struct stat info {};
        if (link.get() >= 0 && ::fstat(link.get(), &info) == 0 && S_ISLNK(info.st_mode)) {
          follow(link, info);
          continue;
        }
      }
      // What the links on the way led to is this entry, judged by one look.
      for (const Pending& left : pending) {
        if ((!looked && !look()) || looked->st_uid != *left.ownerOfLink) {
          raiseIo(names, "open", kForeignLink);
        }
      }
      const std::string shown = name == "."    ? at->path()
                                : name == ".." ? upFrom(at->path())
                                               : at->pathOf(name);
      keepWalked();
      return {at, name, shown.empty() ? "." : shown, 0, looked};
    }
    if (name == ".") continue;
    std::shared_ptr<HeldDirectory> down =
        openDirectory(at->fd(), name.c_str(), name == ".." ? upFrom(at->path()) : at->pathOf(name));
    if (down) {
      at = std::move(down);
      continue;
    }
    const int error = errno;
    if (error == ENOTDIR || error == ELOOP) {
      // A link, or something that is no directory; looked at as it is now.
      PendingFd entry(openEntry(at->fd(), name.c_str()));
      struct stat info {};
      if (entry.get() >= 0 && ::fstat(entry.get(), &info) == 0) {
        if (S_ISLNK(info.st_mode)) {
          follow(entry, info);
          continue;
        }
        if (S_ISDIR(info.st_mode)) {  // a directory by now
          at = std::make_shared<HeldDirectory>(entry.release(), at->pathOf(name), false);
          continue;
        }
      }
    }
    return stopped(error, name == ".." ? upFrom(at->path()) : at->pathOf(name));
  }
  if (asked.size() > from && !toFile) walked.emplace_back(asked.size(), at);
  keepWalked();
  // A file path whose last link led to no name at all: the directory itself.
  return {at, ".", at->path().empty() ? "." : at->path(), 0, std::nullopt};
}

std::shared_ptr<HeldDirectory> HeldDirectories::current() {
  if (!current_) current_ = openDirectory(AT_FDCWD, ".", "");
  return current_;
}

std::shared_ptr<HeldDirectory> HeldDirectories::root() {
  if (root_) return root_;
  // Reached from the current directory upward, where the parent of the
  // root is the root itself: an emulator may answer the name "/" with a
  // directory of its own (qemu's library prefix does).
  std::shared_ptr<HeldDirectory> at = current();
  struct stat here {};
  if (at && ::fstat(at->fd(), &here) == 0) {
    for (;;) {
      std::shared_ptr<HeldDirectory> up = openDirectory(at->fd(), "..", "/");
      struct stat above {};
      if (!up || ::fstat(up->fd(), &above) != 0) break;
      if (above.st_dev == here.st_dev && above.st_ino == here.st_ino) {
        root_ = std::move(up);
        return root_;
      }
      at = std::move(up);
      here = above;
    }
  }
  root_ = openDirectory(AT_FDCWD, "/", "/");
  return root_;
}

Place HeldDirectories::placeOf(const FileNames& names, LastLink last,
                               std::optional<struct stat>* looked) {
  Walked walked = walk(names, true, last);
  if (looked != nullptr) *looked = walked.looked;
  return {std::move(walked.directory), std::move(walked.name), std::move(walked.path),
          walked.error};
}

std::shared_ptr<HeldDirectory> HeldDirectories::directory(const std::string& hostDirectory) {
  try {
    return walk({"", hostDirectory, ""}, false, LastLink::kFollow).directory;
  } catch (const Failure&) {
    return nullptr;
  }
}

Place placeOf(const FileNames& names, LastLink last, std::optional<struct stat>* looked) {
  if (names.held != nullptr) return names.held->placeOf(names, last, looked);
  HeldDirectories afresh;
  return afresh.placeOf(names, last, looked);
}

}  // namespace kelvato
