/*
 * Checks both escaping functions on literal bytes: withNulsShown may touch NULs alone, while
 * withControlsShown must write out every control byte and leave the rest, high bytes included, as
 * they were.
 */
#include "platform/common/nuls_shown.h"

#include <gtest/gtest.h>

#include <string>

namespace kelvato {
namespace {

using namespace std::string_literals;

TEST(NulsShown, ANulIsShownAndNothingElseChanges) {
  // The s suffix keeps the literal's full length; as a plain C string it would end at the NUL and
  // the test would miss the bytes after it.
  EXPECT_EQ(withNulsShown("C:\\A\0B\\"s), "C:\\A\\0B\\");
  EXPECT_EQ(withNulsShown("\x1B[2J\a"), "\x1B[2J\a");
}

TEST(ControlsShown, EveryControlByteIsWrittenOut) {
  const struct {
    std::string text;
    const char* shown;
  } cases[] = {
      {"C:\\FILES\\", "C:\\FILES\\"},
      {"", ""},
      {"\0"s, "\\0"},
      {"\x1B[2J", "\\e[2J"},
      {"\a", "\\x07"},
      {"\b\t\n\v\f\r", "\\x08\\x09\\x0a\\x0b\\x0c\\x0d"},
      {"\x01\x1A\x1F", "\\x01\\x1a\\x1f"},
      {"\x7F", "\\x7f"},
      {"\x1B]0;title\a", "\\e]0;title\\x07"},
      // Printable ASCII and the code page's own letters stay as they are.
      {" ~\x80\x9B\xC9\xFF", " ~\x80\x9B\xC9\xFF"},
      {"area 1: C:\\X\x1B[2J\a\0\\"s, "area 1: C:\\X\\e[2J\\x07\\0\\"},
  };
  for (const auto& c : cases) EXPECT_EQ(withControlsShown(c.text), c.shown) << c.shown;
}

}  // namespace
}  // namespace kelvato
