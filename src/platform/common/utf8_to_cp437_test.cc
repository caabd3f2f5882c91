#include "platform/common/utf8_to_cp437.h"

#include <gtest/gtest.h>

#include "platform/common/cp437.h"

namespace kelvato {
namespace {

TEST(Utf8ToCp437, ValidTextBecomesTheBytesThatShowIt) {
  struct Case {
    std::string_view utf8;
    std::string_view cp437;
  } cases[] = {
      {"", ""},
      {"my bbs\t~", "my bbs\t~"},                        // ASCII as it is
      {"Caf\u00E9", "Caf\x82"},                          // two-byte characters
      {"Z\u00FCrich \u00D8l", "Z\x81rich ?l"},           // O with a stroke: no glyph
      {"\u00BD price: \u00A3 5", "\xAB price: \x9C 5"},  //
      {"\u03A9 \u03B1\u03B2", "\xEA \xE0?"},             // beta is not 437's sharp s
      {"\u2550\u2588\u00A0", "\xCD\xDB\xFF"},            // three-byte characters
      {"\u65E5\u672C \u20AC", "?? ?"},                   // one "?" per character
      {"\U0001F600!", "?!"},                             // four bytes
      {"\u263A\u266A\u2192\u2302", "????"},              // glyphs of 0x01 CR ^Z 0x7F
      {"\xC2\x80\xEF\xBF\xBF\xF4\x8F\xBF\xBF", "???"},   // U+0080, U+FFFF, U+10FFFF
  };
  for (const Case& c : cases) {
    const std::optional<std::string> out = utf8ToCp437(c.utf8);
    ASSERT_TRUE(out.has_value()) << c.utf8;
    EXPECT_EQ(*out, c.cp437) << c.utf8;
  }
}

TEST(Utf8ToCp437, TextThatIsNotUtf8GivesNothing) {
  for (std::string_view bytes : {
           "caf\xE9",               // Latin-1
           "\xC3",                  // cut off
           "ab\xE2\x94",            // cut off after two of three
           "\x80",                  // a continuation without a lead
           "\xC3\x28",              // a lead without its continuation
           "\xC0\xAF",              // overlong forms of "/"
           "\xE0\x80\xAF",          //
           "\xF0\x80\x80\xAF",      //
           "\xC1\xBF",              // overlong right at the boundaries: U+007F,
           "\xE0\x9F\xBF",          // U+07FF,
           "\xF0\x8F\xBF\xBF",      // U+FFFF
           "\xED\xA0\x80",          // a surrogate
           "\xF4\x90\x80\x80",      // beyond U+10FFFF
           "\xF8\x88\x80\x80\x80",  // five bytes
           "\xFF",                  //
       }) {
    EXPECT_FALSE(utf8ToCp437(bytes).has_value()) << testing::PrintToString(bytes);
  }
}

// What the terminal shows for a byte, typed back, is that byte again;
// only the control glyphs come back as "?".
TEST(Utf8ToCp437, EveryGlyphShownComesBackAsItsByte) {
  for (int byte = 0x01; byte < 256; ++byte) {
    std::string glyph;
    appendGlyphs(glyph, std::string(1, static_cast<char>(byte)));
    const bool control = byte < 0x20 || byte == 0x7F;
    EXPECT_EQ(utf8ToCp437(glyph), std::string(1, control ? '?' : static_cast<char>(byte)))
        << "byte 0x" << std::hex << byte;
  }
}

}  // namespace
}  // namespace kelvato
