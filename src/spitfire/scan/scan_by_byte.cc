/*
 * Sorts a chunk's bytes one at a time into bit masks, bit i standing for byte i, so `size` may be
 * at most 64.
 */
#include <algorithm>

#include "spitfire/scan/byte_scan.h"

namespace kelvato::scan {

ChunkBits chunkBitsByByte(const char* first, std::size_t size) {
  ChunkBits bits;
  for (std::size_t i = 0; i < size; ++i) {
    const std::uint64_t bit = std::uint64_t{1} << i;
    if (first[i] == kCr) bits.cr |= bit;
    if (first[i] == kLf) bits.lf |= bit;
    if (first[i] == kNul || first[i] == kCtrlZ) bits.stops |= bit;
  }
  return bits;
}

}  // namespace kelvato::scan
