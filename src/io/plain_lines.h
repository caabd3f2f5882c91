#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kelvato {

/// Splits a run of bytes into the whole plain lines at its front: text
/// holding no NUL, CR, LF or Ctrl-Z, each ended by CR LF. The list rules
/// leave such lines exactly as they stand, so a run of them can be copied as
/// one block; anything else stops the run and is left to the line reader.
/// Looks at 64 bytes at a time.
class PlainLines {
 public:
  /// `bytes` must outlive this object.
  explicit PlainLines(std::string_view bytes) : bytes_(bytes) {}

  /// Takes the next plain line (without its ending); false, taking nothing,
  /// once the next line is not plain or not whole within the bytes.
  bool next(std::string_view& line) {
    while (lineEnds_ == 0) {
      if (broken_ || scanned_ == bytes_.size()) return false;  // what is left is not a whole line
      takeChunk();
    }
    const std::size_t lf = chunk_ + static_cast<std::size_t>(std::countr_zero(lineEnds_));
    lineEnds_ &= lineEnds_ - 1;
    line = std::string_view(bytes_.data() + taken_, lf - 1 - taken_);
    taken_ = lf + 1;
    return true;
  }

  /// Takes every plain line left at once, as calling next() until it
  /// returns false would, without looking at each line.
  void takeAll();

  /// How many bytes the lines taken so far cover, their endings included.
  std::size_t taken() const { return taken_; }

  /// True when next() stopped at a byte that breaks the rules; false while
  /// lines may follow and when it stopped for want of bytes.
  bool broken() const { return broken_; }

 private:
  void takeChunk();
  void passPlainChunks();

  std::string_view bytes_;
  std::size_t taken_ = 0;       // the start of the next line
  std::size_t scanned_ = 0;     // the end of the bytes looked at so far
  std::size_t chunk_ = 0;       // where the bits of `lineEnds_` count from
  std::uint64_t lineEnds_ = 0;  // the chunk's LFs that end lines not taken yet
  std::uint64_t crBefore_ = 0;  // 1 when the byte before the next chunk is a CR
  bool broken_ = false;         // a byte that breaks the rules has been seen
};

}  // namespace kelvato
