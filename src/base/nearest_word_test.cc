/*
 * Measures pairs of words with editDistance in both directions, then checks that nearestWord picks
 * the closest candidate and lets the earlier one win a tie.
 */
#include "base/nearest_word.h"

#include <gtest/gtest.h>

#include <array>

namespace kelvato {
namespace {

TEST(NearestWord, EditsCountEachByteInOutOrChangedIgnoringTheCaseOfLetters) {
  struct Case {
    std::string_view a, b;
    std::size_t edits;
  } cases[] = {
      {"", "", 0},     {"", "--help", 6},        {"-dry-run", "--dry-run", 1},
      {"-N", "-n", 0}, {"--HELP", "--help", 0},  {"--dryrun", "--dry-run", 1},
      {"-x", "-h", 1}, {"kitten", "sitting", 3}, {"\xE9", "\xC9", 1},  // ASCII letters only
  };
  for (const Case& c : cases) {
    EXPECT_EQ(editDistance(c.a, c.b), c.edits) << c.a << " / " << c.b;
    EXPECT_EQ(editDistance(c.b, c.a), c.edits) << c.b << " / " << c.a;
  }
}

TEST(NearestWord, TheFirstOfTheNearestWins) {
  constexpr std::array<std::string_view, 3> kWords = {"-h", "-n", "--help"};
  // "-x" is one edit from both "-h" and "-n", so the order of kWords decides.
  EXPECT_EQ(nearestWord("-x", kWords), "-h");
  EXPECT_EQ(nearestWord("-N", kWords), "-n");
  EXPECT_EQ(nearestWord("-help", kWords), "--help");
  // The span type is spelled out because a bare {} would match both overloads.
  EXPECT_EQ(nearestWord("-help", std::span<const std::string_view>()), "");
}

}  // namespace
}  // namespace kelvato
