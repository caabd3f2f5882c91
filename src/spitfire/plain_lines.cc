#include "spitfire/plain_lines.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bit>

namespace kelvato {

namespace {

constexpr std::size_t kChunk = 16;
constexpr char kNul = '\0';
constexpr char kLf = '\n';
constexpr char kCr = '\r';
constexpr char kCtrlZ = '\x1A';

/// One bit per byte of a chunk, for each kind of byte the rules look at.
struct ChunkBits {
  unsigned cr = 0;
  unsigned lf = 0;
  unsigned stops = 0;  // NUL and Ctrl-Z
};

/// The bits of [first, first + size), size 1 to 16.
ChunkBits chunkBits(const char* first, std::size_t size) {
#if defined(__SSE2__)
  if (size == kChunk) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first));
    const auto bitsOf = [&block](char byte) {
      return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8(byte))));
    };
    return {bitsOf(kCr), bitsOf(kLf), bitsOf(kNul) | bitsOf(kCtrlZ)};
  }
#endif
  ChunkBits bits;
  for (std::size_t i = 0; i < size; ++i) {
    const unsigned bit = 1u << i;
    if (first[i] == kCr) bits.cr |= bit;
    if (first[i] == kLf) bits.lf |= bit;
    if (first[i] == kNul || first[i] == kCtrlZ) bits.stops |= bit;
  }
  return bits;
}

}  // namespace

bool PlainLines::next(std::string_view& line) {
  while (lineEnds_ == 0) {
    if (stopped_ || scanned_ == bytes_.size()) return false;  // what is left is not a whole line
    takeChunk();
  }
  const std::size_t lf = chunk_ + static_cast<std::size_t>(std::countr_zero(lineEnds_));
  lineEnds_ &= lineEnds_ - 1;
  line = bytes_.substr(taken_, lf - 1 - taken_);
  taken_ = lf + 1;
  return true;
}

// A chunk keeps the rules when it holds no NUL or Ctrl-Z and its LFs are
// exactly the bytes after its CRs (the first byte after a CR that ended the
// chunk before). Its LFs then end plain lines.
void PlainLines::takeChunk() {
  chunk_ = scanned_;
  const std::size_t size = std::min(kChunk, bytes_.size() - scanned_);
  scanned_ += size;
  const ChunkBits bits = chunkBits(bytes_.data() + chunk_, size);
  const unsigned inChunk = (1u << size) - 1;
  const unsigned afterCr = ((bits.cr << 1) | crBefore_) & inChunk;
  crBefore_ = (bits.cr >> (size - 1)) & 1u;
  const unsigned broken = bits.stops | (bits.lf ^ afterCr);
  lineEnds_ = bits.lf;
  if (broken == 0) return;
  // The lines ended before the first byte that breaks the rules are whole;
  // nothing from that byte on is plain.
  lineEnds_ &= (1u << std::countr_zero(broken)) - 1;
  stopped_ = true;
}

std::size_t plainLinesLength(std::string_view bytes) {
  PlainLines lines(bytes);
  for (std::string_view line; lines.next(line);) {
  }
  return lines.taken();
}

}  // namespace kelvato
