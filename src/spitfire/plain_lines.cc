#include "spitfire/plain_lines.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cstdint>

#include "spitfire/list_bytes.h"

namespace kelvato {

namespace {

constexpr std::size_t kChunk = 64;
using namespace list_bytes;

/// One bit per byte of a chunk, for each kind of byte the rules look at.
struct ChunkBits {
  std::uint64_t cr = 0;
  std::uint64_t lf = 0;
  std::uint64_t stops = 0;  // NUL and Ctrl-Z
};

/// The bits of [first, first + size), size 1 to 64.
ChunkBits chunkBits(const char* first, std::size_t size) {
  ChunkBits bits;
#if defined(__SSE2__)
  if (size == kChunk) {
    const __m128i cr = _mm_set1_epi8(kCr);
    const __m128i lf = _mm_set1_epi8(kLf);
    const __m128i nul = _mm_setzero_si128();
    const __m128i ctrlZ = _mm_set1_epi8(kCtrlZ);
    const auto mask = [](__m128i matches) {
      return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(matches)));
    };
    for (int part = 0; part < 4; ++part) {
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first + 16 * part));
      const int shift = 16 * part;
      bits.cr |= mask(_mm_cmpeq_epi8(block, cr)) << shift;
      bits.lf |= mask(_mm_cmpeq_epi8(block, lf)) << shift;
      bits.stops |= mask(_mm_or_si128(_mm_cmpeq_epi8(block, nul), _mm_cmpeq_epi8(block, ctrlZ)))
                    << shift;
    }
    return bits;
  }
#endif
  for (std::size_t i = 0; i < size; ++i) {
    const std::uint64_t bit = std::uint64_t{1} << i;
    if (first[i] == kCr) bits.cr |= bit;
    if (first[i] == kLf) bits.lf |= bit;
    if (first[i] == kNul || first[i] == kCtrlZ) bits.stops |= bit;
  }
  return bits;
}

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
