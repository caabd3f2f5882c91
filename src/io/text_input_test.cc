/*
 * Runs TextInput over files held by a fake host and checks the lines it gives, its exact() answer,
 * its host reads and its failures. readAll stores the bytes, alternates atEnd() and readLine() to
 * the end, asks for exact() and closes the input. The case table, the random test and the
 * buffer-edge test go through it, the last two held against support::referenceLines. The
 * readAhead() tests drive an input by hand and call atEnd() first, since that makes the first
 * read.
 */
#include "io/text_input.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "base/failure.h"
#include "test_support/board_text.h"
#include "test_support/fails_with.h"
#include "test_support/fake_host.h"

namespace kelvato {
namespace {

using namespace std::string_literals;

// Must equal the reader's own buffer size: the edge tests place bytes by it, and with another
// value they could pass without meeting a refill. The check on buffered().size() below holds the
// two together.
constexpr std::size_t kBufferSize = 64 * 1024;
const std::string kPath = "C:\\FILES\\SFFILES.BBS";

class TextInputTest : public ::testing::Test {
 protected:
  std::vector<std::string> readAll(const std::string& bytes) {
    host.files[kPath] = bytes;
    TextInput input(host, kPath);
    // Strings, not views: what readLine() returns is good only until the next call on the input.
    std::vector<std::string> lines;
    while (!input.atEnd()) lines.emplace_back(input.readLine());
    // Asked only after atEnd() has returned true, because some losses are noticed there: for
    // "ABC\r" readLine() leaves the LF pending, and atEnd() finds that none follows.
    exact = input.exact();
    input.close();
    return lines;
  }

  /// Whether the lines, each with CR LF, are the bytes again.
  static bool linesAreTheBytes(const std::vector<std::string>& lines, const std::string& bytes) {
    // Works out what exact() should answer without asking the reader: "ABC\r" gives the line ABC,
    // which is written back as five bytes instead of four, so the answer is false.
    std::string written;
    for (const std::string& line : lines) written += line + "\r\n";
    return written == bytes;
  }

  // Counts the read that finds the end of the file too. Each test has its own fixture and host, so
  // the count starts at zero.
  long hostReads() const {
    return std::count(host.operationLog.begin(), host.operationLog.end(), "read");
  }

  support::FakeHost host;
  bool exact = false;  // what the last readAll's input said of itself
};

struct SplitCase {
  const char* name;
  // A std::string, so that cases written with the s suffix keep the bytes after a NUL.
  std::string bytes;
  std::vector<std::string> lines;
};

class LineSplitting : public TextInputTest, public ::testing::WithParamInterface<SplitCase> {};

TEST_P(LineSplitting, GivesTheLines) { EXPECT_EQ(readAll(GetParam().bytes), GetParam().lines); }

// The names become test names, so they must be unique and made of letters and digits. In
// "A\n\r\rB" the LF is text and shields only the CR right after it; the second CR ends the line,
// giving "A\n\r" and "B".
INSTANTIATE_TEST_SUITE_P(
    Bytes, LineSplitting,
    ::testing::Values(SplitCase{"CrLfThenEndOfFile", "ABC\r\ndef", {"ABC", "def"}},
                      SplitCase{"LfCrInsideTheText", "A\n\rB\r\n", {"A\n\rB"}},
                      SplitCase{"SecondCrAfterTextLfEnds", "A\n\r\rB", {"A\n\r", "B"}},
                      SplitCase{"CrAfterTwoTextLfsStays", "A\n\n\rB\r", {"A\n\n\rB"}},
                      SplitCase{"BareLfFileIsOneLine", "a\nb\nc\n", {"a\nb\nc\n"}},
                      SplitCase{"LfAfterEndingLfIsText", "A\r\n\nB\r\n", {"A", "\nB"}},
                      SplitCase{"CrAfterEndingLfEnds", "A\r\n\rB", {"A", "", "B"}},
                      SplitCase{"NulDropped", "A\0B\r\n"s, {"AB"}},
                      SplitCase{"NulAfterTheLastEndingIsALine", "A\r\n\0"s, {"A", ""}},
                      SplitCase{"LfAfterCrNulIsText", "A\r\0\nB"s, {"A", "\nB"}},
                      SplitCase{"CrAfterLfNulEnds", "A\n\0\rB\r\n"s, {"A\n", "B"}},
                      SplitCase{"OnlyNulsAreOneEmptyLine", "\0\0\0"s, {""}},
                      SplitCase{"CtrlZEndsInput",
                                "ABC\r\n\x1A"
                                "DEF\r\n",
                                {"ABC"}},
                      SplitCase{"CtrlZEndsLine",
                                "AB\x1A"
                                "CD",
                                {"AB"}},
                      SplitCase{"CtrlZAfterCr", "AB\r\x1A", {"AB"}},
                      SplitCase{"CtrlZAfterNul", "AB\r\n\0\x1A"s, {"AB", ""}},
                      SplitCase{"CtrlZFirst",
                                "\x1A"
                                "ABC",
                                {}},
                      SplitCase{"LoneCr", "A\rB", {"A", "B"}},
                      SplitCase{"CrAtEndOfFile", "ABC\r", {"ABC"}}, SplitCase{"EmptyFile", "", {}},
                      SplitCase{"EmptyLines", "\r\n\r\r\n", {"", "", ""}},
                      SplitCase{"HighBytesKept", "\xB0\xFF\x01\t\r\n", {"\xB0\xFF\x01\t"}}),
    [](const ::testing::TestParamInfo<SplitCase>& param) { return param.param.name; });

// Whatever the bytes, the reader gives the lines that the plain splitter of
// the line rules gives, byte by byte.
TEST_F(TextInputTest, AgreesWithTheByteByByteSplitter) {
  // The fixed seed gives the same inputs on every run, so a printed round number is enough to find
  // a failing one.
  std::mt19937 random(5);
  const std::string alphabet = "ab\t\xC4\r\r\n\n\0"s;
  for (int round = 0; round < 3000; ++round) {
    std::string bytes;
    for (std::size_t size = random() % 200; bytes.size() < size;) {
      // Mostly text and CR LF; now and then a Ctrl-Z, which ends the input.
      const auto pick = random() % 20;
      // Picks 0 to 3 add a whole CR LF; the others index the nine bytes of the alphabet, wrapping
      // round: 4 gives a CR, 8 the NUL, 9 an 'a'.
      bytes += pick < 4 ? "\r\n"s : std::string(1, alphabet[pick % alphabet.size()]);
      if (random() % 150 == 0) bytes += '\x1A';
    }
    const std::vector<std::string> lines = readAll(bytes);
    EXPECT_EQ(lines, support::referenceLines(bytes)) << round;
    EXPECT_EQ(exact, linesAreTheBytes(lines, bytes)) << round;
  }
}

// The same with the bytes the rules look at placed on the buffer's edge, so
// that each rule is met across a refill.
TEST_F(TextInputTest, AgreesWithTheByteByByteSplitterAcrossTheBufferEdge) {
  const std::string edgeBytes = "\r\n\0x"s;
  // With two bytes less than the buffer, the third byte opens the next buffer; with one less, the
  // second does; with a full buffer, all three come after the refill.
  for (std::size_t before : {kBufferSize - 2, kBufferSize - 1, kBufferSize}) {
    for (char first : edgeBytes) {
      for (char second : edgeBytes) {
        for (char third : edgeBytes) {
          // The short tail lets the third byte act on the final ending: after an LF of the text,
          // the tail's CR is text as well.
          for (const char* tail : {"tail\r\n\nend\r", "\r\n"}) {
            const std::string bytes = std::string(before, 'x') + first + second + third + tail;
            const std::vector<std::string> lines = readAll(bytes);
            EXPECT_EQ(lines, support::referenceLines(bytes))
                << before << " " << int{first} << " " << int{second} << " " << int{third};
            EXPECT_EQ(exact, linesAreTheBytes(lines, bytes))
                << before << " " << int{first} << " " << int{second} << " " << int{third};
          }
        }
      }
    }
  }
}

TEST_F(TextInputTest, StaysAtEndOnceThere) {
  // The literal is split because B is a hex digit and would be read as part of the \x1A escape.
  host.files[kPath] =
      "A\x1A"
      "B\r\n";
  TextInput input(host, kPath);
  // readLine() stops at the Ctrl-Z without taking it, so the B behind it must never come out as a
  // line.
  EXPECT_EQ(input.readLine(), "A");
  EXPECT_TRUE(input.atEnd());
  EXPECT_TRUE(input.atEnd());
  input.close();
}

TEST_F(TextInputTest, ReadsALongLineWholeThroughTheBuffer) {
  // Longer than the buffer, so the line can't be a view of it and is gathered in line_ across a
  // refill.
  const std::string longLine(100000, 'x');
  EXPECT_EQ(readAll(longLine + "\r\nnext\r\n"), (std::vector<std::string>{longLine, "next"}));
  // 100,008 bytes: two full buffers and the read that finds the end.
  EXPECT_EQ(hostReads(), 3);
}

TEST_F(TextInputTest, KeepsACrLfSplitByTheBufferEdgeTogether) {
  // The CR takes the last place in the buffer. Its LF is looked for only after the refill; were
  // that forgotten, the second line would be "\nB".
  const std::string head(kBufferSize - 1, 'x');
  EXPECT_EQ(readAll(head + "\r\nB"), (std::vector<std::string>{head, "B"}));
}

TEST_F(TextInputTest, KeepsALfCrSplitByTheBufferEdgeInTheText) {
  // Here the LF is the buffer's last byte, so the reader has to remember it over the refill to
  // keep the CR as text.
  const std::string head(kBufferSize - 1, 'x');
  EXPECT_EQ(readAll(head + "\n\rB\r\n"), (std::vector<std::string>{head + "\n\rB"}));
}

TEST_F(TextInputTest, EndsAtACrThatFillsTheBuffer) {
  const std::string head(kBufferSize - 1, 'x');
  EXPECT_EQ(readAll(head + "\r"), (std::vector<std::string>{head}));
  EXPECT_EQ(hostReads(), 2);
}

TEST_F(TextInputTest, ReadsAheadForALineThatRunsPastTheBuffer) {
  const std::string head(kBufferSize - 10, 'x');
  // The first read ends 8 bytes into the second line; readAhead() moves those to the front and
  // adds the 7 that are left.
  host.files[kPath] = head + "\r\n" + "next line\r\nlast";
  TextInput input(host, kPath);
  ASSERT_FALSE(input.atEnd());
  EXPECT_EQ(input.buffered().size(), kBufferSize);
  input.skip(head.size() + 2);
  EXPECT_EQ(input.buffered(), "next lin");
  EXPECT_TRUE(input.readAhead());
  EXPECT_EQ(input.buffered(), "next line\r\nlast");
  EXPECT_FALSE(input.readAhead()) << "nothing more to read";
  // 11 is "next line" with its CR LF; skip() has to stop at the end of a line.
  input.skip(11);
  EXPECT_EQ(input.readLine(), "last");
  EXPECT_TRUE(input.atEnd());
}

TEST_F(TextInputTest, ReadsNoFurtherAheadThanTheBufferHolds) {
  host.files[kPath] = std::string(kBufferSize + 5, 'x');
  TextInput input(host, kPath);
  ASSERT_FALSE(input.atEnd());
  // Nothing has been taken yet and the buffer is full, so there is no room to read into;
  // readLine() must still give the whole line.
  EXPECT_FALSE(input.readAhead());
  EXPECT_EQ(input.readLine(), std::string(kBufferSize + 5, 'x'));
}

TEST_F(TextInputTest, MissingFileFails) {
  EXPECT_TRUE(failsWith(FailureKind::kIo, kPath + ": No such file or directory",
                        [&] { TextInput(host, kPath); }));
}

TEST_F(TextInputTest, ReadFailurePropagates) {
  host.files[kPath] = "ABC\r\n";
  TextInput input(host, kPath);
  // Set after the constructor has opened the file, so the next operation, the first read, is the
  // one that fails.
  host.failAtOperation = host.operations + 1;
  EXPECT_TRUE(failsWith(FailureKind::kIo, "injected failure of read", [&] { input.atEnd(); }));
}

TEST_F(TextInputTest, ClosesTheFile) {
  host.files[kPath] = "ABC\r\n";
  {
    TextInput input(host, kPath);
    EXPECT_EQ(host.openFiles, 1);
    input.close();
    EXPECT_EQ(host.openFiles, 0);
  }
  { TextInput unclosed(host, kPath); }
  // The second input was never closed by hand; destroying it must release the file as well.
  EXPECT_EQ(host.openFiles, 0);
}

}  // namespace
}  // namespace kelvato
