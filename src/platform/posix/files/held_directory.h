#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kelvato {

/// A directory the run walked to and judged, held open: what the run does
/// in it is done there, whatever its path comes to name meanwhile (a
/// directory swapped for a link after the walk changes nothing).
class HeldDirectory {
 public:
  /// Takes `fd`, a directory opened for reading (`readable`), or O_PATH
  /// where it may not be read, reached as host path `path`, links resolved.
  HeldDirectory(int fd, std::string path, bool readable) noexcept
      : fd_(fd), path_(std::move(path)), readable_(readable) {}
  HeldDirectory(const HeldDirectory&) = delete;
  HeldDirectory& operator=(const HeldDirectory&) = delete;
  ~HeldDirectory();

  int fd() const { return fd_; }
  /// Whether fd() itself may be flushed (else a descriptor of its own is).
  bool readable() const { return readable_; }
  /// The host path it was reached by ("" for the current directory).
  const std::string& path() const { return path_; }
  /// Entry `name` of it as a host path, for messages.
  std::string pathOf(std::string_view name) const;

  /// The names of its entries ("." and ".." left out), in the order the
  /// system lists them, read once and kept with what the run made since;
  /// nothing when it cannot be read.
  const std::vector<std::string>* entries();
  /// Whether it has an entry `name` (a dangling link counts): from its
  /// entries, else asked of the file system.
  bool has(const std::string& name);
  /// What the listing says entry `name` is (DT_REG, DT_LNK, ...): DT_UNKNOWN
  /// where it cannot tell (not listed, made since, or a file system that
  /// does not say).
  unsigned char typeOf(const std::string& name);
  /// Adds the entry the run is making, so another spelling finds it.
  void noteMade(const std::string& name);
  /// Drops the entry the run removed.
  void noteRemoved(const std::string& name);

  /// Whether the runner may create and remove entries in it (0, or the
  /// errno), asked of the kernel once.
  int writeRefusal();

 private:
  /// Takes what the run removed out of the order of names.
  void compact();

  int fd_;
  std::string path_;
  bool readable_;
  bool listed_ = false;
  std::optional<std::vector<std::string>> names_;
  std::unordered_map<std::string, unsigned char> types_;  // the entries there are
  bool removedSince_ = false;  // names_ still holds entries the run removed
  std::optional<int> writeRefusal_;
};

/// Where a file is: a held directory and a name in it. Without a
/// directory, the walk to it stopped for `error` (an errno), and every
/// operation in the place fails with it, as the system call would have.
struct Place {
  std::shared_ptr<HeldDirectory> directory;
  std::string name;
  std::string path;  // as messages show it
  int error = 0;

  /// Entry `sibling` of the same directory.
  Place beside(const std::string& sibling) const;
  /// The directory itself, as a place (its entry ".").
  Place itself() const;
};

// The system calls in a place. Each returns what its call returns, -1 with
// errno set on failure; names are never followed when they are links.

/// openat(2), again after EINTR; O_NOFOLLOW and O_CLOEXEC are added.
int openIn(const Place& place, int flags, mode_t mode = 0);
/// fstatat(2) of the entry itself.
int statIn(const Place& place, struct stat& info);
/// unlinkat(2) of a file.
int unlinkIn(const Place& place);
/// renameat2(2) with `flags` (0: over what stands).
int renameIn(const Place& from, const Place& to, unsigned flags = 0);
/// linkat(2): `to` becomes a second name of `from`.
int linkIn(const Place& from, const Place& to);
/// The link's text (readlinkat); nothing, errno set, when it is none.
std::optional<std::string> linkTextIn(const Place& place);

/// The path by which the kernel reaches the place through its held
/// directory (/proc/self/fd/N/name), for the calls that take no directory
/// descriptor; nothing where /proc is not there.
std::optional<std::string> heldPathOf(const Place& place);

/// listxattr(2) of the entry at the place, never followed, relative to its
/// held directory; -1 with ENOSYS where the system has no such call
/// (listxattrat, Linux 6.13), and heldPathOf then serves.
long listAttributesIn(const Place& place, char* buffer, std::size_t size);

/// Flushes the entries of the place's directory to stable storage: 0 or
/// the errno. A file system that cannot sync a directory (EINVAL) has
/// nothing more to make durable.
int syncDirectoryIn(const Place& place);

}  // namespace kelvato
