#pragma once

#include <memory>

#include "host/host_file.h"
#include "platform/common/host_notices.h"
#include "platform/win32/board_lock.h"
#include "platform/win32/file_names.h"
#include "platform/win32/unique_handle.h"

namespace kelvato {

/// Opens the regular file for reading, sharing it with every other
/// opener. Raises Failure (kIo) when it is missing, a directory, a device
/// or cannot be opened. What taking the board's lock through it has to
/// tell goes to `notices`, when given.
std::unique_ptr<HostFile> openWin32FileForReading(const FileNames& names,
                                                  HostNotices* notices = nullptr);

/// Opens the file for writing in place, created when missing and emptied
/// when present. A directory or a device is refused before it is touched.
std::unique_ptr<HostFile> createWin32FileForWriting(const FileNames& names);

/// Creates a file for reading and writing in the user's temporary folder,
/// open to nobody else and removed once closed.
std::unique_ptr<HostFile> createWin32ScratchFile();

/// The open file over `handle`, which it owns; `Base` is HostFile or
/// ReplacementFile.
template <class Base>
class Win32FileOf : public Base {
 public:
  /// `notices` (when given) hears what taking the board's lock through the
  /// file could not do as asked, and that another holds it.
  Win32FileOf(UniqueHandle handle, FileNames names, HostNotices* notices = nullptr);
  Win32FileOf(const Win32FileOf&) = delete;
  Win32FileOf& operator=(const Win32FileOf&) = delete;

  std::size_t read(char* buffer, std::size_t size) override;
  std::size_t readAt(std::uint64_t offset, char* buffer, std::size_t size) override;
  void write(const char* data, std::size_t size) override;
  void sync() override;
  void syncEntry() override;
  void close() override;
  FileStamp stamp() override;
  bool tryLock(bool mayMakeLockFile) override;

 protected:
  /// The handle while the file is open; raises Failure after close().
  HANDLE openHandle() const;

  UniqueHandle handle_;
  FileNames names_;
  HostNotices* lockNotices_;
  BoardLock board_;  // held from tryLock until the file is closed
};

using Win32File = Win32FileOf<HostFile>;

}  // namespace kelvato
