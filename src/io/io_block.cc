#include "io/io_block.h"

#include <array>

namespace kelvato {

namespace {

// A list and its backup are the most ever open at once.
constexpr std::size_t kSpareBlocks = 2;

struct SpareBlocks {
  std::array<std::unique_ptr<char[]>, kSpareBlocks> blocks;
  std::size_t count = 0;
};

// Per thread, so that no lock is needed; only one thread reads and writes lists.
thread_local SpareBlocks spare;

}  // namespace

IoBlock::IoBlock()
    : block_(spare.count > 0 ? std::move(spare.blocks[--spare.count])
                             : std::make_unique_for_overwrite<char[]>(kSize)) {}

IoBlock::~IoBlock() {
  if (spare.count < kSpareBlocks) spare.blocks[spare.count++] = std::move(block_);
}

}  // namespace kelvato
