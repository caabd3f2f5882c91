#include "platform/win32/held_file.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace kelvato {

namespace {

// Whole calls stay far below what one DWORD can count.
constexpr std::size_t kLargestCall = std::size_t{1} << 30;

OVERLAPPED at(std::uint64_t offset) {
  OVERLAPPED position{};
  position.Offset = static_cast<DWORD>(offset);
  position.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return position;
}

DWORD callSize(std::size_t size) { return static_cast<DWORD>(std::min(size, kLargestCall)); }

}  // namespace

UniqueHandle openHeld(const std::wstring& path) {
  return UniqueHandle(CreateFileW(path.c_str(), kHeldAccess, kHeldSharing, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

DWORD renameOpenFile(HANDLE file, const std::wstring& to) {
  // The name follows the fixed part of the record, which it may outgrow.
  const std::size_t nameBytes = to.size() * sizeof(wchar_t);
  std::vector<unsigned char> record(sizeof(FILE_RENAME_INFO) + nameBytes);
  auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(record.data());
  rename->ReplaceIfExists = FALSE;
  rename->RootDirectory = nullptr;
  rename->FileNameLength = static_cast<DWORD>(nameBytes);
  std::memcpy(rename->FileName, to.data(), nameBytes);
  if (SetFileInformationByHandle(file, FileRenameInfo, rename, static_cast<DWORD>(record.size()))) {
    return 0;
  }
  return GetLastError();
}

DWORD removeOpenFile(HANDLE file) {
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = TRUE;
  if (SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition)) {
    return 0;
  }
  return GetLastError();
}

std::uint64_t sizeOfOpenFile(HANDLE file, const FileNames& names) {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file, &size)) raiseLastError(names, "stat", GetLastError());
  return static_cast<std::uint64_t>(size.QuadPart);
}

std::size_t readAtOffset(HANDLE file, const FileNames& names, std::uint64_t offset, char* buffer,
                         std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    OVERLAPPED position = at(offset + done);
    DWORD got = 0;
    if (!ReadFile(file, buffer + done, callSize(size - done), &got, &position)) {
      const DWORD error = GetLastError();
      if (error == ERROR_HANDLE_EOF) break;
      raiseLastError(names, "read", error);
    }
    if (got == 0) break;
    done += got;
  }
  return done;
}

void writeAtOffset(HANDLE file, const FileNames& names, std::uint64_t offset,
                   std::string_view bytes) {
  while (!bytes.empty()) {
    OVERLAPPED position = at(offset);
    DWORD put = 0;
    if (!WriteFile(file, bytes.data(), callSize(bytes.size()), &put, &position)) {
      raiseLastError(names, "write", GetLastError());
    }
    if (put == 0) raiseLastError(names, "write", ERROR_WRITE_FAULT);
    bytes.remove_prefix(put);
    offset += put;
  }
}

void cutTo(HANDLE file, const FileNames& names, std::uint64_t size) {
  LARGE_INTEGER end{};
  end.QuadPart = static_cast<LONGLONG>(size);
  if (!SetFilePointerEx(file, end, nullptr, FILE_BEGIN) || !SetEndOfFile(file)) {
    raiseLastError(names, "truncate", GetLastError());
  }
  if (!FlushFileBuffers(file)) raiseLastError(names, "sync", GetLastError());
}

}  // namespace kelvato
