#include "platform/win32/win32_replacement.h"

#include "platform/win32/file_information.h"
#include "platform/win32/win32_file.h"

namespace kelvato {

namespace {

constexpr std::wstring_view kTemporaryExtension = L"$$$";
constexpr std::wstring_view kExtendedPrefix = L"\\\\?\\";
constexpr std::wstring_view kExtendedUncPrefix = L"\\\\?\\UNC\\";
// What a replacement takes from its model: what the board may have set on
// purpose. Read-only is left out: a read-only file cannot be replaced, and
// a temporary left read-only by a killed run could not be removed.
constexpr DWORD kCopiedAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                    FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

std::size_t lastSeparator(std::wstring_view path) { return path.find_last_of(L"\\/"); }

std::wstring siblingPath(std::wstring_view path, std::wstring_view name) {
  const std::size_t slash = lastSeparator(path);
  return slash == std::wstring_view::npos
             ? std::wstring(name)
             : std::wstring(path.substr(0, slash + 1)) + std::wstring(name);
}

std::wstring_view baseName(std::wstring_view path) {
  const std::size_t slash = lastSeparator(path);
  return slash == std::wstring_view::npos ? path : path.substr(slash + 1);
}

std::string dosTemporaryPath(std::string_view dosPath) {
  const std::size_t slash = dosPath.find_last_of("\\/:");
  const std::string_view directory =
      slash == std::string_view::npos ? std::string_view() : dosPath.substr(0, slash + 1);
  const std::string_view name =
      slash == std::string_view::npos ? dosPath : dosPath.substr(slash + 1);
  return std::string(directory) + std::string(name.substr(0, name.find_last_of('.'))) + ".$$$";
}

/// Where a commit puts the new content, and whether it may.
struct Destination {
  std::wstring path;
  bool refused = false;  // a list with other hard links: every name must keep seeing it
};

/// The entry's own spelling of its name: moving onto "sffiles.bak" where
/// "SFFILES.BAK" stands would rename it on a file system that keeps case.
std::wstring spelledAsTheDirectoryHasIt(const std::wstring& path, const DirectoryEntry& entry) {
  return siblingPath(path, entry.name);
}

/// The file a link leads to, all links followed.
std::wstring linkTarget(const FileNames& names, const std::wstring& path) {
  UniqueHandle file(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                OPEN_EXISTING, 0, nullptr));
  if (!file.valid()) raiseFileError(names, "resolve link", GetLastError());
  std::wstring target(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        GetFinalPathNameByHandleW(file.get(), target.data(), static_cast<DWORD>(target.size()),
                                  FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0) raiseFileError(names, "resolve link", GetLastError());
    if (length < target.size()) {
      target.resize(length);
      return withoutExtendedPrefix(target);
    }
    target.resize(length + 1);
  }
}

Destination listDestination(const FileNames& names, const std::wstring& path) {
  const std::optional<DirectoryEntry> entry = entryAt(path);
  if (!entry) return {path};
  Destination destination{isLink(*entry) ? linkTarget(names, path)
                                         : spelledAsTheDirectoryHasIt(path, *entry)};
  const std::optional<BY_HANDLE_FILE_INFORMATION> information = informationAt(destination.path);
  destination.refused = information && information->nNumberOfLinks > 1;
  return destination;
}

Destination backupDestination(const std::wstring& path) {
  const std::optional<DirectoryEntry> entry = entryAt(path);
  return {entry ? spelledAsTheDirectoryHasIt(path, *entry) : path};
}

DWORD attributesFor(const FileNames& model) {
  if (!model.host) return FILE_ATTRIBUTE_NORMAL;
  const DWORD attributes = GetFileAttributesW(model.host->c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return FILE_ATTRIBUTE_NORMAL;
  const DWORD copied = attributes & kCopiedAttributes;
  return copied != 0 ? copied : FILE_ATTRIBUTE_NORMAL;
}

/// Removes whatever holds the temporary's name, left by a killed run or
/// planted; a link there is removed, never followed.
void removeLeftover(const FileNames& temporary) {
  const std::wstring& path = *temporary.host;
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);  // a read-only leftover too
  if (!DeleteFileW(path.c_str())) {
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND) raiseFileError(temporary, "remove", error);
  }
}

/// What says that another process keeps the list from being replaced.
bool isRefusal(DWORD error) {
  return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION ||
         error == ERROR_LOCK_VIOLATION || error == ERROR_NOT_SAME_DEVICE;
}

/// The temporary beside the target, moved over it by a commit.
class Win32Replacement : public Win32FileOf<ReplacementFile> {
 public:
  Win32Replacement(UniqueHandle handle, FileNames temporary, FileNames target,
                   Destination destination, ReplaceTarget kind)
      : Win32FileOf(std::move(handle), std::move(temporary)),
        target_(std::move(target)),
        destination_(std::move(destination)),
        kind_(kind) {}
  ~Win32Replacement() override {
    if (settled_) return;
    handle_.reset();
    DeleteFileW(names_.host->c_str());
  }

  ReplaceOutcome commit(const FileStamp* expected) override {
    if (handle_.valid()) {
      sync();  // on disk before the name leads to it
      close();
    }
    if (destination_.refused) return drop(ReplaceOutcome::kRefused);
    if (expected != nullptr) {
      const std::optional<BY_HANDLE_FILE_INFORMATION> now = informationAt(destination_.path);
      if (!now || !(stampOf(*now) == *expected)) return drop(ReplaceOutcome::kTargetChanged);
    }
    if (!MoveFileExW(names_.host->c_str(), destination_.path.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      const DWORD error = GetLastError();
      if (kind_ == ReplaceTarget::kList && isRefusal(error)) return drop(ReplaceOutcome::kRefused);
      raiseFileError(target_, "replace", error);
    }
    settled_ = true;
    return ReplaceOutcome::kReplaced;
  }

 private:
  ReplaceOutcome drop(ReplaceOutcome outcome) {
    settled_ = true;
    if (!DeleteFileW(names_.host->c_str())) {
      const DWORD error = GetLastError();
      if (error != ERROR_FILE_NOT_FOUND) raiseFileError(names_, "remove", error);
    }
    return outcome;
  }

  FileNames target_;
  Destination destination_;
  ReplaceTarget kind_;
  bool settled_ = false;
};

}  // namespace

std::wstring temporaryNameFor(std::wstring_view name) {
  return std::wstring(name.substr(0, name.find_last_of(L'.'))) + L"." +
         std::wstring(kTemporaryExtension);
}

std::wstring withoutExtendedPrefix(std::wstring_view path) {
  if (path.substr(0, kExtendedUncPrefix.size()) == kExtendedUncPrefix) {
    return L"\\\\" + std::wstring(path.substr(kExtendedUncPrefix.size()));
  }
  const std::wstring_view rest = path.substr(std::min(path.size(), kExtendedPrefix.size()));
  if (path.substr(0, kExtendedPrefix.size()) == kExtendedPrefix && rest.size() >= 3 &&
      rest[1] == L':' && rest[2] == L'\\' && rest.size() < MAX_PATH) {
    return std::wstring(rest);
  }
  return std::wstring(path);
}

std::unique_ptr<ReplacementFile> createWin32Replacement(const FileNames& names,
                                                        const FileNames& attributesFrom,
                                                        ReplaceTarget target) {
  const std::wstring& path = pathToOpen(names);
  Destination destination =
      target == ReplaceTarget::kList ? listDestination(names, path) : backupDestination(path);
  const FileNames temporary{
      dosTemporaryPath(names.dos),
      siblingPath(destination.path, temporaryNameFor(baseName(destination.path)))};
  removeLeftover(temporary);
  // Shared for reading only: nobody renames or removes it under the run.
  UniqueHandle file(CreateFileW(temporary.host->c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                CREATE_NEW, attributesFor(attributesFrom), nullptr));
  if (!file.valid()) raiseFileError(temporary, "create", GetLastError());
  return std::make_unique<Win32Replacement>(std::move(file), temporary, names,
                                            std::move(destination), target);
}

}  // namespace kelvato
