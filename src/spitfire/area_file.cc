/*
 * Reads the area file record by record at positions supplied by the caller. A record's length
 * bytes are read before the texts they measure, and all field reads go through readField, which
 * zero-fills short reads and keeps the end-of-file state. The caller must check atEnd before using
 * a record, and must advance the cursor itself to reach the next one.
 */
#include "spitfire/area_file.h"

#include <algorithm>

#include "base/failure.h"

namespace kelvato {

AreaFile::AreaFile(Host& host, std::string_view dosPath) : file_(host.openForReading(dosPath)) {}

AreaRead AreaFile::readAreaRecord(const AreaCursor& cursor) {
  const std::size_t pathLength = readByte(cursor.pathLength);
  const std::size_t nameLength = readByte(cursor.nameLength);
  AreaRead read;
  read.record.path = readText(cursor.path, pathLength);
  read.record.name = readText(cursor.name, nameLength);
  read.record.flag = readByte(cursor.displayFlag);
  // The flag is read last, so this says whether the flag byte was there.
  read.atEnd = endOfFile_;
  return read;
}

void AreaFile::closeAreaFile() { file_->close(); }

void AreaFile::readField(std::uint64_t position, char* buffer, std::size_t size) {
  if (size == 0) return;
  if (position == 0) raiseFailure(FailureKind::kIllegalCall, "area file positions start at 1");
  // The positions count from 1, the host's offsets from 0; min keeps the fill range valid even if
  // more than size were reported.
  const std::size_t got = std::min(file_->readAt(position - 1, buffer, size), size);
  std::fill(buffer + got, buffer + size, '\0');
  endOfFile_ = got < size;
}

std::uint8_t AreaFile::readByte(std::uint64_t position) {
  char byte = 0;
  readField(position, &byte, 1);
  return static_cast<std::uint8_t>(byte);
}

std::string AreaFile::readText(std::uint64_t position, std::size_t size) {
  std::string text(size, '\0');
  readField(position, text.data(), size);
  return text;
}

std::uint64_t recordCountOf(std::uint64_t size) {
  // A remainder of 168 bytes still contains the flag at position 168: 936 bytes are 3 * 256 + 168
  // and count as 4 records, 935 as 3.
  const std::uint64_t cut = size % area_layout::kRecordSize;
  return size / area_layout::kRecordSize + (cut >= area_layout::kDisplayFlagPosition ? 1 : 0);
}

void testAreaFileExists(Host& host, std::string_view dosPath) {
  host.openForReading(dosPath)->close();
}

void advance(AreaCursor& cursor) {
  for (std::uint64_t* position :
       {&cursor.pathLength, &cursor.nameLength, &cursor.displayFlag, &cursor.path, &cursor.name}) {
    *position += area_layout::kRecordSize;
  }
}

}  // namespace kelvato
