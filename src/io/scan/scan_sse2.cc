// The scanner for x86-64, whose every processor has SSE2.
#include <emmintrin.h>

#include <algorithm>
#include <bit>

#include "io/scan/byte_scan.h"

namespace kelvato::scan {

namespace {

std::uint64_t mask(__m128i matches) {
  return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(matches)));
}

__m128i loadPart(const char* chunk, int part) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(chunk + 16 * part));
}

__m128i stopBytes(__m128i block) {
  return _mm_or_si128(_mm_cmpeq_epi8(block, _mm_setzero_si128()),
                      _mm_cmpeq_epi8(block, _mm_set1_epi8(kCtrlZ)));
}

}  // namespace

ChunkBits chunkBits(const char* first, std::size_t size) {
  if (size != kChunk) return chunkBitsByByte(first, size);
  ChunkBits bits;
  const __m128i cr = _mm_set1_epi8(kCr);
  const __m128i lf = _mm_set1_epi8(kLf);
  __m128i anyStop = _mm_setzero_si128();
  for (int part = 0; part < 4; ++part) {
    const __m128i block = loadPart(first, part);
    const int shift = 16 * part;
    bits.cr |= mask(_mm_cmpeq_epi8(block, cr)) << shift;
    bits.lf |= mask(_mm_cmpeq_epi8(block, lf)) << shift;
    anyStop = _mm_or_si128(anyStop, stopBytes(block));
  }
  // Text almost never holds a NUL or Ctrl-Z: where they are is worked out
  // only when there are some.
  if (_mm_movemask_epi8(anyStop) != 0) {
    for (int part = 0; part < 4; ++part) {
      bits.stops |= mask(stopBytes(loadPart(first, part))) << (16 * part);
    }
  }
  return bits;
}

// The CR marks are moved one byte on, across the blocks, and held against
// the LF marks in the vector registers; one mask per chunk leaves them.
std::size_t plainChunks(const char* first, std::size_t size, bool crBefore) {
  const __m128i cr = _mm_set1_epi8(kCr);
  const __m128i lf = _mm_set1_epi8(kLf);
  // Byte 15 marks a CR just before `first`.
  __m128i previousCr = _mm_slli_si128(_mm_cvtsi32_si128(crBefore ? 0xFF : 0), 15);
  std::size_t plain = 0;
  for (; size - plain >= kChunk; plain += kChunk) {
    __m128i broken = _mm_setzero_si128();
    for (int part = 0; part < 4; ++part) {
      const __m128i block = loadPart(first + plain, part);
      const __m128i isCr = _mm_cmpeq_epi8(block, cr);
      const __m128i afterCr = _mm_or_si128(_mm_slli_si128(isCr, 1), _mm_srli_si128(previousCr, 15));
      broken = _mm_or_si128(broken, _mm_xor_si128(_mm_cmpeq_epi8(block, lf), afterCr));
      broken = _mm_or_si128(broken, stopBytes(block));
      previousCr = isCr;
    }
    if (_mm_movemask_epi8(broken) != 0) break;
  }
  return plain;
}

// All four control bytes are below 0x1B and almost no text is, so blocks
// that hold none below it are passed over whole.
const char* findControlByte(const char* first, const char* last) {
  const __m128i highestOfInterest = _mm_set1_epi8(kCtrlZ);
  while (last - first >= 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first));
    // A byte is at most 0x1A exactly when its unsigned minimum with 0x1A is itself.
    const __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(block, highestOfInterest), block);
    for (auto bits = static_cast<unsigned>(_mm_movemask_epi8(low)); bits != 0; bits &= bits - 1) {
      const char* candidate = first + std::countr_zero(bits);
      if (isControlByte(*candidate)) return candidate;  // else a tab or the like
    }
    first += 16;
  }
  return std::find_if(first, last, isControlByte);
}

}  // namespace kelvato::scan
