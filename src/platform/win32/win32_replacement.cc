#include "platform/win32/win32_replacement.h"

#include <optional>
#include <utility>
#include <vector>

#include "base/failure.h"
#include "platform/common/temporary_names.h"
#include "platform/win32/device_names.h"
#include "platform/win32/file_information.h"
#include "platform/win32/leftover_temporaries.h"
#include "platform/win32/replace_destination.h"
#include "platform/win32/replacement_attributes.h"
#include "platform/win32/runner_files.h"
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
    raiseFileError(names, "remove", GetLastError());
  }
}

/// A temporary beside the target that a commit puts in its place, or that
/// an in-place commit marks ready and copies into it.
class Win32Replacement : public Win32FileOf<ReplacementFile> {
 public:
  Win32Replacement(UniqueHandle handle, FileNames temporary, FileNames target,
                   Destination destination, ReplaceTarget kind, const Win32Namer& namer,
                   HostNotices& notices)
      : Win32FileOf(std::move(handle), std::move(temporary)),
        target_(std::move(target)),
        destination_(std::move(destination)),
        kind_(kind),
        namer_(namer),
        notices_(notices) {}
  ~Win32Replacement() override {
    handle_.reset();
    if (!settled_) DeleteFileW(names_.host->c_str());
    if (mark_) DeleteFileW(mark_->host->c_str());
  }

  ReplaceOutcome commit(const FileStamp* expected) override {
    finishWriting();
    if (destination_.refusal) return ReplaceOutcome::kRefused;
    if (expected != nullptr && changedSince(*expected)) return drop(ReplaceOutcome::kTargetChanged);
    if (destination_.standing != Standing::kFile) return moveIn();
    if (const DWORD held = removalHeldOff(destination_.path)) {
      if (kind_ == ReplaceTarget::kBackup) raiseFileError(target_, "replace", held);
      return refuse("it is open in another program", held);
    }
    if (kind_ == ReplaceTarget::kBackup) {
      replaceBackup();
      return ReplaceOutcome::kReplaced;
    }
    markReady();
    return replaceFromMark();
  }

  ReplaceOutcome commitInPlace(const FileStamp* expected, std::string_view restoreFrom,
                               const FileStamp* restoreStamp) override {
    (void)restoreStamp;
    finishWriting();
    if (!mark_) markReady();
    if (expected != nullptr && changedSince(*expected)) {
      removeMark();
      return ReplaceOutcome::kTargetChanged;
    }
    const FileNames list{.dos = target_.dos, .host = destination_.path, .role = target_.role};
    UniqueHandle opened;
    try {
      opened = openToWriteOver(list);
    } catch (const Failure&) {
      removeMark();  // the list is untouched
      throw;
    }
    try {
      fillFrom(std::move(opened), list, *mark_);
    } catch (const Failure&) {
      restore(list, std::string(restoreFrom));
      throw;
    }
    removeMark();
    if (destination_.refusal) {
      notices_.add(describe(target_) + ": written in place: " + *destination_.refusal);
    }
    return ReplaceOutcome::kReplaced;
  }

 private:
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

  ReplaceOutcome refuse(const std::string& why, DWORD error) {
    destination_.refusal = why + " (" + systemReason(error) + ")";
    return ReplaceOutcome::kRefused;
  }

  /// A new file, or a folder or link at a backup's name: the temporary
  /// takes the name.
  ReplaceOutcome moveIn() {
    if (!MoveFileExW(names_.host->c_str(), destination_.path.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      const DWORD error = GetLastError();
      if (kind_ == ReplaceTarget::kList && isRefusal(error)) {
        return refuse("the replacement was refused", error);
      }
      raiseFileError(target_, "replace", error);
    }
    settled_ = true;
    return ReplaceOutcome::kReplaced;
  }

  void replaceBackup() {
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
    raiseFileError(target_, "replace", error);
  }

  ReplaceOutcome replaceFromMark() {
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
        raiseFileError(mark, "put in place", moveError);
      }
      mark_.reset();
      return ReplaceOutcome::kReplaced;
    }
    if (isRefusal(error)) return refuse("the replacement was refused", error);
    removeMark();
    raiseFileError(target_, "replace", error);
  }

  /// Gives the complete, flushed new content a fresh ready mark's name,
  /// never one that stands, for good: whatever happens next, the list or
  /// the mark is whole.
  void markReady() {
    for (int attempt = 0;; ++attempt) {
      FileNames mark{
          .dos = target_.dos,
          .host = siblingPath(destination_.path,
                              readyNameFor(baseName(destination_.path), GetCurrentProcessId())),
          .role = kReadyRole};
      if (MoveFileExW(names_.host->c_str(), mark.host->c_str(), MOVEFILE_WRITE_THROUGH)) {
        settled_ = true;
        mark_ = std::move(mark);
        return;
      }
      const DWORD error = GetLastError();
      if ((error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS) || attempt == kNameTries) {
        raiseFileError(mark, "mark ready", error);
      }
    }
  }

  void removeMark() {
    if (!mark_) return;
    const FileNames mark = *std::exchange(mark_, std::nullopt);
    removeOurs(mark);
  }

  /// Puts the backup's bytes back over a list a failure left short; the
  /// ready mark goes only when that worked, else the next run finishes.
  void restore(const FileNames& list, const std::string& backupDos) noexcept {
    try {
      writeOver(list, namer_(backupDos));
      removeMark();
    } catch (...) {
      mark_.reset();  // it stays whole; the failure that brought us here is reported
    }
  }

  ReplaceOutcome drop(ReplaceOutcome outcome) {
    settled_ = true;
    removeOurs(names_);
    return outcome;
  }

  FileNames target_;
  Destination destination_;
  ReplaceTarget kind_;
  Win32Namer namer_;
  HostNotices& notices_;
  bool settled_ = false;           // the temporary is gone or has another name
  std::optional<FileNames> mark_;  // the ready mark, while this run answers for it
};

/// Creates a fresh temporary beside `destination`, never over a file
/// someone else holds.
std::pair<UniqueHandle, std::wstring> createTemporary(const FileNames& role,
                                                      const std::wstring& destination,
                                                      DWORD attributes) {
  for (int attempt = 0;; ++attempt) {
    std::wstring path =
        siblingPath(destination, temporaryNameFor(baseName(destination), GetCurrentProcessId()));
    // Shared for reading only: nobody renames or removes it under the run.
    UniqueHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                  attributes, nullptr));
    if (file.valid()) return {std::move(file), std::move(path)};
    const DWORD error = GetLastError();
    if ((error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) || attempt == kNameTries) {
      raiseFileError({.dos = role.dos, .host = path, .role = role.role}, "create", error);
    }
  }
}

}  // namespace

std::unique_ptr<ReplacementFile> createWin32Replacement(const FileNames& names,
                                                        const FileNames& attributesFrom,
                                                        ReplaceTarget target,
                                                        const Win32Namer& namer,
                                                        HostNotices& notices) {
  const std::wstring& path = pathToOpen(names);
  Destination destination =
      target == ReplaceTarget::kList ? listDestination(names, path) : backupDestination(path);
  const FileNames role{.dos = names.dos, .host = destination.path, .role = roleOf(target)};
  // A folder or a link at a backup's name is replaced, never written
  // through, so only a file there must be the runner's to write.
  if (destination.standing == Standing::kFile) {
    if (const DWORD error = writeRefusal(destination.path)) raiseFileError(role, "write", error);
  }
  removeLeftoverTemporaries(destination.path);
  auto [file, temporary] =
      createTemporary(role, destination.path, attributesForReplacement(attributesFrom));
  return std::make_unique<Win32Replacement>(
      std::move(file), FileNames{.dos = names.dos, .host = temporary, .role = role.role}, role,
      std::move(destination), target, namer, notices);
}

bool finishWin32InterruptedRewrite(const FileNames& names) {
  // A path that names no file, or a link that leads nowhere: the list's
  // own open says why.
  if (!names.host || namesDevice(*names.host)) return false;
  Destination destination;
  try {
    destination = listDestination(names, *names.host);
  } catch (const Failure&) {
    return false;
  }
  // A list that comes out the same is never replaced, so what a run
  // stopped while writing it left is removed here.
  const std::vector<std::wstring> marks = removeLeftoverTemporaries(destination.path);
  if (marks.empty() || destination.standing == Standing::kOther) return false;
  const FileNames mark{.dos = names.dos, .host = marks.front(), .role = kReadyRole};
  // Older marks go before the newest, so none outlives it to be taken for
  // the list's content later.
  const auto removeOlder = [&] {
    for (std::size_t i = 1; i < marks.size(); ++i) removeWhenRunners(marks[i]);
  };
  if (destination.standing == Standing::kFile) {
    writeOver({names.dos, destination.path}, mark);
    removeOlder();
    removeOurs(mark);
    return true;
  }
  // A replacement stopped between taking the old list away and putting
  // the new one in: the new one takes the list's name, as the mark spells it.
  const std::optional<std::wstring> listName = nameOfReadyMark(baseName(*mark.host));
  if (!listName) return false;
  removeOlder();
  if (!MoveFileExW(mark.host->c_str(), siblingPath(destination.path, *listName).c_str(),
                   MOVEFILE_WRITE_THROUGH)) {
    raiseFileError(mark, "put in place", GetLastError());
  }
  return true;
}

}  // namespace kelvato
