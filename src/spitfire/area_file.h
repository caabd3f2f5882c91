#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "host/host.h"

namespace kelvato {

/// The fields of one 256-byte record of SFFAREA.DAT that the system uses.
struct AreaRecord {
  std::string name;
  std::string path;
  int flag = 0;  // 1 = the list lives in the display directory
};

/// The layout of SFFAREA.DAT: records of 256 bytes, and the 1-based byte
/// positions within the first record of the fields that are read.
namespace area_layout {
inline constexpr std::uint64_t kRecordSize = 256;
inline constexpr std::uint64_t kNameLengthPosition = 3;
inline constexpr std::uint64_t kNamePosition = 4;
inline constexpr std::uint64_t kPathLengthPosition = 44;
inline constexpr std::uint64_t kPathPosition = 45;
inline constexpr std::uint64_t kDisplayFlagPosition = 168;
}  // namespace area_layout

/// The five running 1-based byte positions at which the next record is read.
struct AreaCursor {
  std::uint64_t pathLength = area_layout::kPathLengthPosition;
  std::uint64_t nameLength = area_layout::kNameLengthPosition;
  std::uint64_t displayFlag = area_layout::kDisplayFlagPosition;
  std::uint64_t path = area_layout::kPathPosition;
  std::uint64_t name = area_layout::kNamePosition;
};

/// What one readAreaRecord gives; `record` must not be used when `atEnd`.
struct AreaRead {
  AreaRecord record;
  bool atEnd = false;
};

/// How many records readAreaRecord yields from a file of `size` bytes: every
/// whole record, and a cut last one while its display flag byte is there.
std::uint64_t recordCountOf(std::uint64_t size);

/// SFFAREA.DAT opened read-only for positioned reads, on its own channel.
class AreaFile {
 public:
  /// Opens `dosPath` for positioned binary reading; never creates it.
  AreaFile(Host& host, std::string_view dosPath);

  /// Reads the record at the cursor: path length, name length, path, name,
  /// display flag, in that order; short reads fill with zero bytes; `atEnd`
  /// is the end-of-file condition left by the last read.
  AreaRead readAreaRecord(const AreaCursor& cursor);

  /// Takes the board's lock for as long as the file stays open, so that a
  /// second run over the same board can tell; false when another holds it.
  /// Readers of the file (the board itself) are never kept out.
  bool tryLock(bool mayMakeLockFile) { return file_->tryLock(mayMakeLockFile); }

  /// How many records the file holds as it is now, counted the way
  /// readAreaRecord finds them (recordCountOf its size); raises Failure when
  /// the host cannot tell the size.
  std::uint64_t recordCount() { return recordCountOf(file_->stamp().size); }

  /// Closes the channel; raises Failure when closing fails.
  void closeAreaFile();

 private:
  /// Reads `size` bytes at the 1-based `position`, zero-filling what lies
  /// past the end and setting or clearing the end-of-file condition; a
  /// zero-length field reads nothing and leaves the condition alone.
  void readField(std::uint64_t position, char* buffer, std::size_t size);
  std::uint8_t readByte(std::uint64_t position);
  std::string readText(std::uint64_t position, std::size_t size);

  std::unique_ptr<HostFile> file_;
  bool endOfFile_ = false;
};

/// Proves that `dosPath` exists and can be opened as a text file, by opening
/// and closing it; raises Failure when it cannot.
void testAreaFileExists(Host& host, std::string_view dosPath);

/// Moves every position of the cursor on by one record (256 bytes).
void advance(AreaCursor& cursor);

}  // namespace kelvato
