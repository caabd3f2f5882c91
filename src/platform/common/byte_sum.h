#pragma once

#include <cstdint>
#include <string_view>

namespace kelvato {

/// A running check of the bytes that go by (FNV-1a) and their count, to
/// read a file back against what was written into it.
class ByteSum {
 public:
  void add(std::string_view bytes) {
    for (unsigned char byte : bytes) value_ = (value_ ^ byte) * 0x100000001b3ULL;
    size_ += bytes.size();
  }
  friend bool operator==(const ByteSum&, const ByteSum&) = default;

 private:
  std::uint64_t value_ = 0xcbf29ce484222325ULL;
  std::uint64_t size_ = 0;
};

}  // namespace kelvato
