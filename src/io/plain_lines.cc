#include "io/plain_lines.h"

#include <algorithm>
#include <bit>
#include <cstdint>

#include "io/scan/byte_scan.h"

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

void PlainLines::takeAll() {
  for (;;) {
    if (lineEnds_ != 0) {
      taken_ = chunk_ + static_cast<std::size_t>(63 - std::countl_zero(lineEnds_)) + 1;
      lineEnds_ = 0;
    }
    if (broken_) return;
    passPlainChunks();
    if (scanned_ == bytes_.size()) return;
    takeChunk();
  }
}

// Whole chunks that keep the rules end plain lines at each of their LFs, so
// only the last one counts.
void PlainLines::passPlainChunks() {
  const std::size_t plain =
      scan::plainChunks(bytes_.data() + scanned_, bytes_.size() - scanned_, crBefore_ != 0);
  if (plain == 0) return;
  const std::string_view run = bytes_.substr(scanned_, plain);
  if (const std::size_t lastLf = run.rfind(scan::kLf); lastLf != std::string_view::npos) {
    taken_ = scanned_ + lastLf + 1;
  }
  scanned_ += plain;
  crBefore_ = run.back() == scan::kCr ? 1u : 0u;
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
