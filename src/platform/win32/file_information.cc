/*
 * Answers questions about a file or about the directory entry that names it. The questions by path
 * open the file without FILE_FLAG_OPEN_REPARSE_POINT, so links are followed, while entryAt reads
 * the directory and sees the link itself. A failure comes back as an empty optional.
 */
#include "platform/win32/file_information.h"

#include "platform/win32/unique_handle.h"

namespace kelvato {

namespace {

// FILETIME counts 100-nanosecond ticks from 1601; the stamp counts from 1970.
constexpr std::int64_t kTicksFrom1601To1970 = 116'444'736'000'000'000;
constexpr std::int64_t kNanosPerTick = 100;

// The high half is widened before the shift, which a 32-bit value could not take: high 1 and low 5
// give 4,294,967,301.
std::uint64_t joined(DWORD high, DWORD low) {
  return (static_cast<std::uint64_t>(high) << 32) | low;
}

// One second into 1970 is 116,444,736,010,000,000 ticks: 10,000,000 remain after the subtraction,
// and times 100 that is 1,000,000,000 ns. Earlier times come out negative.
std::int64_t nanosSince1970(std::int64_t ticks) {
  return (ticks - kTicksFrom1601To1970) * kNanosPerTick;
}

/// Opens the file at `path` for no data at all: nothing the board does is
/// kept out.
UniqueHandle openForAttributes(const std::wstring& path) {
  return UniqueHandle(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                  OPEN_EXISTING, 0, nullptr));
}

}  // namespace

std::optional<FileStamp> stampOf(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION information{};
  // The second question is for the change time, which BY_HANDLE_FILE_INFORMATION does not have.
  FILE_BASIC_INFO times{};
  if (!GetFileInformationByHandle(file, &information) ||
      !GetFileInformationByHandleEx(file, FileBasicInfo, &times, sizeof times)) {
    return std::nullopt;
  }
  return FileStamp{information.dwVolumeSerialNumber,
                   joined(information.nFileIndexHigh, information.nFileIndexLow),
                   joined(information.nFileSizeHigh, information.nFileSizeLow),
                   nanosSince1970(times.LastWriteTime.QuadPart),
                   nanosSince1970(times.ChangeTime.QuadPart)};
}

std::optional<FileStamp> stampAt(const std::wstring& path) {
  const UniqueHandle file = openForAttributes(path);
  if (!file.valid()) return std::nullopt;
  return stampOf(file.get());
}

std::optional<BY_HANDLE_FILE_INFORMATION> informationAt(const std::wstring& path) {
  const UniqueHandle file = openForAttributes(path);
  BY_HANDLE_FILE_INFORMATION information{};
  if (!file.valid() || !GetFileInformationByHandle(file.get(), &information)) return std::nullopt;
  return information;
}

std::optional<DirectoryEntry> entryAt(const std::wstring& path) {
  // FindFirstFileW would take these as wildcards ('<', '>' and '"' are
  // its DOS wildcards) and answer for another name.
  if (path.find_first_of(L"*?<>\"") != std::wstring::npos) return std::nullopt;
  WIN32_FIND_DATAW found{};
  const HANDLE search = FindFirstFileW(path.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return std::nullopt;
  FindClose(search);
  // dwReserved0 is a reparse tag only when the reparse attribute is set, so isLink tests the
  // attribute before the tag.
  return DirectoryEntry{found.cFileName, found.dwFileAttributes, found.dwReserved0};
}

bool isLink(const DirectoryEntry& entry) {
  return (entry.attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
         (entry.reparseTag == IO_REPARSE_TAG_SYMLINK ||
          entry.reparseTag == IO_REPARSE_TAG_MOUNT_POINT);
}

}  // namespace kelvato
