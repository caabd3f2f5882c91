// The scanner for x86-64, whose every processor has SSE2.
#include <emmintrin.h>

#include <algorithm>
#include <bit>

#include "spitfire/scan/byte_scan.h"

namespace kelvato::scan {

namespace {

std::uint64_t mask(__m128i matches) {
  return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(matches)));
}

}  // namespace

ChunkBits chunkBits(const char* first, std::size_t size) {
  if (size != kChunk) return chunkBitsByByte(first, size);
  ChunkBits bits;
  const __m128i cr = _mm_set1_epi8(kCr);
  const __m128i lf = _mm_set1_epi8(kLf);
  const __m128i nul = _mm_setzero_si128();
  const __m128i ctrlZ = _mm_set1_epi8(kCtrlZ);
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
