/*
 * Checks isFileEntry and sizeValue in two ways. Tables of named lines pin down single columns and
 * number forms. Then 20,000 generated lines are given both to the functions and to two plainer
 * versions written here, entryByLayout and sizeByReader, and the answers must agree. The helpers
 * entry and withByteAt build the lines, so that a case shows its columns.
 */
#include "spitfire/file_entry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>
#include <string>

#include "spitfire/basic_number.h"

namespace kelvato {
namespace {

using namespace std::string_literals;

/// An entry line: the name padded to columns 1-12, `size` from column 13.
std::string entry(std::string name, std::string_view size, std::string_view rest = "") {
  // Pads a short name and cuts a long one, so `size` starts in column 13 whatever the name.
  name.resize(12, ' ');
  return name + std::string(size) + std::string(rest);
}

/// `length` bytes of `filler` with `byte` in 1-based `column`.
std::string withByteAt(std::size_t length, char filler, std::size_t column, char byte) {
  std::string line(length, filler);
  // `column` must lie between 1 and `length`; column 18 is index 17.
  line[column - 1] = byte;
  return line;
}

// Starts with blanks, so after a size of nine characters column 22 is blank, as a small entry
// needs.
constexpr std::string_view kRest = "  01-02-95  A program";

struct EntryCase {
  // Becomes part of the test's name, so it must be unique in its table and made of letters and
  // digits only.
  const char* name;
  std::string line;
  bool entry;
};

class IsFileEntry : public ::testing::TestWithParam<EntryCase> {};

TEST_P(IsFileEntry, TellsEntriesFromOtherLines) {
  EXPECT_EQ(isFileEntry(GetParam().line), GetParam().entry) << '"' << GetParam().line << '"';
}

// A "," in column 18 decides alone: in "   12,345" it is the sixth character from column 13, 12 +
// 6 = 18, and even 39 letters around it make an entry. Without it every column of the small layout
// counts. Line20 stops one column short, DigitsEndBeforeColumn21 has its digit in column 20, and
// Column22Digit runs on past the field. HighByteName holds the first byte to an unsigned
// comparison, since 0xB0 is negative as a signed char.
INSTANTIATE_TEST_SUITE_P(
    Lines, IsFileEntry,
    ::testing::Values(
        EntryCase{"SeparatorInColumn18", entry("PROGRAM.ZIP", "   12,345", kRest), true},
        EntryCase{"Size1234", entry("A.ZIP", "    1,234", kRest), true},
        EntryCase{"Size1000", entry("A.ZIP", "    1,000", kRest), true},
        EntryCase{"TwoSeparators", entry("A.ZIP", "1,234,567", kRest), true},
        EntryCase{"Size0", entry("A.ZIP", "        0", kRest), true},
        EntryCase{"Size7", entry("A.ZIP", "        7", kRest), true},
        EntryCase{"Size999", entry("A.ZIP", "      999", kRest), true},
        EntryCase{"SmallSizeEndsTheLine", entry("A.ZIP", "       42"), true},
        EntryCase{"HighByteName", entry("\xB0.ZIP", "       42", kRest), true},
        EntryCase{"CommaOnlyInColumn18", withByteAt(18, 'a', 18, ','), true},
        EntryCase{"DescriptionWithComma", withByteAt(40, 'a', 18, ','), true},
        EntryCase{"Line17", entry("PROGRAM.ZIP", "   12"), false},
        EntryCase{"Line20", entry("A.ZIP", "      99"), false},
        EntryCase{"DescriptionStartsBlank", entry(" ", "        7", " more words"), false},
        EntryCase{"CtrlBContinuation", entry("\x02", "        7", " more words"), false},
        EntryCase{"TabFirst", entry("\t", "        7", " more words"), false},
        EntryCase{"HeaderTitles", " \xBA Name          Size      Date  Description", false},
        EntryCase{"HeaderFrame", withByteAt(77, ' ', 2, '\xBA'), false},
        EntryCase{"DigitsEndBeforeColumn21", entry("A.ZIP", "       7 ", kRest), false},
        EntryCase{"Column22Digit", entry("A.ZIP", "      999", "9 01-02-95"), false},
        EntryCase{"Column22Letter", entry("A.ZIP", "        7", "X"), false},
        EntryCase{"BlankBetweenDigits", entry("A.ZIP", "      1 2", kRest), false},
        EntryCase{"LetterInSize", entry("A.ZIP", "      1a7", kRest), false},
        EntryCase{"NoDigits", entry("A.ZIP", "         ", kRest), false},
        EntryCase{"NotBlankBeforeSize", entry("A.ZIP", "x     999", kRest), false},
        EntryCase{"Column18NotBlank", entry("A.ZIP", "     .999", kRest), false},
        EntryCase{"Empty", "", false}),
    [](const ::testing::TestParamInfo<EntryCase>& param) { return param.param.name; });

struct SizeCase {
  const char* name;
  std::string line;
  double value;
};

class SizeValue : public ::testing::TestWithParam<SizeCase> {};

TEST_P(SizeValue, ReadsColumns13To21) {
  EXPECT_EQ(sizeValue(GetParam().line), GetParam().value) << '"' << GetParam().line << '"';
}

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Digits, blanks and commas are summed in place, so " 1 2 3 4 " gives 1234; any other byte hands
// the field to readBasicNumber. There "2e2d2e" is read as 2e2 = 200 and stops at the "d", and the
// tabs and line ends in "\t1\t2\r\n3  " are skipped to give 123. Letters is a line that
// isFileEntry accepts, yet its size is 0. Line5 is all digits but ends before column 13, so its
// field is empty and gives 0.
INSTANTIATE_TEST_SUITE_P(
    Lines, SizeValue,
    ::testing::Values(SizeCase{"Separator", entry("PROGRAM.ZIP", "   12,345", kRest), 12345},
                      SizeCase{"Size1234", entry("A.ZIP", "    1,234", kRest), 1234},
                      SizeCase{"TwoSeparators", entry("A.ZIP", "1,234,567", kRest), 1234567},
                      SizeCase{"Small", entry("A.ZIP", "      999", kRest), 999},
                      SizeCase{"Zero", entry("A.ZIP", "        0", kRest), 0},
                      SizeCase{"DigitsAfterColumn21Ignored", entry("A.ZIP", "        7", "12345"),
                               7},
                      SizeCase{"BlanksBetweenDigits", entry("A.ZIP", " 1 2 3 4 ", kRest), 1234},
                      SizeCase{"TabsBetweenDigits", entry("A.ZIP", "\t1\t2\r\n3  ", kRest), 123},
                      SizeCase{"Letters", withByteAt(40, 'a', 18, ','), 0},
                      SizeCase{"LetterEndsTheNumber", entry("A.ZIP", "   12x345", kRest), 12},
                      SizeCase{"Negative", entry("A.ZIP", "      -12", kRest), -12},
                      SizeCase{"Plus", entry("A.ZIP", "     + 12", kRest), 12},
                      SizeCase{"SignOnly", entry("A.ZIP", "        -", kRest), 0},
                      SizeCase{"Fraction", entry("A.ZIP", "     12.5", kRest), 12.5},
                      SizeCase{"Exponent", entry("A.ZIP", "    1.5E3", kRest), 1500},
                      SizeCase{"ExponentD", entry("A.ZIP", "      2D2", kRest), 200},
                      SizeCase{"ExponentLowerCase", entry("A.ZIP", "   2e2d2e", kRest), 200},
                      SizeCase{"NegativeExponent", entry("A.ZIP", "    25E-1", kRest), 2.5},
                      SizeCase{"ExponentOnly", entry("A.ZIP", "       E5", kRest), 0},
                      SizeCase{"HugeExponent", entry("A.ZIP", "1E9999999", kRest), kInfinity},
                      SizeCase{"HugeNegativeExponent", entry("A.ZIP", "1E-999999", kRest), 0},
                      SizeCase{"Hexadecimal", entry("A.ZIP", "     &H1F", kRest), 31},
                      SizeCase{"HexadecimalAfterBlanks", entry("A.ZIP", "     &hfF", kRest), 255},
                      SizeCase{"OctalO", entry("A.ZIP", "     &O17", kRest), 15},
                      SizeCase{"OctalBare", entry("A.ZIP", "      &17", kRest), 15},
                      SizeCase{"AmpersandNoDigits", entry("A.ZIP", "       &H", kRest), 0},
                      SizeCase{"Line17", entry("PROGRAM.ZIP", "   12"), 12},
                      SizeCase{"Line19", entry("PROGRAM.ZIP", "   12,3"), 123},
                      SizeCase{"Line12", "PROGRAM.ZIP ", 0}, SizeCase{"Line5", "12345", 0},
                      SizeCase{"Empty", "", 0}),
    [](const ::testing::TestParamInfo<SizeCase>& param) { return param.param.name; });

// An entry told by the layouts themselves: a "," in column 18; or a first
// byte above the blank, columns 13-21 one of the three small-size shapes,
// and nothing or a blank in column 22.
bool entryByLayout(std::string_view line) {
  if (line.size() >= 18 && line[17] == ',') return true;
  // The length is tested first, so line[0] is never read from an empty line.
  if (line.size() < 21 || static_cast<unsigned char>(line[0]) <= ' ') return false;
  const std::string_view field = line.substr(12, 9);
  // Each shape is nine characters, as long as `field`. "      1 2" fails against "      ddd" at
  // index 7, where a blank stands in place of a digit, and against the other two at index 6, where
  // they want a blank.
  const auto shapeIs = [field](std::string_view shape) {  // 'd' stands for a digit
    for (std::size_t i = 0; i < shape.size(); ++i) {
      const bool digit = field[i] >= '0' && field[i] <= '9';
      if (shape[i] == 'd' ? !digit : field[i] != shape[i]) return false;
    }
    return true;
  };
  const bool small = shapeIs("        d") || shapeIs("       dd") || shapeIs("      ddd");
  return small && (line.size() == 21 || line[21] == ' ');
}

// The size as documented: columns 13-21, every "," taken out, read by the
// full number reader (which the in-place reading of plain digits skips).
double sizeByReader(std::string_view line) {
  // substr throws when its start lies past the end, so for a line under 12 bytes the start is
  // drawn back to the end and the field is empty.
  std::string field(line.substr(std::min<std::size_t>(line.size(), 12), 9));
  std::erase(field, ',');
  return readBasicNumber(field);
}

// Lines near enough to entries to meet every branch: entries of both kinds
// with a few bytes changed, and lines of bytes an entry is made of.
TEST(FileEntryAnyBytes, AgreeWithTheLayoutsAndTheNumberReader) {
  // A fixed seed, and plain % in place of a library distribution, give the same lines on every
  // run, so a failure can be repeated.
  std::mt19937 random(20240601);
  const std::string alphabet = " ,.+-&HhOoEeDd0123456789\t\r\n\x1A";
  // Two seeds end in column 21 exactly, which puts the end of the line at the edge of the size
  // field.
  const std::string seeds[] = {entry("A.ZIP", "   12,345", kRest),
                               entry("A.ZIP", "      999", kRest), entry("A.ZIP", "        7"),
                               entry("PROGRAM.ZIP", "1,234,567")};
  int entries = 0;
  for (int i = 0; i < 20000; ++i) {
    std::string line;
    if (i % 2 == 0) {
      line = seeds[random() % std::size(seeds)];
      // Drops 0 to 3 bytes; the shortest seed has 21, so 18 or more remain. That keeps the "," in
      // column 18 of the PROGRAM.ZIP seed, while the seed with the lone 7 stops being an entry
      // once a single byte is gone.
      line.resize(line.size() - random() % 4);
      for (auto changes = random() % 4; changes > 0 && !line.empty(); --changes) {
        const auto pick = random() % 256;
        // Half the picks, 0 to 127, choose from the alphabet; the rest, 128 to 255, go in as they
        // are, so the raw bytes are all high ones.
        line[random() % line.size()] =
            pick < 128 ? alphabet[pick % alphabet.size()] : static_cast<char>(pick);
      }
    } else {
      // Lengths 0 to 40 fall on both sides of columns 12, 18 and 21, where the rules change.
      line.resize(random() % 41);
      for (char& c : line) c = alphabet[random() % alphabet.size()];
    }
    const bool expected = entryByLayout(line);
    entries += expected;
    EXPECT_EQ(isFileEntry(line), expected) << '"' << line << '"';
    // Compared for lines that are not entries too, since sizeValue must give an answer for any
    // line.
    EXPECT_EQ(sizeValue(line), sizeByReader(line)) << '"' << line << '"';
  }
  // Both answers must be common, or the agreement says little.
  EXPECT_GT(entries, 2000);
  EXPECT_LT(entries, 18000);
}

}  // namespace
}  // namespace kelvato
