#include "spitfire/plain_lines.h"

#include <algorithm>
#include <bit>
#include <cstdint>

#include "spitfire/scan/byte_scan.h"

namespace kelvato {

namespace {

using scan::ChunkBits;
using scan::chunkBits;
using scan::kChunk;

/// The bits below bit `count`, count 1 to 64.
std::uint64_t lowBits(std::size_t count) {
  return count == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << count) - 1;
}

}  // namespace

bool PlainLines::next(std::string_view& line) {
  while (lineEnds_ == 0) {
    if (broken_ || scanned_ == bytes_.size()) return false;  // what is left is not a whole line
    takeChunk();
  }
  const std::size_t lf = chunk_ + static_cast<std::size_t>(std::countr_zero(lineEnds_));
  lineEnds_ &= lineEnds_ - 1;
  line = bytes_.substr(taken_, lf - 1 - taken_);
  taken_ = lf + 1;
  return true;
}

void PlainLines::takeAll() {
  for (;;) {
    if (lineEnds_ != 0) {
      taken_ = chunk_ + static_cast<std::size_t>(63 - std::countl_zero(lineEnds_)) + 1;
      lineEnds_ = 0;
    }
    if (broken_ || scanned_ == bytes_.size()) return;
    takeChunk();
  }
}

// A chunk keeps the rules when it holds no NUL or Ctrl-Z and its LFs are
// exactly the bytes after its CRs (the first byte after a CR that ended the
// chunk before). Its LFs then end plain lines.
void PlainLines::takeChunk() {
  chunk_ = scanned_;
  const std::size_t size = std::min(kChunk, bytes_.size() - scanned_);
  scanned_ += size;
  const ChunkBits bits = chunkBits(bytes_.data() + chunk_, size);
  const std::uint64_t afterCr = ((bits.cr << 1) | crBefore_) & lowBits(size);
  crBefore_ = (bits.cr >> (size - 1)) & 1u;
  const std::uint64_t broken = bits.stops | (bits.lf ^ afterCr);
  lineEnds_ = bits.lf;
  if (broken == 0) return;
  // The lines ended before the first byte that breaks the rules are whole;
  // nothing from that byte on is plain.
  lineEnds_ &= lowBits(static_cast<std::size_t>(std::countr_zero(broken)));
  broken_ = true;
}

}  // namespace kelvato
