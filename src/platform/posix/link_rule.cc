#include "platform/posix/link_rule.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <vector>

namespace kelvato {

namespace {

// As many links as the kernel follows in one path.
constexpr int kMostLinks = 40;
constexpr const char* kForeignLink = "symbolic link owned by another user";

// Adds the names in front, in their order, and drops empty ones: "a//b" before a pending "c" gives
// "a", "b", "c".
void pushNames(std::deque<std::string>& pending, const std::string& path) {
  std::vector<std::string> names;
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t slash = path.find('/', start);
    const std::size_t end = slash == std::string::npos ? path.size() : slash;
    if (end > start) names.push_back(path.substr(start, end - start));
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  pending.insert(pending.begin(), names.begin(), names.end());
}

std::string joined(const std::string& done, const std::string& name) {
  if (done.empty()) return name;
  if (done.back() == '/') return done + name;
  return done + "/" + name;
}

/// The path one level up from `done`, which holds no link.
std::string upFrom(const std::string& done) {
  if (done == "/") return done;
  // With nothing left to drop, the climb itself is kept: "" becomes ".." and ".." becomes "../..",
  // while "a" becomes "".
  if (done.empty() || done == ".." || done.ends_with("/..")) return joined(done, "..");
  const std::size_t slash = done.find_last_of('/');
  if (slash == std::string::npos) return "";
  return slash == 0 ? "/" : done.substr(0, slash);
}

bool trusted(const std::string& link, const struct stat& linkInfo) {
  if (linkInfo.st_uid == geteuid() || linkInfo.st_uid == 0) return true;
  struct stat target {};
  // stat goes through the whole chain to the final file; a dangling link has no such owner and is
  // refused.
  return ::stat(link.c_str(), &target) == 0 && target.st_uid == linkInfo.st_uid;
}

std::string linkText(const FileNames& names, const std::string& link, std::size_t size) {
  // One byte more than reported, since readlink cuts silently: a completely filled buffer may be a
  // cut text and is read again with a larger one.
  std::string text(size > 0 ? size + 1 : 256, '\0');
  const ssize_t got = ::readlink(link.c_str(), text.data(), text.size());
  if (got < 0) raiseErrno(names, "resolve link", errno);
  if (static_cast<std::size_t>(got) == text.size()) return linkText(names, link, text.size() * 2);
  text.resize(static_cast<std::size_t>(got));
  return text;
}

/// Whether the kernel finds `directory` a directory with no link on the
/// way, in one call: then none of its names needs a look of its own. False
/// when it cannot tell (a link, a missing name, a kernel before 5.6), and
/// the names are looked at one by one.
bool linkFreeDirectory(const std::string& directory) {
  open_how how{};
  how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
  how.resolve = RESOLVE_NO_SYMLINKS;
  const long fd = ::syscall(SYS_openat2, AT_FDCWD, directory.c_str(), &how, sizeof how);
  if (fd < 0) return false;
  ::close(static_cast<int>(fd));
  return true;
}

/// How many of the leading names in `pending` (of a path that starts at
/// the root when `fromRoot`) the kernel found free of links: all but the last, or none.
std::size_t namesWithoutLinks(const std::deque<std::string>& pending, bool fromRoot) {
  if (pending.size() < 2) return 0;
  std::string directory = fromRoot ? "/" : "";
  for (std::size_t i = 0; i + 1 < pending.size(); ++i) directory = joined(directory, pending[i]);
  return linkFreeDirectory(directory) ? pending.size() - 1 : 0;
}

}  // namespace

std::string resolveTrustedLinks(const FileNames& names, LastLink last) {
  const std::string& path = requireHostPath(names);
  std::deque<std::string> pending;
  pushNames(pending, path);
  const bool fromRoot = !path.empty() && path.front() == '/';
  std::string done = fromRoot ? "/" : "";
  std::size_t unlinked = namesWithoutLinks(pending, fromRoot);
  int links = 0;
  while (!pending.empty()) {
    const std::string name = std::move(pending.front());
    pending.pop_front();
    const bool known = unlinked > 0;
    if (known) --unlinked;
    if (name == ".") continue;
    if (name == "..") {
      done = upFrom(done);
      continue;
    }
    const std::string candidate = joined(done, name);
    const bool kept = pending.empty() && last == LastLink::kKeep;
    struct stat info {};
    const bool isLink =
        !known && !kept && ::lstat(candidate.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
    if (!isLink) {
      done = candidate;
      continue;
    }
    if (++links > kMostLinks) raiseErrno(names, "open", ELOOP);
    if (!trusted(candidate, info)) raiseIo(names, "open", kForeignLink);
    const std::string target = linkText(names, candidate, static_cast<std::size_t>(info.st_size));
    if (!target.empty() && target.front() == '/') done = "/";
    pushNames(pending, target);
  }
  return done.empty() ? "." : done;
}

}  // namespace kelvato
