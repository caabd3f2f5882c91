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

/// One bit per byte of [first, first + size), size at most 16, set for the
/// bytes from 0x00 to 0x1A: the four control bytes and the rare tab or the
/// like, which is plain text and is passed over.
unsigned lowBytes(const char* first, std::size_t size) {
#if defined(__SSE2__)
  if (size == kChunk) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first));
    // A byte is at most 0x1A exactly when its unsigned minimum with 0x1A is itself.
    const __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(block, _mm_set1_epi8(kCtrlZ)), block);
    return static_cast<unsigned>(_mm_movemask_epi8(low));
  }
#endif
  unsigned mask = 0;
  for (std::size_t i = 0; i < size; ++i) {
    if (static_cast<unsigned char>(first[i]) <= static_cast<unsigned char>(kCtrlZ)) mask |= 1u << i;
  }
  return mask;
}

}  // namespace

bool PlainLines::next(std::string_view& line) {
  for (;;) {
    while (low_ == 0) {
      if (scanned_ == bytes_.size()) return false;  // what is left is not a whole line
      chunk_ = scanned_;
      const std::size_t size = std::min(kChunk, bytes_.size() - scanned_);
      low_ = lowBytes(bytes_.data() + chunk_, size);
      scanned_ += size;
    }
    const std::size_t at = chunk_ + static_cast<std::size_t>(std::countr_zero(low_));
    low_ &= low_ - 1;
    switch (bytes_[at]) {
      case kCr:
        if (at + 1 == bytes_.size() || bytes_[at + 1] != kLf) return stop();
        line = bytes_.substr(taken_, at - taken_);
        taken_ = at + 2;
        return true;
      case kLf:
        // The LF of the CR LF just taken; any other LF is a line rule's business.
        if (at + 1 == taken_) continue;
        return stop();
      case kNul:
      case kCtrlZ:
        return stop();
      default:
        continue;
    }
  }
}

bool PlainLines::stop() {
  scanned_ = bytes_.size();
  low_ = 0;
  return false;
}

std::size_t plainLinesLength(std::string_view bytes) {
  PlainLines lines(bytes);
  for (std::string_view line; lines.next(line);) {
  }
  return lines.taken();
}

}  // namespace kelvato
