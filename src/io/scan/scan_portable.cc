// The scanner for machines without a vector unit the build knows.
#include <algorithm>

#include "io/scan/byte_scan.h"

namespace kelvato::scan {

ChunkBits chunkBits(const char* first, std::size_t size) { return chunkBitsByByte(first, size); }

const char* findControlByte(const char* first, const char* last) {
  return std::find_if(first, last, isControlByte);
}

std::size_t plainChunks(const char* first, std::size_t size, bool crBefore) {
  return plainChunksByChunk(first, size, crBefore);
}

}  // namespace kelvato::scan
