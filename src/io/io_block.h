#pragma once

#include <cstddef>
#include <memory>

namespace kelvato {

/// The fixed block of memory that buffers one open file. A run opens four
/// files per area; freed blocks are kept for the next ones, because fresh
/// memory each time costs page faults and a trim of the heap per file.
class IoBlock {
 public:
  static constexpr std::size_t kSize = 64 * 1024;

  IoBlock();
  ~IoBlock();
  IoBlock(const IoBlock&) = delete;
  IoBlock& operator=(const IoBlock&) = delete;

  char* data() { return block_.get(); }
  const char* data() const { return block_.get(); }
  char operator[](std::size_t at) const { return block_[at]; }

 private:
  std::unique_ptr<char[]> block_;  // uninitialised: every byte is written before it is read
};

}  // namespace kelvato
