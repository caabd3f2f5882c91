#pragma once

#include <cstddef>
#include <cstdint>

namespace kelvato::scan {

/// The bytes the list rules look at.
inline constexpr char kNul = '\0';
inline constexpr char kLf = '\n';
inline constexpr char kCr = '\r';
inline constexpr char kCtrlZ = '\x1A';
inline constexpr std::size_t kChunk = 64;

constexpr bool isControlByte(char byte) {
  return byte == kNul || byte == kLf || byte == kCr || byte == kCtrlZ;
}

/// One bit per byte of a chunk, for each kind of byte the rules look at.
struct ChunkBits {
  std::uint64_t cr = 0;
  std::uint64_t lf = 0;
  std::uint64_t stops = 0;  // NUL and Ctrl-Z
};

/// The bits of [first, first + size), size 1 to 64. The build picks one of
/// the scanners (vector instructions where the machine has them, else
/// plain loops); all give the same answers.
ChunkBits chunkBits(const char* first, std::size_t size);

/// The first NUL, LF, CR or Ctrl-Z in [first, last), or `last`.
const char* findControlByte(const char* first, const char* last);

/// How many bytes at the front of [first, first + size) are whole chunks of
/// 64 that keep the rules of plain lines: no NUL or Ctrl-Z, and the LFs
/// exactly the bytes after the CRs, `crBefore` telling whether the byte
/// before `first` is a CR. A multiple of 64: it stops at the first chunk
/// that breaks the rules and before a last chunk shorter than 64.
std::size_t plainChunks(const char* first, std::size_t size, bool crBefore);

/// The bits of a chunk the plain way; every scanner's fallback and the
/// reference the tests hold the others to.
ChunkBits chunkBitsByByte(const char* first, std::size_t size);

/// plainChunks from chunkBits, one chunk at a time; the reference for the
/// vector one.
std::size_t plainChunksByChunk(const char* first, std::size_t size, bool crBefore);

}  // namespace kelvato::scan
