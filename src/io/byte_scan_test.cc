// The scanner the build chose, held to the byte-wise one and to std::find_if.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>

#include "io/scan/byte_scan.h"

namespace kelvato::scan {
namespace {

std::string described(const ChunkBits& bits) {
  return "cr " + std::to_string(bits.cr) + ", lf " + std::to_string(bits.lf) + ", stops " +
         std::to_string(bits.stops);
}

// Written out here rather than taken from the header, so a wrong
// isControlByte shows too.
bool listRuleByte(char byte) {
  return byte == '\0' || byte == '\n' || byte == '\r' || byte == '\x1A';
}

/// The bytes in a block of their own, exactly as long, so that the
/// sanitizer build stops on any read past either end.
std::unique_ptr<char[]> exactCopy(const std::string& bytes) {
  auto copy = std::make_unique<char[]>(bytes.size());
  std::copy(bytes.begin(), bytes.end(), copy.get());
  return copy;
}

/// Success when both scanners give the byte-wise answers for `bytes`.
::testing::AssertionResult agrees(const std::string& bytes) {
  const auto copy = exactCopy(bytes);
  const char* first = copy.get();
  const char* last = first + bytes.size();
  const auto found = findControlByte(first, last) - first;
  const auto expected = std::find_if(first, last, listRuleByte) - first;
  if (found != expected) {
    return ::testing::AssertionFailure()
           << "findControlByte gave offset " << found << ", std::find_if " << expected;
  }
  if (bytes.empty()) return ::testing::AssertionSuccess();  // no chunk is empty
  const ChunkBits bits = chunkBits(first, bytes.size());
  const ChunkBits byByte = chunkBitsByByte(first, bytes.size());
  if (bits.cr != byByte.cr || bits.lf != byByte.lf || bits.stops != byByte.stops) {
    return ::testing::AssertionFailure()
           << "chunkBits gave " << described(bits) << ", byte by byte " << described(byByte);
  }
  return ::testing::AssertionSuccess();
}

TEST(ByteScan, TheByteWiseBitsMarkEachKind) {
  const std::string bytes = std::string("\r\nA\0\x1A\n\r", 7) + std::string(56, 'x') + "\r";
  const ChunkBits bits = chunkBitsByByte(bytes.data(), bytes.size());
  EXPECT_EQ(bits.cr, (std::uint64_t{1} << 0) | (std::uint64_t{1} << 6) | (std::uint64_t{1} << 63));
  EXPECT_EQ(bits.lf, (std::uint64_t{1} << 1) | (std::uint64_t{1} << 5));
  EXPECT_EQ(bits.stops, (std::uint64_t{1} << 3) | (std::uint64_t{1} << 4));
}

// Every byte value at every place of every length from 0 to 64, in text
// and in a run of other control bytes.
TEST(ByteScan, EveryByteAtEveryOffsetOfEveryLength) {
  for (int value = 0; value < 256; ++value) {
    for (std::size_t length = 0; length <= kChunk; ++length) {
      for (std::size_t at = 0; at < length; ++at) {
        for (char filler : {'a', '\t'}) {
          std::string bytes(length, filler);
          bytes[at] = static_cast<char>(value);
          EXPECT_TRUE(agrees(bytes))
              << "byte " << value << " at " << at << " of " << length << " among " << int{filler};
        }
      }
    }
  }
  EXPECT_TRUE(agrees(""));
}

// Random runs of the bytes most likely to be confused: the four the rules
// look at, those just around them, and high bytes with the same low bits.
TEST(ByteScan, RandomRunsOfLookAlikeBytes) {
  const std::string lookAlikes =
      std::string("\0\n\r\x1A\x1B\x19\x0B\x0C\t \x80\x8A\x8D\x9A\xFF", 15);
  std::mt19937 random(17);
  for (int round = 0; round < 20000; ++round) {
    std::string bytes(random() % (kChunk + 1), ' ');
    for (char& byte : bytes) {
      byte = random() % 4 == 0 ? static_cast<char>(random())
                               : lookAlikes[random() % lookAlikes.size()];
    }
    EXPECT_TRUE(agrees(bytes)) << "round " << round;
  }
}

/// Success when plainChunks agrees with the chunk-by-chunk reference, with
/// and without a CR before the bytes.
::testing::AssertionResult plainChunksAgree(const std::string& bytes) {
  const auto copy = exactCopy(bytes);
  for (bool crBefore : {false, true}) {
    const std::size_t found = plainChunks(copy.get(), bytes.size(), crBefore);
    const std::size_t expected = plainChunksByChunk(copy.get(), bytes.size(), crBefore);
    if (found != expected) {
      return ::testing::AssertionFailure() << "plainChunks gave " << found << ", the reference "
                                           << expected << (crBefore ? " after a CR" : "");
    }
  }
  return ::testing::AssertionSuccess();
}

/// Plain lines of 10 to 29 bytes, `size` bytes in all.
std::string plainText(std::size_t size, std::mt19937& random) {
  std::string bytes;
  while (bytes.size() < size) {
    bytes += std::string(10 + random() % 20, static_cast<char>('a' + random() % 26));
    bytes += "\r\n";
  }
  bytes.resize(size);
  return bytes;
}

// One byte changed in three chunks of plain lines: each of the look-alike
// bytes at each place, a chunk edge included.
TEST(ByteScan, PlainChunksStopAtTheChunkThatBreaksTheRules) {
  const std::string lookAlikes = std::string("\0\n\r\x1A\x1B\x0D\x8A\x8D\x9A a", 11);
  std::mt19937 random(5);
  for (std::size_t size : {0u, 63u, 64u, 65u, 191u, 192u, 200u}) {
    const std::string text = plainText(size, random);
    EXPECT_TRUE(plainChunksAgree(text)) << size << " plain bytes";
    for (std::size_t at = 0; at < size; ++at) {
      for (char byte : lookAlikes) {
        std::string bytes = text;
        bytes[at] = byte;
        EXPECT_TRUE(plainChunksAgree(bytes))
            << "byte " << int{byte} << " at " << at << " of " << size;
      }
    }
  }
}

TEST(ByteScan, PlainChunksOfRandomLines) {
  std::mt19937 random(29);
  for (int round = 0; round < 5000; ++round) {
    std::string bytes = plainText(random() % (6 * kChunk), random);
    for (int breaks = random() % 3; breaks > 0 && !bytes.empty(); --breaks) {
      bytes[random() % bytes.size()] = "\0\r\n\x1A"[random() % 4];
    }
    EXPECT_TRUE(plainChunksAgree(bytes)) << "round " << round;
  }
}

}  // namespace
}  // namespace kelvato::scan
