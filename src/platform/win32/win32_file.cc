#include "platform/win32/win32_file.h"

#include <algorithm>

#include "platform/win32/file_information.h"
#include "platform/win32/held_file.h"

namespace kelvato {

namespace {

constexpr std::string_view kIsADirectory = "Is a directory";
constexpr std::string_view kNotRegular = "Not a regular file";
// Whole calls stay far below what one DWORD can count.
constexpr std::size_t kLargestCall = std::size_t{1} << 30;

DWORD callSize(std::size_t size) { return static_cast<DWORD>(std::min(size, kLargestCall)); }

/// Why an open failed: Windows answers "access denied" for a directory,
/// which would send the reader looking for the wrong cause.
[[noreturn]] void raiseOpenError(const FileNames& names, const std::wstring& path, DWORD error) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (error == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    raiseIo(names, "open", kIsADirectory);
  }
  raiseLastError(names, "open", error);
}

/// Refuses anything but a file on a disk: a pipe or a console that an odd
/// name led to never takes a list's bytes.
void requireRegularFile(HANDLE file, const FileNames& names) {
  if (GetFileType(file) != FILE_TYPE_DISK) raiseIo(names, "open", kNotRegular);
  BY_HANDLE_FILE_INFORMATION information{};
  if (!GetFileInformationByHandle(file, &information)) {
    raiseLastError(names, "stat", GetLastError());
  }
  if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    raiseIo(names, "open", kIsADirectory);
  }
}

/// Puts the file pointer back where it was when made: a read at an offset
/// moves it, and read() must go on from where it stood.
class FilePointerKeeper {
 public:
  FilePointerKeeper(HANDLE file, const FileNames& names) : file_(file) {
    if (!SetFilePointerEx(file_, LARGE_INTEGER{}, &position_, FILE_CURRENT)) {
      raiseLastError(names, "seek", GetLastError());
    }
  }
  FilePointerKeeper(const FilePointerKeeper&) = delete;
  FilePointerKeeper& operator=(const FilePointerKeeper&) = delete;
  ~FilePointerKeeper() { SetFilePointerEx(file_, position_, nullptr, FILE_BEGIN); }

 private:
  HANDLE file_;
  LARGE_INTEGER position_{};
};

}  // namespace

template <class Base>
Win32FileOf<Base>::Win32FileOf(UniqueHandle handle, FileNames names, HostNotices* notices)
    : handle_(std::move(handle)), names_(std::move(names)), lockNotices_(notices) {}

template <class Base>
std::size_t Win32FileOf<Base>::read(char* buffer, std::size_t size) {
  DWORD got = 0;
  if (!ReadFile(openHandle(), buffer, callSize(size), &got, nullptr)) {
    raiseLastError(names_, "read", GetLastError());
  }
  return got;
}

template <class Base>
std::size_t Win32FileOf<Base>::readAt(std::uint64_t offset, char* buffer, std::size_t size) {
  const HANDLE file = openHandle();
  const FilePointerKeeper keeper(file, names_);
  return readAtOffset(file, names_, offset, buffer, size);
}

template <class Base>
void Win32FileOf<Base>::write(const char* data, std::size_t size) {
  const HANDLE file = openHandle();
  while (size > 0) {
    DWORD put = 0;
    if (!WriteFile(file, data, callSize(size), &put, nullptr)) {
      raiseLastError(names_, "write", GetLastError());
    }
    if (put == 0) raiseLastError(names_, "write", ERROR_WRITE_FAULT);
    data += put;
    size -= put;
  }
}

template <class Base>
void Win32FileOf<Base>::sync() {
  if (!FlushFileBuffers(openHandle())) raiseLastError(names_, "sync", GetLastError());
}

// A directory entry is durable with the file's own flush on Windows.
template <class Base>
void Win32FileOf<Base>::syncEntry() {
  openHandle();
}

template <class Base>
void Win32FileOf<Base>::close() {
  board_.release();
  if (!handle_.close()) raiseLastError(names_, "close", GetLastError());
}

template <class Base>
FileStamp Win32FileOf<Base>::stamp() {
  const std::optional<FileStamp> stamp = stampOf(openHandle());
  if (!stamp) raiseLastError(names_, "stat", GetLastError());
  return *stamp;
}

template <class Base>
bool Win32FileOf<Base>::tryLock(bool mayMakeLockFile) {
  return board_.tryTake(openHandle(), names_, lockNotices_, mayMakeLockFile);
}

template <class Base>
HANDLE Win32FileOf<Base>::openHandle() const {
  if (!handle_.valid()) raiseLastError(names_, "use", ERROR_INVALID_HANDLE);
  return handle_.get();
}

template class Win32FileOf<HostFile>;
template class Win32FileOf<ReplacementFile>;

std::unique_ptr<HostFile> openWin32FileForReading(const FileNames& names, HostNotices* notices) {
  const std::wstring& path = requireHostPath(names);
  UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file.valid()) raiseOpenError(names, path, GetLastError());
  requireRegularFile(file.get(), names);
  return std::make_unique<Win32File>(std::move(file), names, notices);
}

std::unique_ptr<HostFile> createWin32FileForWriting(const FileNames& names) {
  const std::wstring& path = requireHostPath(names);
  // Opened without truncation, so a directory or a device is refused
  // before anything is emptied.
  UniqueHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  const DWORD openError = GetLastError();  // ERROR_ALREADY_EXISTS when it was there
  if (!file.valid()) raiseOpenError(names, path, openError);
  const bool existed = openError == ERROR_ALREADY_EXISTS;
  requireRegularFile(file.get(), names);
  if (existed && !SetEndOfFile(file.get())) raiseLastError(names, "truncate", GetLastError());
  return std::make_unique<Win32File>(std::move(file), names);
}

std::unique_ptr<HostFile> createWin32ScratchFile() {
  wchar_t directory[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, directory);
  if (length == 0 || length > MAX_PATH) {
    raiseLastError({"", std::nullopt, "a scratch file in the temporary folder"}, "find",
                   length == 0 ? GetLastError() : ERROR_FILENAME_EXCED_RANGE);
  }
  // Failures name the folder, as the file's own name tells nobody anything.
  std::wstring shown(directory, length);
  if (shown.size() > 1 && (shown.back() == L'\\' || shown.back() == L'/')) shown.pop_back();
  const FileNames names{"", std::move(shown), "a scratch file in"};
  wchar_t path[MAX_PATH + 1];
  if (GetTempFileNameW(directory, L"kvt", 0, path) == 0) {
    raiseLastError(names, "create", GetLastError());
  }
  // Nobody else may open it, and Windows removes it once its last handle
  // is closed, however the program ends.
  UniqueHandle file(CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
  if (!file.valid()) {
    const DWORD error = GetLastError();
    DeleteFileW(path);
    raiseLastError(names, "create", error);
  }
  return std::make_unique<Win32File>(std::move(file), names);
}

}  // namespace kelvato
