/*
 * Marks the bytes the list rules look at one by one, and counts the leading whole chunks that keep
 * the plain-line rules.
 */
#include <algorithm>

#include "io/scan/byte_scan.h"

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

std::size_t plainChunksByChunk(const char* first, std::size_t size, bool crBefore) {
  std::size_t plain = 0;
  for (; size - plain >= kChunk; plain += kChunk) {
    const ChunkBits bits = chunkBitsByByte(first + plain, kChunk);
    // The shift loses a CR at byte 63, so crBefore carries it over: the next chunk's byte 0 must
    // then be LF.
    const std::uint64_t afterCr = (bits.cr << 1) | (crBefore ? 1u : 0u);
    if ((bits.stops | (bits.lf ^ afterCr)) != 0) break;
    crBefore = (bits.cr >> (kChunk - 1)) != 0;
  }
  return plain;
}

}  // namespace kelvato::scan
