#include "platform/posix/posix_replacement.h"

#include <stdio.h>

#include <optional>
#include <vector>

#include "base/failure.h"
#include "platform/posix/link_rule.h"
#include "platform/posix/metadata_copy.h"
#include "platform/posix/open_file.h"
#include "platform/posix/read_lease.h"
#include "platform/posix/temporary_names.h"
#include "platform/posix/write_access.h"

namespace kelvato {

namespace {

// Nothing of a list is ever readable by anyone the list does not let read
// it: the temporary is the runner's alone until it has the list's rights.
constexpr mode_t kPrivateMode = 0600;
constexpr int kNameTries = 8;
constexpr std::size_t kCopyBuffer = 64 * 1024;
constexpr const char* kReadyRole = "the ready new list";

const char* roleOf(ReplaceTarget target) {
  return target == ReplaceTarget::kList ? "the new list" : "the backup";
}

/// Copies the whole of `from` into `to` from their current positions.
void copyBytes(int from, const FileNames& fromNames, int to, const FileNames& toNames) {
  std::vector<char> buffer(kCopyBuffer);
  for (;;) {
    const ssize_t got = ::read(from, buffer.data(), buffer.size());
    if (got == 0) return;
    if (got < 0) {
      if (errno == EINTR) continue;
      raiseErrno(fromNames, "read", errno);
    }
    const std::string_view bytes(buffer.data(), static_cast<std::size_t>(got));
    if (int error = writeAllToDescriptor(to, bytes)) raiseErrno(toNames, "write", error);
  }
}

/// Writes the bytes of the file at `fromPath` over the regular file at
/// `toPath`, where it stands, and flushes them.
void writeOver(const FileNames& to, const std::string& toPath, const FileNames& from,
               const std::string& fromPath) {
  PendingFd source(openRetryingEintr(fromPath, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (source.get() < 0) raiseErrno(from, "open", errno);
  PendingFd target(openRetryingEintr(toPath, O_WRONLY | O_NOFOLLOW | O_CLOEXEC));
  if (target.get() < 0) raiseErrno(to, "open", errno);
  if (ftruncate(target.get(), 0) != 0) raiseErrno(to, "truncate", errno);
  copyBytes(source.get(), from, target.get(), to);
  if (int error = syncError(target.get())) raiseErrno(to, "sync", error);
  if (::close(target.release()) != 0 && errno != EINTR) raiseErrno(to, "close", errno);
}

/// Removes what this run made, and makes the removal durable.
void removeOurs(const FileNames& names, const std::string& path) {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) raiseErrno(names, "remove", errno);
  syncDirectoryOf(names, path);
}

/// Gives `from` the name `to` only when nothing holds that name.
int renameWithoutReplacing(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system without that rename: a second name, then the first one gone.
  if (::link(from.c_str(), to.c_str()) != 0) return errno;
  ::unlink(from.c_str());
  return 0;
}

// A rename the system refuses for this target, not for the run: the list
// can still be written where it stands.
bool renameRefused(int error) {
  return error == EXDEV || error == EBUSY || error == EPERM || error == EROFS || error == EACCES;
}

/// A temporary beside the target that a commit renames over it, or that an
/// in-place commit marks ready and copies into it.
class PosixReplacement : public PosixFileOf<ReplacementFile> {
 public:
  PosixReplacement(int fd, FileNames temporary, FileNames target, std::string resolvedTarget,
                   std::optional<std::string> refusal, std::unique_ptr<ReadLease> lease,
                   const PosixNamer& namer, HostNotices& notices)
      : PosixFileOf(fd, std::move(temporary), true),
        target_(std::move(target)),
        resolvedTarget_(std::move(resolvedTarget)),
        refusal_(std::move(refusal)),
        lease_(std::move(lease)),
        namer_(namer),
        notices_(notices) {}
  ~PosixReplacement() override {
    if (!settled_) ::unlink(names_.host->c_str());
  }

  // The entry that matters is the target's, made durable by commit(); the
  // temporary's own entry need not be.
  void syncEntry() override { openFd(); }

  ReplaceOutcome commit(const FileStamp* expected) override {
    close();
    if (refusal_) return ReplaceOutcome::kRefused;
    if (expected != nullptr && changedSince(*expected)) return drop(ReplaceOutcome::kTargetChanged);
    if (::rename(names_.host->c_str(), resolvedTarget_.c_str()) != 0) {
      const int error = errno;
      if (expected == nullptr || !renameRefused(error)) raiseErrno(target_, "rename", error);
      refusal_ = "the rename was refused (" + systemReason(error) + ")";
      return ReplaceOutcome::kRefused;
    }
    settled_ = true;
    syncDirectoryOf(target_, resolvedTarget_);
    return ReplaceOutcome::kReplaced;
  }

  ReplaceOutcome commitInPlace(const FileStamp* expected, std::string_view restoreFrom) override {
    close();
    // The next run finishes only a mark of the runner's own: the list's
    // owner, given for a rename, would hide it.
    struct stat made {};
    if (::lstat(names_.host->c_str(), &made) != 0) raiseErrno(names_, "stat", errno);
    if (made.st_uid != geteuid() &&
        ::lchown(names_.host->c_str(), geteuid(), static_cast<gid_t>(-1)) != 0) {
      raiseErrno(names_, "chown", errno);
    }
    const std::string ready = markReady();
    const FileNames readyNames{target_.dos, ready, kReadyRole};
    syncDirectoryOf(readyNames, ready);
    if (expected != nullptr && changedSince(*expected)) {
      removeOurs(readyNames, ready);
      return ReplaceOutcome::kTargetChanged;
    }
    // Our own open for writing would break our own lease.
    if (lease_) lease_->release();
    try {
      writeOver(target_, resolvedTarget_, readyNames, ready);
    } catch (const Failure&) {
      restore(std::string(restoreFrom), readyNames, ready);
      throw;
    }
    removeOurs(readyNames, ready);
    if (refusal_) notices_.add(describe(target_) + ": written in place: " + *refusal_);
    return ReplaceOutcome::kReplaced;
  }

 private:
  /// Gives the temporary a fresh ready mark's name, never one that stands:
  /// whatever happens next, the list or the mark is whole. Its path.
  std::string markReady() {
    for (int attempt = 0;; ++attempt) {
      std::string ready = siblingPath(resolvedTarget_, readyNameFor(baseName(resolvedTarget_)));
      const int error = renameWithoutReplacing(*names_.host, ready);
      if (error == 0) {
        settled_ = true;
        return ready;
      }
      if (error != EEXIST || attempt == kNameTries) {
        raiseErrno({target_.dos, ready, kReadyRole}, "mark ready", error);
      }
    }
  }

  /// Whether the target is no longer what was counted: written meanwhile,
  /// or held open for writing by another program.
  bool changedSince(const FileStamp& expected) const {
    if (lease_ && lease_->writersSeen()) return true;
    struct stat info {};
    return ::lstat(resolvedTarget_.c_str(), &info) != 0 || !(stampOf(info) == expected);
  }

  /// Puts the backup's bytes back over a list a failure left short; the
  /// ready mark goes only when that worked, else the next run finishes.
  void restore(const std::string& backupDos, const FileNames& readyNames,
               const std::string& ready) noexcept {
    try {
      const FileNames backup = namer_(backupDos);
      writeOver(target_, resolvedTarget_, backup, resolveTrustedLinks(backup, LastLink::kKeep));
      removeOurs(readyNames, ready);
    } catch (...) {
      // The mark stays whole; the failure that brought us here is reported.
    }
  }

  ReplaceOutcome drop(ReplaceOutcome outcome) {
    settled_ = true;
    if (::unlink(names_.host->c_str()) != 0 && errno != ENOENT) {
      raiseErrno(names_, "remove", errno);
    }
    return outcome;
  }

  FileNames target_;
  std::string resolvedTarget_;
  std::optional<std::string> refusal_;  // why the target goes in place
  std::unique_ptr<ReadLease> lease_;
  PosixNamer namer_;
  HostNotices& notices_;
  bool settled_ = false;
};

}  // namespace

namespace {

struct Temporary {
  int fd;
  std::string path;
};

/// Creates a fresh temporary beside `resolved`, private, never through a
/// link and never over a file someone else holds.
Temporary createTemporary(const FileNames& names, const std::string& resolved) {
  for (int attempt = 0;; ++attempt) {
    std::string path = siblingPath(resolved, temporaryNameFor(baseName(resolved)));
    const int fd =
        openRetryingEintr(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kPrivateMode);
    if (fd >= 0) return {fd, std::move(path)};
    if (errno != EEXIST || attempt == kNameTries) {
      raiseErrno({names.dos, path, names.role}, "create", errno);
    }
  }
}

std::string joinedList(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& item : items) text += (text.empty() ? "" : ", ") + item;
  return text;
}

/// Takes the lease that tells whether another program writes the list.
std::unique_ptr<ReadLease> leaseOn(const std::string& list, HostNotices& notices) {
  auto lease = std::make_unique<ReadLease>(list);
  if (lease->state() == ReadLease::State::kUnavailable) {
    notices.addOnce("lease",
                    "a list held open for writing by another program cannot be seen "
                    "here (no lease: " +
                        lease->reason() + "); only its writes are");
    return nullptr;
  }
  return lease;
}

}  // namespace

std::unique_ptr<ReplacementFile> createPosixReplacement(const FileNames& names,
                                                        const FileNames& permissionsFrom,
                                                        ReplaceTarget target,
                                                        const PosixNamer& namer,
                                                        HostNotices& notices) {
  const bool list = target == ReplaceTarget::kList;
  const std::string resolved =
      resolveTrustedLinks(names, list ? LastLink::kFollow : LastLink::kKeep);
  const FileNames role{names.dos, resolved, roleOf(target)};
  struct stat existing {};
  const bool exists = ::lstat(resolved.c_str(), &existing) == 0;
  // A link at a backup's name is replaced, never written through, so only
  // a file there is the runner's to be allowed to write.
  if (exists && (list || S_ISREG(existing.st_mode))) {
    if (int error = writeRefusal(resolved)) raiseErrno(role, "write", error);
  }
  std::optional<std::string> refusal;
  // A list with other hard links is rewritten in place, so every name keeps
  // seeing it; a backup's other names are none of our business.
  if (list && exists && existing.st_nlink > 1) refusal = "it has other hard links";
  std::unique_ptr<ReadLease> lease = list && exists ? leaseOn(resolved, notices) : nullptr;
  removeLeftoverTemporaries(resolved);
  Temporary temporary = createTemporary(role, resolved);
  PendingFd fd(temporary.fd);
  const FileNames temporaryNames{names.dos, temporary.path, role.role};
  try {
    const std::string modelPath = resolveTrustedLinks(permissionsFrom, LastLink::kFollow);
    struct stat model {};
    if (::stat(modelPath.c_str(), &model) == 0) {
      const std::vector<std::string> notGiven =
          giveMetadata(fd.get(), temporaryNames, modelPath, model);
      if (!notGiven.empty() && list) {
        refusal = "its " + joinedList(notGiven) + " cannot be given to a new file";
      } else if (!notGiven.empty()) {
        notices.add(describe(names) + ": the backup has not the list's " + joinedList(notGiven) +
                    ": not permitted for this user");
      }
    } else if (errno != ENOENT) {
      raiseErrno(permissionsFrom, "stat", errno);
    }
  } catch (...) {
    ::unlink(temporary.path.c_str());
    throw;
  }
  return std::make_unique<PosixReplacement>(fd.release(), temporaryNames, role, resolved,
                                            std::move(refusal), std::move(lease), namer, notices);
}

bool finishPosixInterruptedRewrite(const FileNames& names) {
  std::string resolved;
  try {
    resolved = resolveTrustedLinks(names, LastLink::kFollow);
  } catch (const Failure&) {
    return false;  // the list's own open says why
  }
  // A list that comes out the same is never replaced, so what a run killed
  // while writing it left is removed here.
  const std::vector<std::string> marks = removeLeftoverTemporaries(resolved);
  if (marks.empty()) return false;
  struct stat list {};
  if (::lstat(resolved.c_str(), &list) != 0 || !S_ISREG(list.st_mode)) return false;
  const std::string& newest = marks.front();
  const FileNames readyNames{names.dos, newest, kReadyRole};
  writeOver({names.dos, resolved, ""}, resolved, readyNames, newest);
  // Older marks go before the newest, so none outlives it to be taken for
  // the list's content later.
  for (std::size_t i = 1; i < marks.size(); ++i) removeRunnersReadyMark(marks[i]);
  removeOurs(readyNames, newest);
  return true;
}

}  // namespace kelvato
