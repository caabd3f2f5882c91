#include "platform/common/utf8_to_cp437.h"

#include "platform/common/cp437.h"

namespace kelvato {

namespace {

constexpr char32_t kLastCodePoint = 0x10FFFF;
constexpr char32_t kFirstSurrogate = 0xD800;
constexpr char32_t kLastSurrogate = 0xDFFF;
constexpr char kNoGlyph = '?';

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

/// What the first byte of a character of two to four bytes tells.
struct Lead {
  std::size_t length;
  char32_t bits;      // the code point's bits the lead byte holds
  char32_t smallest;  // below this the character has a shorter form
};

std::optional<Lead> leadOf(unsigned char byte) {
  if ((byte & 0xE0) == 0xC0) return Lead{2, byte & 0x1Fu, 0x80};
  if ((byte & 0xF0) == 0xE0) return Lead{3, byte & 0x0Fu, 0x800};
  if ((byte & 0xF8) == 0xF0) return Lead{4, byte & 0x07u, 0x10000};
  return std::nullopt;  // a continuation byte, or no UTF-8 lead at all
}

/// Decodes the character starting at `at`, moving `at` past it; nothing
/// when the bytes there are not a well-formed UTF-8 character.
std::optional<char32_t> decodeOne(std::string_view text, std::size_t& at) {
  const auto first = static_cast<unsigned char>(text[at]);
  if (first < 0x80) {
    ++at;
    return first;
  }
  const std::optional<Lead> lead = leadOf(first);
  if (!lead || text.size() - at < lead->length) return std::nullopt;
  char32_t codePoint = lead->bits;
  for (std::size_t i = 1; i < lead->length; ++i) {
    const auto byte = static_cast<unsigned char>(text[at + i]);
    if (!isContinuation(byte)) return std::nullopt;
    codePoint = (codePoint << 6) | (byte & 0x3Fu);
  }
  if (codePoint < lead->smallest || codePoint > kLastCodePoint ||
      (codePoint >= kFirstSurrogate && codePoint <= kLastSurrogate)) {
    return std::nullopt;
  }
  at += lead->length;
  return codePoint;
}

char cp437For(char32_t codePoint) {
  if (codePoint < 0x80) return static_cast<char>(codePoint);
  const std::optional<unsigned char> byte = cp437ByteOf(codePoint);
  if (!byte || *byte < 0x20 || *byte == 0x7F) return kNoGlyph;
  return static_cast<char>(*byte);
}

}  // namespace

std::optional<std::string> utf8ToCp437(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const std::optional<char32_t> codePoint = decodeOne(text, at);
    if (!codePoint) return std::nullopt;
    out += cp437For(*codePoint);
  }
  return out;
}

}  // namespace kelvato
