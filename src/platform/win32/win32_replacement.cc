#include "platform/win32/win32_replacement.h"

#include <optional>
#include <utility>
#include <vector>

#include "base/failure.h"
#include "platform/common/ready_mark.h"
#include "platform/common/temporary_names.h"
#include "platform/win32/file_information.h"
#include "platform/win32/held_file.h"
#include "platform/win32/leftover_temporaries.h"
#include "platform/win32/replace_destination.h"
#include "platform/win32/replacement_attributes.h"
#include "platform/win32/system_reason.h"
#include "platform/win32/win32_file.h"
#include "platform/win32/write_over.h"

namespace kelvato {

namespace {

constexpr int kNameTries = 8;
constexpr const char* kReadyRole = "the ready new list";

const char* roleOf(ReplaceTarget target) {
  return target == ReplaceTarget::kList ? "the new list" : "the backup";
}

/// What says that Windows will not replace this file now, though it may be
/// written where it stands.
bool isRefusal(DWORD error) {
  return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION ||
         error == ERROR_LOCK_VIOLATION || error == ERROR_NOT_SAME_DEVICE ||
         error == ERROR_UNABLE_TO_REMOVE_REPLACED || error == ERROR_USER_MAPPED_FILE ||
         error == ERROR_PRIVILEGE_NOT_HELD || error == ERROR_NOT_SUPPORTED ||
         error == ERROR_INVALID_FUNCTION;
}

/// Whether another program has the file at `path` open for writing: an
/// open that shares reading but not writing is then refused, whatever that
/// program shares itself.
bool heldForWriting(const std::wstring& path) {
  const UniqueHandle file(CreateFileW(path.c_str(), FILE_READ_DATA,
                                      FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      0, nullptr));
  return !file.valid() && GetLastError() == ERROR_SHARING_VIOLATION;
}

/// 0, or ERROR_SHARING_VIOLATION when a program has the file at `path` open
/// without sharing its removal, which any replacement would need.
DWORD removalHeldOff(const std::wstring& path) {
  const UniqueHandle file(
      CreateFileW(path.c_str(), DELETE, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr));
  return !file.valid() && GetLastError() == ERROR_SHARING_VIOLATION ? ERROR_SHARING_VIOLATION : 0;
}

/// ReplaceFileW keeps a file of its own on the way, in the folder it takes
/// from the replaced file's name: a name without one (a list in the current
/// directory, "SFFILES.BBS" or "D:SFFILES.BBS") gets the current folder's.
std::wstring withItsFolder(const std::wstring& path) {
  if (path.find_first_of(L"\\/") != std::wstring::npos) return path;
  const std::size_t drive = path.size() >= 2 && path[1] == L':' ? 2 : 0;
  return path.substr(0, drive) + L".\\" + path.substr(drive);
}

bool standsThere(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

/// Removes what this run made; a failure names it.
void removeOurs(const FileNames& names) {
  if (!DeleteFileW(names.host->c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND) {
    raiseLastError(names, "remove", GetLastError());
  }
}

/// A temporary beside the target that a commit puts in its place, or that
/// an in-place commit marks ready and copies into it. It is held (see
/// held_file.h, on `hold_`, a second handle of it) from its creation until
/// it is gone or in place, but for the calls that open it themselves with
/// nothing shared (ReplaceFileW, MoveFileExW).
class Win32Replacement : public Win32FileOf<ReplacementFile> {
 public:
  Win32Replacement(UniqueHandle handle, UniqueHandle hold, FileNames temporary, FileNames target,
                   Destination destination, ReplaceTarget kind, std::optional<Win32Restore> restore,
                   std::vector<std::string> notices, HostNotices& hostNotices)
      : Win32FileOf(std::move(handle), std::move(temporary)),
        hold_(std::move(hold)),
        target_(std::move(target)),
        destination_(std::move(destination)),
        kind_(kind),
        restore_(std::move(restore)),
        notices_(std::move(notices)),
        hostNotices_(hostNotices) {}
  ~Win32Replacement() override {
    handle_.reset();
    // What this run made and did not put in place goes.
    if (!settled_) removeQuietly(*names_.host);
    if (settled_ && mark_) removeQuietly(*mark_->host);
    // A commit that failed, or none, handed nothing on: the run still tells it.
    try {
      for (std::string& notice : notices_) hostNotices_.add(std::move(notice));
    } catch (...) {
      // A notice lost to a full memory, never a crash on the way out.
    }
  }

  Committed commit(const FileStamp* expected) override {
    finishWriting();
    std::optional<ReplaceOutcome> replaced;
    if (!destination_.refusal) replaced = replace(expected);
    Committed committed;
    committed.outcome = replaced ? *replaced : writeInPlace(expected);
    committed.notices = std::move(notices_);
    return committed;
  }

 private:
  /// Puts the new content in the target's place; nothing when the target
  /// goes in place instead (destination_.refusal then says why).
  std::optional<ReplaceOutcome> replace(const FileStamp* expected) {
    if (expected != nullptr && changedSince(*expected)) return drop(ReplaceOutcome::kTargetChanged);
    if (destination_.standing != Standing::kFile) return moveIn();
    if (const DWORD held = removalHeldOff(destination_.path)) {
      if (kind_ == ReplaceTarget::kBackup) raiseLastError(target_, "replace", held);
      return refuse("it is open in another program", held);
    }
    if (kind_ == ReplaceTarget::kBackup) {
      replaceBackup();
      return ReplaceOutcome::kReplaced;
    }
    markReady(expected);
    return replaceFromMark();
  }

  /// Writes the new content into the list where it stands (see
  /// ReplacementFile::commit).
  ReplaceOutcome writeInPlace(const FileStamp* expected) {
    if (!hold_.valid()) holdAgain(mark_ ? *mark_ : names_);
    if (mark_) {
      bind(expected, *mark_);  // again: the refused replacement had cut it off
    } else {
      markReady(expected);
    }
    if (expected != nullptr && changedSince(*expected)) return dropMark();
    const FileNames list{.dos = target_.dos, .host = destination_.path, .role = target_.role};
    UniqueHandle opened;
    try {
      opened = openToWriteOver(list);
    } catch (const Failure&) {
      removeMark();  // the list is untouched
      throw;
    }
    // Nobody can write it from here on; written between the look and the
    // open, it is left as it is.
    const std::optional<FileStamp> now = stampOf(opened.get());
    if (!now || !(*now == binding_.list)) return dropMark();
    writeIn(opened.get(), list);
    if (!opened.close()) raiseLastError(list, "close", GetLastError());
    removeMark();
    notices_.push_back(describe(target_) + ": written in place: " + *destination_.refusal);
    return ReplaceOutcome::kReplaced;
  }

  void finishWriting() {
    if (!handle_.valid()) return;
    sync();  // on disk before any name leads to it
    close();
  }

  /// Whether the target is no longer what was counted: written meanwhile,
  /// or open for writing in another program.
  bool changedSince(const FileStamp& expected) const {
    const std::optional<FileStamp> now = stampAt(destination_.path);
    return !now || !(*now == expected) || heldForWriting(destination_.path);
  }

  std::nullopt_t refuse(const std::string& why, DWORD error) {
    destination_.refusal = why + " (" + systemReason(error) + ")";
    return std::nullopt;
  }

  /// A new file, or a folder or link at a backup's name: the temporary
  /// takes the name.
  std::optional<ReplaceOutcome> moveIn() {
    hold_.reset();  // MoveFileExW opens it to rename it
    if (!MoveFileExW(names_.host->c_str(), destination_.path.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      const DWORD error = GetLastError();
      if (kind_ == ReplaceTarget::kList && isRefusal(error)) {
        holdAgain(names_);
        return refuse("the replacement was refused", error);
      }
      raiseLastError(target_, "replace", error);
    }
    settled_ = true;
    return ReplaceOutcome::kReplaced;
  }

  void replaceBackup() {
    hold_.reset();  // ReplaceFileW opens it sharing nothing
    const wchar_t* from = names_.host->c_str();
    if (ReplaceFileW(withItsFolder(destination_.path).c_str(), from, nullptr, 0, nullptr,
                     nullptr)) {
      settled_ = true;
      return;
    }
    const DWORD error = GetLastError();
    // Stopped after the old backup was taken away: the new one is whole.
    if (!standsThere(destination_.path) &&
        MoveFileExW(from, destination_.path.c_str(), MOVEFILE_WRITE_THROUGH)) {
      settled_ = true;
      return;
    }
    raiseLastError(target_, "replace", error);
  }

  std::optional<ReplaceOutcome> replaceFromMark() {
    // ReplaceFileW puts the whole file in, and opens it sharing nothing:
    // the binding goes first, then the hold. A run stopped from here on
    // leaves a mark without a binding, which the next run puts in place
    // where the list is gone, and sets aside where the list stands whole.
    cutTo(hold_.get(), *mark_, binding_.contentSize);
    hold_.reset();
    const wchar_t* ready = mark_->host->c_str();
    if (ReplaceFileW(withItsFolder(destination_.path).c_str(), ready, nullptr, 0, nullptr,
                     nullptr)) {
      mark_.reset();
      return ReplaceOutcome::kReplaced;
    }
    const DWORD error = GetLastError();
    if (!standsThere(destination_.path)) {
      // The old list was taken away, the new one not yet put in: it is
      // whole under the mark, which the next run puts in place if this fails.
      if (!MoveFileExW(ready, destination_.path.c_str(), MOVEFILE_WRITE_THROUGH)) {
        const DWORD moveError = GetLastError();
        const FileNames mark = *mark_;
        mark_.reset();
        raiseLastError(mark, "put in place", moveError);
      }
      mark_.reset();
      return ReplaceOutcome::kReplaced;
    }
    if (isRefusal(error)) {
      holdAgain(*mark_);
      return refuse("the replacement was refused", error);
    }
    removeMark();
    raiseLastError(target_, "replace", error);
  }

  /// Binds the complete, flushed new content to the list as counted
  /// (`*expected`) or as it is now, and gives it a fresh ready mark's name,
  /// never one that stands, for good: whatever happens next, the list or
  /// the mark is whole.
  void markReady(const FileStamp* expected) {
    binding_.contentSize = sizeOfOpenFile(hold_.get(), names_);
    bind(expected, names_);
    for (int attempt = 0;; ++attempt) {
      FileNames mark{
          .dos = target_.dos,
          .host = siblingPath(destination_.path,
                              readyNameFor(baseName(destination_.path), GetCurrentProcessId())),
          .role = kReadyRole};
      const DWORD error = renameOpenFile(hold_.get(), *mark.host);
      if (error == 0) {
        settled_ = true;
        mark_ = std::move(mark);
        return;
      }
      if ((error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS) || attempt == kNameTries) {
        raiseLastError(mark, "mark ready", error);
      }
    }
  }

  /// Writes the trailer that binds the held new content to the list, flushed.
  void bind(const FileStamp* expected, const FileNames& held) {
    if (expected != nullptr) {
      binding_.list = *expected;
    } else {
      const std::optional<FileStamp> now = stampAt(destination_.path);
      if (!now) raiseLastError(target_, "stat", GetLastError());
      binding_.list = *now;
    }
    writeAtOffset(hold_.get(), held, binding_.contentSize, readyMarkTrailer(binding_));
    if (!FlushFileBuffers(hold_.get())) raiseLastError(held, "sync", GetLastError());
  }

  /// Writes the mark's new content into the list open at `list`. A failure
  /// before it could be read back whole puts the backup back, when that is
  /// still what the new content was made from; the mark goes only then.
  void writeIn(HANDLE list, const FileNames& listNames) {
    try {
      fillFrom(list, listNames, hold_.get(), *mark_, binding_.contentSize);
    } catch (const Failure&) {
      if (restore(list, listNames)) {
        try {
          removeMark();
        } catch (...) {
          // The list is whole; the mark is the next run's to judge.
        }
      } else {
        // It stays whole, for the next run to finish; the failure that
        // brought us here is reported.
        hold_.reset();
        mark_.reset();
      }
      throw;
    }
  }

  /// Puts the bytes of the restore source back into the list open at
  /// `list`; false when they would not be the list's former content (none,
  /// written since the new content was made from it, or the list itself)
  /// or that failed too.
  bool restore(HANDLE list, const FileNames& listNames) noexcept {
    if (!restore_) return false;
    try {
      const FileNames& backup = restore_->names;
      const UniqueHandle from(CreateFileW(requireHostPath(backup).c_str(), GENERIC_READ, kShareAll,
                                          nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN,
                                          nullptr));
      if (!from.valid()) return false;
      const std::optional<FileStamp> source = stampOf(from.get());
      const std::optional<FileStamp> target = stampOf(list);
      if (!source || !target ||
          (source->volume == target->volume && source->file == target->file) ||
          (restore_->stamp && !(*source == *restore_->stamp))) {
        return false;
      }
      fillFrom(list, listNames, from.get(), backup, kWholeFile);
      return true;
    } catch (...) {
      return false;
    }
  }

  /// Removes the ready mark this run answers for.
  void removeMark() {
    if (!mark_) return;
    removeHeld(*std::exchange(mark_, std::nullopt));
  }

  ReplaceOutcome dropMark() {
    removeMark();
    return ReplaceOutcome::kTargetChanged;
  }

  ReplaceOutcome drop(ReplaceOutcome outcome) {
    settled_ = true;
    removeHeld(names_);
    return outcome;
  }

  /// Removes `held`, which this run made, through the hold where it has
  /// one; a failure names it.
  void removeHeld(const FileNames& held) {
    if (!hold_.valid()) {
      removeOurs(held);
      return;
    }
    const DWORD error = removeOpenFile(hold_.get());
    hold_.reset();
    if (error != 0) raiseLastError(held, "remove", error);
  }

  /// Holds again what this run let go of for a call that was refused.
  void holdAgain(const FileNames& held) {
    hold_ = openHeld(*held.host);
    if (!hold_.valid()) raiseLastError(held, "open", GetLastError());
  }

  /// Removes the file at `path`, which this run made, through the hold
  /// where it has one; quietly.
  void removeQuietly(const std::wstring& path) {
    if (hold_.valid()) {
      removeOpenFile(hold_.get());
      hold_.reset();
    } else {
      DeleteFileW(path.c_str());
    }
  }

  UniqueHandle hold_;
  FileNames target_;
  Destination destination_;
  ReplaceTarget kind_;
  std::optional<Win32Restore> restore_;
  std::vector<std::string> notices_;  // what the commit hands on
  HostNotices& hostNotices_;          // what no commit handed on
  bool settled_ = false;              // the temporary is gone or has another name
  std::optional<FileNames> mark_;     // the ready mark, while this run answers for it
  ReadyMarkBinding binding_;          // what the mark's trailer says, once it has one
};

/// A fresh temporary beside `destination`, never over a file someone else
/// holds, open to be written, and held.
struct Temporary {
  UniqueHandle file;
  UniqueHandle hold;
  std::wstring path;
};

Temporary createTemporary(const FileNames& role, const std::wstring& destination,
                          DWORD attributes) {
  for (int attempt = 0;; ++attempt) {
    std::wstring path =
        siblingPath(destination, temporaryNameFor(baseName(destination), GetCurrentProcessId()));
    UniqueHandle file(CreateFileW(path.c_str(), kHeldAccess, kHeldSharing, nullptr, CREATE_NEW,
                                  attributes, nullptr));
    if (file.valid()) {
      HANDLE hold = nullptr;
      if (!DuplicateHandle(GetCurrentProcess(), file.get(), GetCurrentProcess(), &hold, 0, FALSE,
                           DUPLICATE_SAME_ACCESS)) {
        const DWORD error = GetLastError();
        removeOpenFile(file.get());
        raiseLastError({.dos = role.dos, .host = path, .role = role.role}, "hold", error);
      }
      return {std::move(file), UniqueHandle(hold), std::move(path)};
    }
    const DWORD error = GetLastError();
    if ((error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) || attempt == kNameTries) {
      raiseLastError({.dos = role.dos, .host = path, .role = role.role}, "create", error);
    }
  }
}

/// Whether the files at `a` and `b` are one file under two names.
bool sameFileAt(const std::wstring& a, const std::wstring& b) {
  const std::optional<BY_HANDLE_FILE_INFORMATION> first = informationAt(a);
  const std::optional<BY_HANDLE_FILE_INFORMATION> second = informationAt(b);
  return first && second && first->dwVolumeSerialNumber == second->dwVolumeSerialNumber &&
         first->nFileIndexHigh == second->nFileIndexHigh &&
         first->nFileIndexLow == second->nFileIndexLow;
}

}  // namespace

namespace {

/// Where a replacement of `names` goes, once the runner was found allowed
/// to write what stands there.
Destination writableDestination(const FileNames& names, ReplaceTarget target) {
  const std::wstring& path = requireHostPath(names);
  Destination destination =
      target == ReplaceTarget::kList ? listDestination(names, path) : backupDestination(path);
  const FileNames role{.dos = names.dos, .host = destination.path, .role = roleOf(target)};
  // A folder or a link at a backup's name is replaced, never written
  // through, so only a file there must be the runner's to write.
  if (destination.standing == Standing::kFile) {
    if (const DWORD error = writeRefusal(destination.path)) raiseLastError(role, "write", error);
  }
  return destination;
}

}  // namespace

void checkWin32Replaceable(const FileNames& names, ReplaceTarget target) {
  writableDestination(names, target);
}

std::unique_ptr<ReplacementFile> createWin32Replacement(const FileNames& names,
                                                        const FileNames& attributesFrom,
                                                        ReplaceTarget target,
                                                        std::optional<Win32Restore> restore,
                                                        HostNotices& hostNotices) {
  Destination destination = writableDestination(names, target);
  const FileNames role{.dos = names.dos, .host = destination.path, .role = roleOf(target)};
  std::vector<std::string> notices;
  if (target == ReplaceTarget::kBackup && destination.standing == Standing::kFile &&
      attributesFrom.host && sameFileAt(destination.path, *attributesFrom.host)) {
    notices.push_back(describe(names) +
                      ": it was a second name of the list itself; the backup is a file of its "
                      "own now");
  }
  removeLeftoverTemporaries(destination.path);
  Temporary temporary =
      createTemporary(role, destination.path, attributesForReplacement(attributesFrom));
  return std::make_unique<Win32Replacement>(
      std::move(temporary.file), std::move(temporary.hold),
      FileNames{.dos = names.dos, .host = temporary.path, .role = role.role}, role,
      std::move(destination), target, std::move(restore), std::move(notices), hostNotices);
}

}  // namespace kelvato
