/*
 * Checks the code page 437 table in both directions and the UTF-8 made from it. A few known glyphs
 * pin the mapping itself, while loops over the byte range check that no output is a control, that
 * glyphs are distinct and that the reverse lookup agrees.
 */
#include "platform/common/cp437.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

namespace kelvato {
namespace {

struct GlyphCase {
  unsigned char byte;
  char32_t codePoint;
};

TEST(Cp437Test, KnownGlyphs) {
  const GlyphCase cases[] = {
      {0x00, U' '},      {0x01, U'\u263A'}, {0x07, U'\u2022'}, {0x0D, U'\u266A'}, {0x1B, U'\u2190'},
      {0x1F, U'\u25BC'}, {0x20, U' '},      {0x41, U'A'},      {0x7E, U'~'},      {0x7F, U'\u2302'},
      {0x80, U'\u00C7'}, {0x9E, U'\u20A7'}, {0xB3, U'\u2502'}, {0xB7, U'\u2556'}, {0xBA, U'\u2551'},
      {0xC4, U'\u2500'}, {0xD6, U'\u2553'}, {0xDB, U'\u2588'}, {0xE1, U'\u00DF'}, {0xE6, U'\u00B5'},
      {0xFA, U'\u00B7'}, {0xFF, U'\u00A0'},
  };
  for (const GlyphCase& c : cases) {
    EXPECT_EQ(static_cast<std::uint32_t>(cp437CodePoint(c.byte)),
              static_cast<std::uint32_t>(c.codePoint))
        << "byte 0x" << std::hex << int{c.byte};
  }
}

TEST(Cp437Test, EncodesUtf8OfEachWidth) {
  std::string out;
  // The length is given because the literal holds a NUL, where a plain conversion would stop. The
  // four bytes become one, two, three and one bytes of UTF-8, the NUL turning into a space.
  appendGlyphs(out, std::string_view("A\x81\x1b\0", 4));
  EXPECT_EQ(out, "A\u00FC\u2190 ");
}

// Whatever bytes a file list holds, none reaches the terminal as a control.
TEST(Cp437Test, NoByteComesOutAsAControl) {
  std::string all;
  // The counter is an int: an unsigned char would wrap from 255 to 0 and never end the loop.
  for (int byte = 0; byte < 256; ++byte) all += static_cast<char>(byte);
  std::string out;
  appendGlyphs(out, all);
  for (char c : out) {
    // Where char is signed, UTF-8 bytes from 0x80 up are negative and would fail the comparison
    // without this cast.
    const auto u = static_cast<unsigned char>(c);
    EXPECT_TRUE(u >= 0x20 && u != 0x7F) << "control byte 0x" << std::hex << int{u};
  }
}

TEST(Cp437Test, EveryByteHasItsOwnGlyphButNulAndBlank) {
  std::set<char32_t> seen;
  // Starts at 1 because 0x00 shares its blank with 0x20.
  for (int byte = 1; byte < 256; ++byte) {
    EXPECT_TRUE(seen.insert(cp437CodePoint(static_cast<unsigned char>(byte))).second)
        << "byte 0x" << std::hex << byte;
  }
}

TEST(Cp437Test, ByteOfIsTheInverseOfCodePoint) {
  for (int byte = 1; byte < 256; ++byte) {
    EXPECT_EQ(cp437ByteOf(cp437CodePoint(static_cast<unsigned char>(byte))), byte)
        << "byte 0x" << std::hex << byte;
  }
  EXPECT_EQ(cp437ByteOf(U' '), 0x20) << "the blank is 0x20, not NUL";
  // U+0080 is a control code point, not the glyph of byte 0x80, which is U+00C7.
  for (char32_t none : {U'\u00F8', U'\u20AC', U'\u0080', U'\U0001F600'}) {
    EXPECT_FALSE(cp437ByteOf(none).has_value()) << static_cast<std::uint32_t>(none);
  }
}

}  // namespace
}  // namespace kelvato
