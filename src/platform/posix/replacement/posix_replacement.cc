#include "platform/posix/replacement/posix_replacement.h"

#include <stdio.h>
#include <sys/file.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>
#include <variant>
#include <vector>

#include "base/failure.h"
#include "platform/common/byte_sum.h"
#include "platform/common/ready_mark.h"
#include "platform/posix/files/directory_walk.h"
#include "platform/posix/files/open_file.h"
#include "platform/posix/files/write_access.h"
#include "platform/posix/replacement/metadata_copy.h"
#include "platform/posix/replacement/read_lease.h"
#include "platform/posix/replacement/temporary_names.h"

namespace kelvato {

namespace {

// Nothing of a list is ever readable by anyone the list does not let read
// it: the temporary is the runner's alone until it has the list's rights.
constexpr mode_t kPrivateMode = 0600;
constexpr int kNameTries = 8;
constexpr std::size_t kCopyBuffer = 64 * 1024;
constexpr const char* kReadyRole = "the ready new list";
constexpr std::uint64_t kAll = std::numeric_limits<std::uint64_t>::max();

const char* roleOf(ReplaceTarget target) {
  return target == ReplaceTarget::kList ? "the new list" : "the backup";
}

/// Raises the failure of a file that cannot be written for `error`; on a
/// read-only medium it says what the sysop can do.
[[noreturn]] void raiseUnwritable(const FileNames& names, std::string_view operation, int error) {
  if (error == EROFS) {
    raiseIo(names, operation,
            systemReason(error) +
                "; an area on a read-only medium keeps its list in the display directory "
                "(flag 1 in its record)");
  }
  raiseErrno(names, operation, error);
}

/// Where a replacement of `names` goes: the file a list's name leads to (a
/// backup's name itself), as the role it plays; whether a file stands there.
struct Destination {
  Place place;
  FileNames role;
  bool exists = false;
  struct stat existing {};
};

/// The destination, once the runner was found allowed to write what
/// stands there: a rename never does what writing in place would not be
/// allowed to do.
Destination writableDestination(const FileNames& names, ReplaceTarget target) {
  const bool list = target == ReplaceTarget::kList;
  Destination destination;
  destination.place = placeOf(names, list ? LastLink::kFollow : LastLink::kKeep);
  destination.role = {names.dos, destination.place.path, roleOf(target)};
  destination.exists = statIn(destination.place, destination.existing) == 0;
  // A link at a backup's name is replaced, never written through, so only
  // a file there is the runner's to be allowed to write.
  if (destination.exists && (list || S_ISREG(destination.existing.st_mode))) {
    if (int error = writeRefusal(destination.place)) {
      raiseUnwritable(destination.role, "write", error);
    }
  }
  return destination;
}

/// Copies up to `limit` bytes of `from`, from offset 0, into `to` at its
/// current position; what went by is added to `sum`.
void copyBytes(int from, const FileNames& fromNames, int to, const FileNames& toNames,
               std::uint64_t limit, ByteSum& sum) {
  std::vector<char> buffer(kCopyBuffer);
  for (std::uint64_t done = 0; done < limit;) {
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), limit - done));
    const ssize_t got = ::pread(from, buffer.data(), want, static_cast<off_t>(done));
    if (got == 0) return;
    if (got < 0) {
      if (errno == EINTR) continue;
      raiseErrno(fromNames, "read", errno);
    }
    const std::string_view bytes(buffer.data(), static_cast<std::size_t>(got));
    if (int error = writeAllToDescriptor(to, bytes)) raiseErrno(toNames, "write", error);
    sum.add(bytes);
    done += static_cast<std::uint64_t>(got);
  }
}

/// The sum of the whole of `fd`, read from offset 0.
ByteSum sumOf(int fd, const FileNames& names) {
  ByteSum sum;
  std::vector<char> buffer(kCopyBuffer);
  for (std::uint64_t done = 0;;) {
    const ssize_t got = ::pread(fd, buffer.data(), buffer.size(), static_cast<off_t>(done));
    if (got == 0) return sum;
    if (got < 0) {
      if (errno == EINTR) continue;
      raiseErrno(names, "read back", errno);
    }
    sum.add(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
    done += static_cast<std::uint64_t>(got);
  }
}

/// Whether the first `size` bytes of `a` and `b` are the same.
bool sameBeginning(int a, int b, std::uint64_t size) {
  std::vector<char> left(kCopyBuffer);
  std::vector<char> right(kCopyBuffer);
  for (std::uint64_t done = 0; done < size;) {
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(left.size(), size - done));
    const ssize_t gotA = ::pread(a, left.data(), want, static_cast<off_t>(done));
    const ssize_t gotB = ::pread(b, right.data(), want, static_cast<off_t>(done));
    if (gotA <= 0 || gotA != gotB ||
        std::memcmp(left.data(), right.data(), static_cast<std::size_t>(gotA)) != 0) {
      return false;
    }
    done += static_cast<std::uint64_t>(gotA);
  }
  return true;
}

/// Empties the file open at `to` and writes into it the first `size` bytes
/// of `from`, flushed; the sum of what was written.
ByteSum writeFrom(int to, const FileNames& toNames, int from, const FileNames& fromNames,
                  std::uint64_t size) {
  if (::ftruncate(to, 0) != 0) raiseErrno(toNames, "truncate", errno);
  if (::lseek(to, 0, SEEK_SET) != 0) raiseErrno(toNames, "seek", errno);
  ByteSum written;
  copyBytes(from, fromNames, to, toNames, size, written);
  if (int error = syncError(to)) raiseErrno(toNames, "sync", error);
  return written;
}

/// Reads the file open at `fd` back: it must hold exactly what was written.
void requireReadBack(int fd, const FileNames& names, const ByteSum& written) {
  if (!(sumOf(fd, names) == written)) {
    raiseIo(names, "read back", "it does not hold what was written into it");
  }
}

/// writeFrom, then requireReadBack.
void fillFrom(int to, const FileNames& toNames, int from, const FileNames& fromNames,
              std::uint64_t size) {
  requireReadBack(to, toNames, writeFrom(to, toNames, from, fromNames, size));
}

/// Removes what this run made, and makes the removal durable.
void removeOurs(const FileNames& names, const Place& place) {
  if (unlinkIn(place) != 0 && errno != ENOENT) raiseErrno(names, "remove", errno);
  syncDirectoryOf(names, place);
}

/// Gives `from` the name `to` only when nothing holds that name.
int renameWithoutReplacing(const Place& from, const Place& to) {
  if (renameIn(from, to, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system without that rename: a second name, then the first one gone.
  if (linkIn(from, to) != 0) return errno;
  unlinkIn(from);
  return 0;
}

/// Gives the file at `from` a fresh name made by `nameFor` beside `besides`,
/// never one that stands; the new place.
template <class NameFor>
Place renameFresh(const Place& from, const Place& besides, NameFor nameFor, const FileNames& names,
                  const char* operation) {
  for (int attempt = 0;; ++attempt) {
    Place to = besides.beside(nameFor(besides.name));
    const int error = renameWithoutReplacing(from, to);
    if (error == 0) return to;
    if (error != EEXIST || attempt == kNameTries) {
      raiseErrno({names.dos, to.path, names.role}, operation, error);
    }
  }
}

// A rename the system refuses for this target, not for the run: the list
// can still be written where it stands.
bool renameRefused(int error) {
  return error == EXDEV || error == EBUSY || error == EPERM || error == EROFS || error == EACCES;
}

bool sameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

/// The file at `place`, opened with `flags` (never through a link); nothing
/// when it cannot be.
std::optional<PendingFd> openAt(const Place& place, int flags) {
  const int fd = openIn(place, flags);
  if (fd < 0) return std::nullopt;
  return std::optional<PendingFd>(std::in_place, fd);
}

/// A temporary beside the target that a commit renames over it, or that an
/// in-place commit marks ready and copies into it. From its creation until
/// it is gone or in place its lock is held (on `lock_`, a second descriptor
/// of it), so no other run takes it for a killed run's leftover.
class PosixReplacement : public PosixFileOf<ReplacementFile> {
 public:
  PosixReplacement(int fd, int lock, FileNames temporary, Place temporaryPlace, FileNames target,
                   Place targetPlace, std::optional<std::string> refusal,
                   std::unique_ptr<ReadLease> lease, std::optional<PosixRestore> restore,
                   std::vector<std::string> notices, HostNotices& hostNotices,
                   OwnChanges& ownChanges, std::optional<Place> secondNameOf)
      : PosixFileOf(fd, std::move(temporary), std::move(temporaryPlace), true),
        lock_(lock),
        target_(std::move(target)),
        targetPlace_(std::move(targetPlace)),
        refusal_(std::move(refusal)),
        lease_(std::move(lease)),
        restore_(std::move(restore)),
        notices_(std::move(notices)),
        hostNotices_(hostNotices),
        ownChanges_(ownChanges),
        secondNameOf_(std::move(secondNameOf)) {}
  ~PosixReplacement() override {
    if (!settled_) unlinkIn(place_);
    if (mark_) unlinkIn(*mark_);
    // A commit that failed, or none, handed nothing on: the run still tells it.
    try {
      for (std::string& notice : notices_) hostNotices_.add(std::move(notice));
    } catch (...) {
      // A notice lost to a full memory, never a crash on the way out.
    }
  }

  // The entry that matters is the target's, made durable by commit(); the
  // temporary's own entry need not be.
  void syncEntry() override { openFd(); }

  Committed commit(const FileStamp* expected) override {
    close();
    std::optional<ReplaceOutcome> renamed;
    if (!refusal_) renamed = renameOver(expected);
    Committed committed;
    committed.outcome = renamed ? *renamed : writeInPlace(expected);
    committed.notices = std::move(notices_);
    return committed;
  }

 private:
  /// Renames the new content over the target; nothing when the target
  /// goes in place instead (refusal_ then says why).
  std::optional<ReplaceOutcome> renameOver(const FileStamp* expected) {
    if (expected != nullptr && changedSince(*expected)) return drop(ReplaceOutcome::kTargetChanged);
    // The old list stays reachable until nobody can have written it.
    std::optional<Place> keep;
    if (expected != nullptr) {
      keep = keepOldList();
      if (refusal_) return std::nullopt;
    }
    struct stat listBefore {};
    const bool secondName = secondNameOf_ && statIn(*secondNameOf_, listBefore) == 0;
    if (renameIn(place_, targetPlace_) != 0) {
      const int error = errno;
      if (keep) dropKeep(*keep);
      if (expected == nullptr || !renameRefused(error)) raiseErrno(target_, "rename", error);
      refusal_ = "the rename was refused (" + systemReason(error) + ")";
      return std::nullopt;
    }
    settled_ = true;
    lock_.reset();
    struct stat listAfter {};
    if (secondName && statIn(*secondNameOf_, listAfter) == 0) {
      ownChanges_.note(stampOf(listBefore), stampOf(listAfter));
    }
    syncDirectoryOf(target_, targetPlace_);
    if (keep && writtenAsReplaced(*expected, *keep)) return putOldListBack(*keep);
    if (keep) unlinkIn(*keep);
    return ReplaceOutcome::kReplaced;
  }

  /// Writes the new content into the target where it stands (see
  /// ReplacementFile::commit).
  ReplaceOutcome writeInPlace(const FileStamp* expected) {
    // The second name made and dropped for a refused rename changed the
    // list's change time, and nothing else.
    if (expected != nullptr && touched_) expected = &*touched_;
    // The next run finishes only a mark of the runner's own: the list's
    // owner, given for a rename, would hide it.
    struct stat made {};
    if (::fstat(lock_.get(), &made) != 0) raiseErrno(names_, "stat", errno);
    if (made.st_uid != geteuid() && ::fchown(lock_.get(), geteuid(), static_cast<gid_t>(-1)) != 0) {
      raiseErrno(names_, "chown", errno);
    }
    const ReadyMarkBinding binding = bindMark(static_cast<std::uint64_t>(made.st_size));
    markReady();
    const FileNames readyNames{target_.dos, mark_->path, kReadyRole};
    syncDirectoryOf(readyNames, *mark_);
    if (expected != nullptr && changedSince(*expected)) return dropMark(readyNames);
    // Our own open for writing would break our own read lease; from here
    // on a write lease keeps every other opener waiting.
    lease_.reset();
    PendingFd list(openIn(targetPlace_, O_RDWR));
    if (list.get() < 0) {
      const int error = errno;
      dropMark(readyNames);
      raiseErrno(target_, "open", error);
    }
    // Where another program has the list open (the board reading it) no
    // lease can be had, and the list is written as it always was.
    WriteLease writers(list.get());
    if (writers.state() == WriteLease::State::kUnavailable &&
        hostNotices_.firstTime("write lease")) {
      notices_.push_back(
          "a list written in place cannot keep other programs waiting here (no lease: " +
          writers.reason() + ")");
    }
    if (!isStill(list.get(), binding.list)) return dropMark(readyNames);
    writeIn(list.get(), readyNames, binding.contentSize);
    writers.release();
    if (::close(list.release()) != 0 && errno != EINTR) raiseErrno(target_, "close", errno);
    removeOurs(readyNames, *std::exchange(mark_, std::nullopt));
    lock_.reset();
    notices_.push_back(describe(target_) + ": written in place: " + *refusal_);
    return ReplaceOutcome::kReplaced;
  }

 private:
  /// Appends the trailer that binds the new content to the list as it is
  /// now, flushed; its binding. Whether that is still what was counted is
  /// asked after.
  ReadyMarkBinding bindMark(std::uint64_t contentSize) {
    struct stat info {};
    if (statIn(targetPlace_, info) != 0) raiseErrno(target_, "stat", errno);
    const ReadyMarkBinding binding{stampOf(info), contentSize};
    const std::string trailer = readyMarkTrailer(binding);
    if (::pwrite(lock_.get(), trailer.data(), trailer.size(), static_cast<off_t>(contentSize)) !=
        static_cast<ssize_t>(trailer.size())) {
      raiseErrno(names_, "write", errno == 0 ? EIO : errno);
    }
    if (int error = syncError(lock_.get())) raiseErrno(names_, "sync", error);
    return binding;
  }

  /// Gives the temporary a fresh ready mark's name, never one that stands:
  /// whatever happens next, the list or the mark is whole.
  void markReady() {
    mark_ = renameFresh(
        place_, targetPlace_, [](const std::string& name) { return readyNameFor(name); },
        {target_.dos, "", kReadyRole}, "mark ready");
    settled_ = true;
  }

  /// Writes the mark's new content into the list open at `list`. A failure
  /// of the write puts the backup back, when that is still what the new
  /// content was made from; the mark goes only then. A list that does not
  /// read back as written (another program wrote it meanwhile) is left as
  /// it is, with the mark, for the next run to judge.
  void writeIn(int list, const FileNames& readyNames, std::uint64_t size) {
    std::optional<PendingFd> ready = openAt(*mark_, O_RDONLY);
    if (!ready) raiseErrno(readyNames, "open", errno);
    ByteSum written;
    try {
      written = writeFrom(list, target_, ready->get(), readyNames, size);
    } catch (const Failure&) {
      if (restore(list)) {
        try {
          removeOurs(readyNames, *std::exchange(mark_, std::nullopt));
        } catch (...) {
          // The list is whole; the mark is the next run's to judge.
        }
      } else {
        mark_.reset();  // stays for the next run, which finishes it
      }
      throw;
    }
    try {
      requireReadBack(list, target_, written);
    } catch (const Failure&) {
      mark_.reset();
      throw;
    }
  }

  /// Puts the bytes of the restore source back into the list open at
  /// `list`; false when it would not be the list's former content (none,
  /// another file since, written since, or the list itself) or that failed
  /// too.
  bool restore(int list) noexcept {
    if (!restore_) return false;
    try {
      std::optional<PendingFd> from = openAt(placeOf(restore_->names, LastLink::kKeep), O_RDONLY);
      struct stat source {};
      struct stat target {};
      if (!from || fstat(from->get(), &source) != 0 || fstat(list, &target) != 0 ||
          !S_ISREG(source.st_mode) || sameFile(source, target) ||
          (restore_->stamp && !(stampOf(source) == *restore_->stamp))) {
        return false;
      }
      fillFrom(list, target_, from->get(), restore_->names, kAll);
      return true;
    } catch (...) {
      return false;
    }
  }

  /// A second name for the list, made just before it is replaced, so that
  /// what another program writes into it meanwhile can be put back. Where
  /// none can be made the list goes in place instead (refusal_ set).
  std::optional<Place> keepOldList() {
    for (int attempt = 0;; ++attempt) {
      Place keep = targetPlace_.beside(temporaryNameFor(targetPlace_.name));
      if (linkIn(targetPlace_, keep) == 0) return keep;
      const int error = errno;
      if (error == ENOENT) return std::nullopt;  // a new list
      if (error != EEXIST || attempt == kNameTries) {
        refusal_ = "a second name to keep it by cannot be made (" + systemReason(error) + ")";
        return std::nullopt;
      }
    }
  }

  /// Drops the second name of a list that stays, noting the change time
  /// that gave the list.
  void dropKeep(const Place& keep) {
    unlinkIn(keep);
    struct stat info {};
    if (statIn(targetPlace_, info) == 0) touched_ = stampOf(info);
  }

  /// Whether another program wrote the old list, or opened it to write,
  /// up to the moment it was replaced.
  bool writtenAsReplaced(const FileStamp& expected, const Place& keep) const {
    if (lease_ && lease_->writersSeen()) return true;
    struct stat info {};
    if (statIn(keep, info) != 0) return true;
    const FileStamp now = stampOf(info);
    return now.size != expected.size || now.modifiedNanos != expected.modifiedNanos;
  }

  /// The old list, with what was written into it, back under its name.
  ReplaceOutcome putOldListBack(const Place& keep) {
    if (renameIn(keep, targetPlace_) != 0) {
      const int error = errno;
      raiseErrno({target_.dos, keep.path, "the list as another program wrote it"}, "put back",
                 error);
    }
    syncDirectoryOf(target_, targetPlace_);
    return ReplaceOutcome::kTargetChanged;
  }

  /// Whether the list open at `fd` is still the file and the state the
  /// mark was made for.
  bool isStill(int fd, const FileStamp& expected) const {
    struct stat info {};
    return fstat(fd, &info) == 0 && stampOf(info) == expected;
  }

  /// Whether the target is no longer what was counted: written meanwhile,
  /// or held open for writing by another program.
  bool changedSince(const FileStamp& expected) const {
    if (lease_ && lease_->writersSeen()) return true;
    struct stat info {};
    return statIn(targetPlace_, info) != 0 || !(ownChanges_.origin(stampOf(info)) == expected);
  }

  ReplaceOutcome dropMark(const FileNames& readyNames) {
    removeOurs(readyNames, *std::exchange(mark_, std::nullopt));
    lock_.reset();
    return ReplaceOutcome::kTargetChanged;
  }

  ReplaceOutcome drop(ReplaceOutcome outcome) {
    settled_ = true;
    if (unlinkIn(place_) != 0 && errno != ENOENT) {
      raiseErrno(names_, "remove", errno);
    }
    lock_.reset();
    return outcome;
  }

  PendingFd lock_;
  FileNames target_;
  Place targetPlace_;
  std::optional<std::string> refusal_;  // why the target goes in place
  std::unique_ptr<ReadLease> lease_;
  std::optional<PosixRestore> restore_;
  std::vector<std::string> notices_;  // what the commit hands on
  HostNotices& hostNotices_;          // what was told once a run, and what no commit handed on
  OwnChanges& ownChanges_;
  // The list whose second name this backup replaces, when it is one.
  std::optional<Place> secondNameOf_;
  bool settled_ = false;
  std::optional<Place> mark_;         // the ready mark while it stands
  std::optional<FileStamp> touched_;  // the list after our own second name came and went
};

}  // namespace

namespace {

struct Temporary {
  int fd;
  int lock;  // a second descriptor of it, which holds its lock
  Place place;
};

/// Creates a fresh temporary beside `besides`, private, never through a
/// link and never over a file someone else holds, and takes its lock.
Temporary createTemporary(const FileNames& names, const Place& besides) {
  for (int attempt = 0;; ++attempt) {
    Place place = besides.beside(temporaryNameFor(besides.name));
    PendingFd fd(openIn(place, O_WRONLY | O_CREAT | O_EXCL, kPrivateMode));
    if (fd.get() >= 0) {
      PendingFd lock(::fcntl(fd.get(), F_DUPFD_CLOEXEC, 0));
      if (lock.get() < 0 || ::flock(lock.get(), LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        unlinkIn(place);
        raiseErrno({names.dos, place.path, names.role}, "lock", error);
      }
      return {fd.release(), lock.release(), std::move(place)};
    }
    if (errno != EEXIST || attempt == kNameTries) {
      raiseUnwritable({names.dos, place.path, names.role}, "create", errno);
    }
  }
}

std::string joinedList(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& item : items) text += (text.empty() ? "" : ", ") + item;
  return text;
}

/// Takes the lease that tells whether another program writes the list;
/// why there is none goes to `notices`, once a run.
std::unique_ptr<ReadLease> leaseOn(const Place& list, HostNotices& hostNotices,
                                   std::vector<std::string>& notices) {
  auto lease = std::make_unique<ReadLease>(list);
  if (lease->state() == ReadLease::State::kUnavailable) {
    if (hostNotices.firstTime("lease")) {
      notices.push_back(
          "a list held open for writing by another program cannot be seen here (no lease: " +
          lease->reason() + "); only its writes are");
    }
    return nullptr;
  }
  return lease;
}

}  // namespace

std::unique_ptr<ReplacementFile> createPosixReplacement(
    const FileNames& names, const FileNames& permissionsFrom, ReplaceTarget target,
    std::optional<PosixRestore> restore, HostNotices& hostNotices, OwnChanges& ownChanges) {
  const bool list = target == ReplaceTarget::kList;
  const Destination destination = writableDestination(names, target);
  const Place& resolved = destination.place;
  const FileNames& role = destination.role;
  const struct stat& existing = destination.existing;
  const bool exists = destination.exists;
  std::optional<std::string> refusal;
  std::vector<std::string> notices;
  // A list with other hard links is rewritten in place, so every name keeps
  // seeing it; a backup's other names are none of our business.
  if (list && exists && existing.st_nlink > 1) refusal = "it has other hard links";
  std::unique_ptr<ReadLease> lease =
      list && exists ? leaseOn(resolved, hostNotices, notices) : nullptr;
  removeLeftoverTemporaries(resolved);
  Temporary temporary = createTemporary(role, resolved);
  PendingFd fd(temporary.fd);
  PendingFd lock(temporary.lock);
  const FileNames temporaryNames{names.dos, temporary.place.path, role.role};
  std::optional<Place> secondNameOf;
  try {
    const Place modelPlace = placeOf(permissionsFrom, LastLink::kFollow);
    const PendingFd modelFile(openIn(modelPlace, O_RDONLY | O_NONBLOCK | O_NOCTTY));
    struct stat model {};
    if (modelFile.get() >= 0 && fstat(modelFile.get(), &model) == 0) {
      const std::vector<std::string> notGiven =
          giveMetadata(fd.get(), temporaryNames, modelFile.get(), model);
      if (!list && exists && S_ISREG(existing.st_mode) && sameFile(existing, model)) {
        secondNameOf = modelPlace;
        notices.push_back(describe(names) +
                          ": it was a second name of the list itself; the backup is a file of "
                          "its own now");
      }
      if (!notGiven.empty() && list) {
        refusal = "its " + joinedList(notGiven) + " cannot be given to a new file";
      } else if (!notGiven.empty()) {
        notices.push_back(describe(names) + ": the backup has not the list's " +
                          joinedList(notGiven) + ": not permitted for this user");
      }
    } else if (errno != ENOENT) {
      raiseErrno(permissionsFrom, "stat", errno);
    }
  } catch (...) {
    unlinkIn(temporary.place);
    throw;
  }
  return std::make_unique<PosixReplacement>(
      fd.release(), lock.release(), temporaryNames, std::move(temporary.place), role, resolved,
      std::move(refusal), std::move(lease), std::move(restore), std::move(notices), hostNotices,
      ownChanges, std::move(secondNameOf));
}

namespace {

/// A killed run's ready mark, open and locked by this run.
struct FoundMark {
  Place place;
  PendingFd fd;
  struct stat info;
};

/// Opens and locks the mark at `path`; nothing when it is gone or no longer
/// what was found. kInProgress when a live run holds it.
std::variant<std::monostate, FoundMark, InterruptedRewrite> lockMark(const Place& place) {
  std::optional<PendingFd> fd = openAt(place, O_RDWR);
  if (!fd) return std::monostate();
  if (::flock(fd->get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) return InterruptedRewrite::kInProgress;
    return std::monostate();
  }
  struct stat opened {};
  struct stat named {};
  // Removed by its run between the listing and the lock: nothing to do.
  if (fstat(fd->get(), &opened) != 0 || statIn(place, named) != 0 || !sameFile(opened, named) ||
      opened.st_nlink != 1) {
    return std::monostate();
  }
  return FoundMark{place, std::move(*fd), opened};
}

/// What the mark's trailer binds it to; nothing for a mark without one.
std::optional<ReadyMarkBinding> bindingOf(const FoundMark& mark) {
  const auto size = static_cast<std::uint64_t>(mark.info.st_size);
  if (size < kReadyMarkTrailerSize) return std::nullopt;
  std::string trailer(kReadyMarkTrailerSize, '\0');
  if (::pread(mark.fd.get(), trailer.data(), trailer.size(),
              static_cast<off_t>(size - kReadyMarkTrailerSize)) !=
      static_cast<ssize_t>(trailer.size())) {
    return std::nullopt;
  }
  return readyMarkBinding(trailer, size);
}

/// Keeps a mark whose list was written since under a name the sysop sees,
/// its trailer cut off, so its bytes are the new list that run had made.
void setAside(const FoundMark& mark, const std::optional<ReadyMarkBinding>& binding,
              const FileNames& list, const Place& resolved, HostNotices& notices) {
  const FileNames markNames{list.dos, mark.place.path, kReadyRole};
  if (binding && ::ftruncate(mark.fd.get(), static_cast<off_t>(binding->contentSize)) != 0) {
    raiseErrno(markNames, "truncate", errno);
  }
  const Place kept = renameFresh(
      mark.place, resolved, [](const std::string& name) { return unfinishedNameFor(name); },
      markNames, "set aside");
  syncDirectoryOf(markNames, kept);
  notices.add(describe(list) +
              ": written since a run was killed while rewriting it, so left as it now is; "
              "the new list that run had made is kept as " +
              kept.path);
}

}  // namespace

InterruptedRewrite finishPosixInterruptedRewrite(const FileNames& names, HostNotices& notices) {
  Place resolved;
  try {
    resolved = placeOf(names, LastLink::kFollow);
  } catch (const Failure&) {
    return InterruptedRewrite::kNone;  // the list's own open says why
  }
  // A list that comes out the same is never replaced, so what a run killed
  // while writing it left is removed here.
  const std::vector<std::string> marks = removeLeftoverTemporaries(resolved);
  if (marks.empty()) return InterruptedRewrite::kNone;
  auto locked = lockMark(resolved.beside(marks.front()));
  if (auto* state = std::get_if<InterruptedRewrite>(&locked)) return *state;
  if (std::holds_alternative<std::monostate>(locked)) return InterruptedRewrite::kNone;
  const FoundMark& mark = std::get<FoundMark>(locked);
  const FileNames listNames{names.dos, resolved.path, ""};
  struct stat named {};
  if (statIn(resolved, named) != 0 || !S_ISREG(named.st_mode)) {
    return InterruptedRewrite::kNone;  // the list's own open says what it is
  }
  std::optional<PendingFd> list = openAt(resolved, O_RDWR);
  // A list that cannot be written is not counted from a part: the run
  // stops here, the mark kept for a run that may.
  if (!list && errno != ENOENT) raiseErrno(listNames, "open", errno);
  struct stat now {};
  if (!list || fstat(list->get(), &now) != 0 || !S_ISREG(now.st_mode)) {
    return InterruptedRewrite::kNone;
  }
  const FileNames markNames{names.dos, mark.place.path, kReadyRole};
  // Older marks go before the newest, so none outlives it to be taken for
  // the list's content later.
  const auto removeOlder = [&] {
    for (std::size_t i = 1; i < marks.size(); ++i)
      removeRunnersReadyMark(resolved.beside(marks[i]));
  };
  const std::optional<ReadyMarkBinding> binding = bindingOf(mark);
  const bool begins =
      binding && static_cast<std::uint64_t>(now.st_size) <= binding->contentSize &&
      sameBeginning(list->get(), mark.fd.get(), static_cast<std::uint64_t>(now.st_size));
  if (!binding || !mayFinishFromMark(*binding, stampOf(now), begins)) {
    setAside(mark, binding, listNames, resolved, notices);
    removeOlder();
    return InterruptedRewrite::kSetAside;
  }
  WriteLease writers(list->get());
  struct stat judged {};
  if (fstat(list->get(), &judged) != 0 || !(stampOf(judged) == stampOf(now))) {
    return InterruptedRewrite::kInProgress;  // written this very moment: the next run judges
  }
  fillFrom(list->get(), listNames, mark.fd.get(), markNames, binding->contentSize);
  writers.release();
  removeOlder();
  removeOurs(markNames, mark.place);
  return InterruptedRewrite::kFinished;
}

void checkPosixReplaceable(const FileNames& names, ReplaceTarget target) {
  const Destination destination = writableDestination(names, target);
  const Place directory = destination.place.itself();
  if (int error = accessRefusal(directory, W_OK | X_OK)) {
    raiseUnwritable({names.dos, directory.path, destination.role.role}, "create", error);
  }
}

}  // namespace kelvato
