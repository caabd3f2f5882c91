#include "platform/win32/wide_text.h"

#include <gtest/gtest.h>

#include <string>

namespace kelvato {
namespace {

struct TextCase {
  std::string bytes;
  std::wstring wide;
};

// Names keep ASCII, controls included (the system refuses those itself),
// and take the code page's characters for the upper half.
TEST(WideTextTest, NamesTakeTheCodePagesCharacters) {
  const TextCase cases[] = {
      {"SFFILES.BBS", L"SFFILES.BBS"},
      {"C:\\F\x81R\\", L"C:\\F\u00FCR\\"},
      {"\x80\xC4\xE1\xFF", L"\u00C7\u2500\u00DF\u00A0"},
      {"tab\there", L"tab\there"},
      {"", L""},
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(wideFromCp437(c.bytes), c.wide) << c.bytes;
    EXPECT_EQ(cp437FromWide(c.wide), c.bytes) << c.bytes;
  }
}

// Every byte comes back from its character, whichever way it went.
TEST(WideTextTest, EveryByteRoundTrips) {
  std::string all;
  for (int byte = 1; byte < 256; ++byte) all += static_cast<char>(byte);
  EXPECT_EQ(cp437FromWide(wideFromCp437(all)), all);
}

// The console shows each control byte as the PC's picture, never as a control.
TEST(WideTextTest, TheConsoleGetsGlyphsForControls) {
  EXPECT_EQ(wideGlyphsFromCp437(std::string("\x01\x0D\x1B\x7F A\0", 7)),
            L"\u263A\u266A\u2190\u2302 A ");
}

TEST(WideTextTest, CharactersWithoutAByteBecomeOneQuestionMarkEach) {
  const TextCase cases[] = {
      {"?", L"\u20AC"},          // the euro sign is not in the code page
      {"a?b", L"a\U0001F600b"},  // a surrogate pair is one character
      {"??",
       L"\xD800\xDC00"
       L"\xDC00"},         // a pair, then a low surrogate alone
      {"x?", L"x\xD83D"},  // a high surrogate at the end
      {"\xC9?", L"\u2554\u4E2D"},
  };
  for (const TextCase& c : cases) EXPECT_EQ(cp437FromWide(c.wide), c.bytes);
}

}  // namespace
}  // namespace kelvato
