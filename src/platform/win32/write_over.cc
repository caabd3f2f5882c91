#include "platform/win32/write_over.h"
#include "platform/common/byte_sum.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/common/byte_sum.h"
#include "platform/win32/file_information.h"
#include "platform/win32/held_file.h"

namespace kelvato {

namespace {

constexpr std::size_t kCopyBuffer = 64 * 1024;

/// The sum of the whole of the file open at `file`.
ByteSum sumOf(HANDLE file, const FileNames& names) {
  ByteSum sum;
  std::vector<char> buffer(kCopyBuffer);
  for (std::uint64_t done = 0;;) {
    const std::size_t got = readAtOffset(file, names, done, buffer.data(), buffer.size());
    if (got == 0) return sum;
    sum.add(std::string_view(buffer.data(), got));
    done += got;
  }
}

}  // namespace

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

UniqueHandle tryOpenToWriteOver(const std::wstring& path) {
  return UniqueHandle(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

UniqueHandle openToWriteOver(const FileNames& target) {
  UniqueHandle file = tryOpenToWriteOver(requireHostPath(target));
  if (!file.valid()) raiseLastError(target, "open", GetLastError());
  return file;
}

void fillFrom(HANDLE target, const FileNames& targetNames, HANDLE source,
              const FileNames& sourceNames, std::uint64_t size) {
  if (!SetFilePointerEx(target, LARGE_INTEGER{}, nullptr, FILE_BEGIN) || !SetEndOfFile(target)) {
    raiseLastError(targetNames, "truncate", GetLastError());
  }
  ByteSum written;
  std::vector<char> buffer(kCopyBuffer);
  for (std::uint64_t done = 0; done < size;) {
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), size - done));
    const std::size_t got = readAtOffset(source, sourceNames, done, buffer.data(), want);
    if (got == 0) break;
    const std::string_view bytes(buffer.data(), got);
    writeAtOffset(target, targetNames, done, bytes);
    written.add(bytes);
    done += got;
  }
  if (!FlushFileBuffers(target)) raiseLastError(targetNames, "sync", GetLastError());
  if (!(sumOf(target, targetNames) == written)) {
    raiseIo(targetNames, "read back", "it does not hold what was written into it");
  }
}

bool sameBeginning(HANDLE a, HANDLE b, std::uint64_t size) {
  std::vector<char> left(kCopyBuffer);
  std::vector<char> right(kCopyBuffer);
  const FileNames none{};
  try {
    for (std::uint64_t done = 0; done < size;) {
      const std::size_t want =
          static_cast<std::size_t>(std::min<std::uint64_t>(left.size(), size - done));
      const std::size_t gotA = readAtOffset(a, none, done, left.data(), want);
      const std::size_t gotB = readAtOffset(b, none, done, right.data(), want);
      if (gotA == 0 || gotA != gotB || std::memcmp(left.data(), right.data(), gotA) != 0) {
        return false;
      }
      done += gotA;
    }
  } catch (...) {
    return false;  // what cannot be read is no beginning of anything
  }
  return true;
}

}  // namespace kelvato
