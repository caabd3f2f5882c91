/*
 * Converts names and console text between code page 437 bytes and UTF-16, and UTF-16 on to UTF-8.
 * The way to UTF-16 asks cp437CodePoint byte by byte; the way back searches a sorted table filled
 * from that same function, so both directions follow one mapping. What has no byte in the code
 * page comes out as a question mark instead of failing.
 */
#include "platform/win32/wide_text.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <utility>

#include "platform/common/cp437.h"

namespace kelvato {

namespace {

constexpr unsigned char kFirstHighByte = 0x80;
constexpr char kNoGlyph = '?';

bool isHighSurrogate(wchar_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isLowSurrogate(wchar_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

/// The upper half of the code page by character, sorted for a binary search.
using HighHalf = std::array<std::pair<wchar_t, char>, 256 - kFirstHighByte>;

HighHalf makeHighHalf() {
  HighHalf half{};
  for (std::size_t i = 0; i < half.size(); ++i) {
    const auto byte = static_cast<unsigned char>(kFirstHighByte + i);
    // Every glyph of the table lies below U+10000: one UTF-16 unit each.
    half[i] = {static_cast<wchar_t>(cp437CodePoint(byte)), static_cast<char>(byte)};
  }
  std::sort(half.begin(), half.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  return half;
}

char byteOf(wchar_t c) {
  // ASCII, controls included, never reaches the table, which holds the 128 upper bytes alone.
  if (c < kFirstHighByte) return static_cast<char>(c);
  // Built at the first character from 0x80 up and kept from then on; C++ makes this initialization
  // happen once even with several threads.
  static const HighHalf half = makeHighHalf();
  const auto found = std::lower_bound(
      half.begin(), half.end(), c,
      [](const std::pair<wchar_t, char>& entry, wchar_t wanted) { return entry.first < wanted; });
  // The search stops at the first entry not below `c`, which may be a neighbour: U+20AC lands on a
  // larger character, so only the equality test makes it "?".
  return found != half.end() && found->first == c ? found->second : kNoGlyph;
}

}  // namespace

std::wstring wideFromCp437(std::string_view bytes) {
  std::wstring text;
  text.reserve(bytes.size());
  for (char byte : bytes) {
    const auto value = static_cast<unsigned char>(byte);
    text += value < kFirstHighByte ? static_cast<wchar_t>(value)
                                   : static_cast<wchar_t>(cp437CodePoint(value));
  }
  return text;
}

std::wstring wideGlyphsFromCp437(std::string_view bytes) {
  std::wstring text;
  text.reserve(bytes.size());
  for (char byte : bytes) {
    text += static_cast<wchar_t>(cp437CodePoint(static_cast<unsigned char>(byte)));
  }
  return text;
}

std::string cp437FromWide(std::wstring_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (isHighSurrogate(text[i]) && i + 1 < text.size() && isLowSurrogate(text[i + 1])) {
      bytes += kNoGlyph;  // one character beyond the code page, written in two units
      ++i;
    } else {
      bytes += byteOf(text[i]);
    }
  }
  return bytes;
}

std::string utf8FromWide(std::wstring_view text) {
  const int size = static_cast<int>(text.size());
  // This call only measures. With the size given, no terminator is counted, so `length` is exactly
  // what the string needs.
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  // Empty text also ends here, as WideCharToMultiByte returns 0 for a size of zero.
  if (length <= 0) return {};
  std::string bytes(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), size, bytes.data(), length, nullptr, nullptr);
  return bytes;
}

}  // namespace kelvato
