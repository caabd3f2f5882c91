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

/// The five running 1-based byte positions at which the next record is read.
struct AreaCursor {
  std::uint64_t pathLength = 44;
  std::uint64_t nameLength = 3;
  std::uint64_t displayFlag = 168;
  std::uint64_t path = 45;
  std::uint64_t name = 4;
};

/// What one readAreaRecord gives; `record` must not be used when `atEnd`.
struct AreaRead {
  AreaRecord record;
  bool atEnd = false;
};

/// SFFAREA.DAT opened read-only for positioned reads, on its own channel.
class AreaFile {
 public:
  /// Opens `dosPath` for positioned binary reading; never creates it.
  AreaFile(Host& host, std::string_view dosPath);

  /// Reads the record at the cursor: path length, name length, path, name,
  /// display flag, in that order; short reads fill with zero bytes; `atEnd`
  /// is the end-of-file condition left by the last read.
  AreaRead readAreaRecord(const AreaCursor& cursor);

  /// Closes the channel; raises Failure when closing fails.
  void closeAreaFile();

 private:
  void readField(std::uint64_t position, char* buffer, std::size_t size);

  std::unique_ptr<HostFile> file_;
  bool endOfFile_ = false;
};

/// Proves that `dosPath` exists and can be opened as a text file, by opening
/// and closing it; raises Failure when it cannot.
void testAreaFileExists(Host& host, std::string_view dosPath);

/// Moves every position of the cursor on by one record (256 bytes).
void advance(AreaCursor& cursor);

}  // namespace kelvato
