#include "io/plain_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "test_support/board_text.h"

namespace kelvato {
namespace {

using namespace std::string_literals;
using namespace std::string_view_literals;

struct Split {
  std::vector<std::string> lines;
  std::size_t taken = 0;
};

Split split(std::string_view bytes) {
  Split result;
  PlainLines lines(bytes);
  for (std::string_view line; lines.next(line);) result.lines.emplace_back(line);
  result.taken = lines.taken();
  PlainLines atOnce(bytes);
  atOnce.takeAll();
  EXPECT_EQ(atOnce.taken(), result.taken) << "takeAll";
  std::string_view first;
  PlainLines rest(bytes);
  if (rest.next(first)) {
    rest.takeAll();
    EXPECT_EQ(rest.taken(), result.taken) << "takeAll after a line";
  }
  return result;
}

struct Case {
  const char* name;
  std::string bytes;
  std::vector<std::string> lines;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class PlainLinesTable : public ::testing::TestWithParam<Case> {};

TEST_P(PlainLinesTable, TakesTheWholePlainLinesAtTheFront) {
  const Split got = split(GetParam().bytes);
  EXPECT_EQ(got.lines, GetParam().lines);
  std::size_t covered = 0;
  for (const std::string& line : GetParam().lines) covered += line.size() + 2;
  EXPECT_EQ(got.taken, covered);
}

// The bytes are looked at in chunks of 64.
const std::string k15(15, 'x');
const std::string k16(16, 'y');
const std::string k63(63, 'x');
const std::string k64(64, 'y');

INSTANTIATE_TEST_SUITE_P(
    Bytes, PlainLinesTable,
    ::testing::Values(
        Case{"Empty", "", {}}, Case{"TwoLines", "AB\r\nCD\r\n", {"AB", "CD"}},
        Case{"EmptyLines", "\r\n\r\n", {"", ""}}, Case{"UnfinishedLastLine", "AB\r\nCD", {"AB"}},
        Case{"CrAtTheEndMayBeFollowedByLf", "AB\r\nCD\r", {"AB"}},
        Case{"LoneCr", "AB\r\nC\rD\r\nEF\r\n", {"AB"}}, Case{"BareLf", "AB\r\nC\nD\r\n", {"AB"}},
        Case{"LfFirst", "\nAB\r\n", {}}, Case{"DoubledLf", "AB\r\n\n\r\n", {"AB"}},
        Case{"CrCr", "AB\r\r\n", {}}, Case{"Nul", "AB\r\nC\0D\r\n"s, {"AB"}},
        Case{"CtrlZ", "AB\r\n\x1A\r\n", {"AB"}},
        Case{"TabsAndHighBytesArePlain", "\tA\x7F\xC4\xFF\x01\r\n", {"\tA\x7F\xC4\xFF\x01"}},
        Case{"CrLfAcrossChunks", k63 + "\r\n" + k64 + "\r\n", {k63, k64}},
        Case{"CrLfEndsAChunk",
             k15 + "\r\n" + k15 + "\r\n" + k15 + "\r\n" + k15 + "\r\nA\r\n",
             {k15, k15, k15, k15, "A"}},
        Case{"CrEndsAChunkLfMissing", k63 + "\rZ\r\n", {}},
        Case{"LfStartsAChunkWithoutCr", k64 + "\nZ\r\n", {}},
        Case{"BrokenInALaterChunk", k64 + "\r\n" + k63 + "\r\n" + k15 + "\n\r\n", {k64, k63}},
        Case{"BreakLateInALongRun",
             k16 + "\r\n" + k16 + k16 + "\r\n" + k15 + "\0\r\n"s,
             {k16, k16 + k16}}),
    [](const auto& param) { return std::string(param.param.name); });

// The plain lines at the front of `bytes` found the obvious way: while the
// next line's first byte the rules look at is a CR with an LF after it.
Split obviousPlainLines(std::string_view bytes) {
  Split result;
  for (;;) {
    const std::size_t end = bytes.find_first_of("\0\r\n\x1A"sv, result.taken);
    if (end == std::string_view::npos || bytes.substr(end, 2) != "\r\n") return result;
    result.lines.emplace_back(bytes.substr(result.taken, end - result.taken));
    result.taken = end + 2;
  }
}

// Whatever the bytes, the plain lines are those the obvious search finds,
// and they are the first lines the line rules give.
TEST(PlainLinesTest, AgreesWithTheObviousSearchAndTheLineRules) {
  std::mt19937 random(7);
  const std::string alphabet = "ab \t\r\r\r\n\n\n\0\x1A\xC4"s;
  for (int round = 0; round < 3000; ++round) {
    std::string bytes;
    const std::size_t size = random() % 300;
    // Mostly CR LF pairs and text, so that runs of plain lines occur; in
    // most rounds a byte that breaks them is rare enough for the runs to
    // cross several chunks.
    const unsigned breakPercent = round % 3 == 0 ? 20 : 1;
    for (std::size_t i = 0; i < size; ++i) {
      const auto pick = random() % 100;
      if (pick < breakPercent) {
        bytes += alphabet[random() % alphabet.size()];
      } else if (pick < breakPercent + 15) {
        bytes += "\r\n";
      } else {
        bytes += static_cast<char>('a' + pick % 8);
      }
    }
    const Split got = split(bytes);
    const Split expected = obviousPlainLines(bytes);
    EXPECT_EQ(got.lines, expected.lines) << round;
    EXPECT_EQ(got.taken, expected.taken) << round;
    const std::vector<std::string> ruled = support::referenceLines(bytes);
    ASSERT_LE(got.lines.size(), ruled.size()) << round;
    EXPECT_TRUE(std::equal(got.lines.begin(), got.lines.end(), ruled.begin())) << round;
  }
}

}  // namespace
}  // namespace kelvato
