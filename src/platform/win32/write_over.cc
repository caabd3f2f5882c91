/*
 * Replaces the bytes of an existing file while keeping the file itself. openToWriteOver takes the
 * handle without altering anything, and fillFrom consumes that handle to empty, refill, flush and
 * close the file. Once the target has been emptied, a failure leaves it incomplete, so the source
 * has to survive until fillFrom returns. writeRefusal stands apart and only probes.
 */
#include "platform/win32/write_over.h"

#include <vector>

#include "platform/win32/file_information.h"

namespace kelvato {

namespace {
constexpr DWORD kCopyBuffer = 64 * 1024;
}

DWORD writeRefusal(const std::wstring& path) {
  // Windows refuses to write a read-only file whoever asks; wine, run by
  // root, lets the open through.
  const DWORD attributes = GetFileAttributesW(path.c_str());
  // A failed query decides nothing: the open below then supplies the error, such as
  // ERROR_FILE_NOT_FOUND.
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    return ERROR_ACCESS_DENIED;
  }
  // OPEN_EXISTING neither creates nor truncates, so the probe leaves the contents alone.
  const UniqueHandle file(
      CreateFileW(path.c_str(), FILE_WRITE_DATA, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr));
  if (file.valid()) return 0;
  const DWORD error = GetLastError();
  return error == ERROR_SHARING_VIOLATION ? 0 : error;
}

UniqueHandle openToWriteOver(const FileNames& target) {
  UniqueHandle file(CreateFileW(pathToOpen(target).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) raiseFileError(target, "open", GetLastError());
  return file;
}

void fillFrom(UniqueHandle target, const FileNames& targetNames, const FileNames& source) {
  const UniqueHandle from(CreateFileW(pathToOpen(source).c_str(), GENERIC_READ, kShareAll, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!from.valid()) raiseFileError(source, "open", GetLastError());
  // Cuts at the current file position, which is zero only while the handle is freshly opened. The
  // source is already open by now, so a missing source leaves the target untouched.
  if (!SetEndOfFile(target.get())) raiseFileError(targetNames, "truncate", GetLastError());
  std::vector<char> buffer(kCopyBuffer);
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(from.get(), buffer.data(), kCopyBuffer, &got, nullptr)) {
      raiseFileError(source, "read", GetLastError());
    }
    if (got == 0) break;
    DWORD put = 0;
    for (DWORD done = 0; done < got; done += put) {
      if (!WriteFile(target.get(), buffer.data() + done, got - done, &put, nullptr)) {
        raiseFileError(targetNames, "write", GetLastError());
      }
      // A write that succeeds with zero bytes would never advance `done`, and the loop would not
      // end.
      if (put == 0) raiseFileError(targetNames, "write", ERROR_WRITE_FAULT);
    }
  }
  if (!FlushFileBuffers(target.get())) raiseFileError(targetNames, "sync", GetLastError());
  if (!target.close()) raiseFileError(targetNames, "close", GetLastError());
}

void writeOver(const FileNames& target, const FileNames& source) {
  fillFrom(openToWriteOver(target), target, source);
}

}  // namespace kelvato
