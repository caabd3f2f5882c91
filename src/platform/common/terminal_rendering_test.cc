/*
 * Runs the plain and the ANSI terminal against a recorder in place of real output and compares the
 * exact bytes. One shared script, playScript, drives both, so the two expectations show how the
 * same calls differ: the plain one composes a row and writes it as text, the ANSI one sends cursor
 * moves and colours. Smaller tests cover when bytes are written, the colour mapping, the bell and
 * a failing output. Since the script's expected text is also the basis of the colourless test, a
 * change to playScript has to be matched in kAnsiScript and in the plain rows.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/failure.h"
#include "platform/common/ansi_terminal.h"
#include "platform/common/plain_terminal.h"
#include "test_support/fails_with.h"

namespace kelvato {
namespace {

// The foreground comes first, then the background: {7, 1} is expected as "37;44".
constexpr Colours kGrey{7, 0};
constexpr Colours kCyan{11, 0};
constexpr Colours kRed{12, 0};
constexpr Colours kGreyOnBlue{7, 1};

const std::string kFullRow(80, '=');

// Collects what a rendering writes, one element per write.
struct Recorder {
  std::vector<std::string> writes;
  // The sink keeps a pointer to this recorder, so the recorder must outlive the terminal and stay
  // where it is. Each view is copied into a string of its own.
  ByteSink sink() {
    return [this](std::string_view bytes) { writes.emplace_back(bytes); };
  }
  std::string all() const {
    std::string out;
    for (const std::string& w : writes) out += w;
    return out;
  }
};

// One screenful of what the console does: colours, a forward and a backward
// column move, a full row, an empty row, a clear in mid-row, controls in a
// name, and an unfinished row at the end.
void playScript(Terminal& terminal) {
  terminal.clear(kGrey);
  terminal.text(1, "Hello", kCyan);
  terminal.text(10, "world", kRed);
  terminal.text(3, "XY", kRed);
  terminal.lineEnd();
  terminal.text(1, kFullRow, kGrey);
  terminal.lineEnd();
  terminal.lineEnd();
  terminal.text(1, "gone", kGrey);
  terminal.clear(kGrey);
  // The literal is in two pieces because a "b" straight after \x1b would be read as another hex
  // digit of the escape.
  terminal.text(5,
                "a\x1b"
                "b\x07",
                kGreyOnBlue);
  terminal.lineEnd();
  terminal.text(1, "end", kGrey);
  terminal.flush();
  terminal.finish();
  terminal.finish();  // a second finish adds nothing
}

// Colours are sent only when they change: the full row needs a new sequence after the red text,
// but "gone" and the clear after it need none. Text that starts where the cursor already is gets
// no column move. After the second clear the rows are the blue one and "end", so finishing resets
// the colours and goes to row 3. kFullRow must stay defined above, as this string is built from it
// at start-up.
const std::string kAnsiScript =
    "\x1b[37;40m\x1b[H\x1b[2J"
    "\x1b[96;40mHello\x1b[91;40m\x1b[10Gworld\x1b[3GXY\r\n"
    "\x1b[37;40m" +
    kFullRow +
    "\r\n"
    "\r\n"
    "gone\x1b[H\x1b[2J"
    "\x1b[37;44m\x1b[5Ga\u2190b\u2022\r\n"
    "\x1b[37;40mend\x1b[0m\x1b[3;1H";

TEST(PlainTerminalTest, WritesEachRowOnceAsGlyphs) {
  Recorder recorder;
  PlainTerminal terminal(recorder.sink());
  playScript(terminal);
  // "XY" at column 3 overwrites the "ll" of "Hello", and four blanks fill columns 6 to 9 before
  // "world". The clear in mid-row ends "gone" as a row, and finish does the same for "end".
  EXPECT_EQ(recorder.writes, (std::vector<std::string>{"HeXYo    world\n", kFullRow + "\n", "\n",
                                                       "gone\n", "    a\u2190b\u2022\n", "end\n"}));
}

TEST(PlainTerminalTest, FinishWithNothingUnfinishedWritesNothing) {
  Recorder recorder;
  PlainTerminal terminal(recorder.sink());
  terminal.text(1, "row", kGrey);
  terminal.lineEnd();
  // No row is open here, so neither the clear nor the finish may add an empty line.
  terminal.clear(kGrey);
  terminal.finish();
  EXPECT_EQ(recorder.all(), "row\n");
}

TEST(AnsiTerminalTest, RendersTheScript) {
  Recorder recorder;
  AnsiTerminal terminal(recorder.sink(), true);
  playScript(terminal);
  EXPECT_EQ(recorder.all(), kAnsiScript);
}

TEST(AnsiTerminalTest, WritesAtLineEndsAndFlushes) {
  Recorder recorder;
  AnsiTerminal terminal(recorder.sink(), true);
  terminal.text(1, "a", kGrey);
  EXPECT_TRUE(recorder.writes.empty());
  terminal.lineEnd();
  EXPECT_EQ(recorder.writes.size(), 1u);
  terminal.text(1, "b", kGrey);
  terminal.flush();
  // The colours are still grey from the first row, so the flush sends the letter alone.
  EXPECT_EQ(recorder.writes.back(), "b");
}

/// `text` without its CSI sequences (ESC [ digits-and-semicolons final)
/// whose final byte is in `finals`.
std::string withoutSequences(const std::string& text, std::string_view finals) {
  std::string kept;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\x1b' && i + 1 < text.size() && text[i + 1] == '[') {
      // Skips the parameters to reach the final byte. When that byte is not in `finals`, or the
      // text ends first, the ESC is kept like an ordinary character and the rest follows in later
      // rounds.
      std::size_t end = text.find_first_not_of("0123456789;", i + 2);
      if (end != std::string::npos && finals.find(text[end]) != std::string_view::npos) {
        // The loop's own increment then steps past the final byte.
        i = end;
        continue;
      }
    }
    kept += text[i];
  }
  return kept;
}

constexpr std::string_view kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

TEST(AnsiTerminalTest, OnlyEscapeSequencesCarriageReturnAndLineFeedAreControls) {
  Recorder recorder;
  AnsiTerminal terminal(recorder.sink(), true);
  playScript(terminal);
  // With every letter counted as a final byte all complete sequences go, so an ESC that remains is
  // a stray one and fails below.
  const std::string bare = withoutSequences(recorder.all(), kLetters);
  for (char c : bare) {
    // Where char is signed, the bytes of the UTF-8 glyphs would be negative and look like
    // controls.
    const auto u = static_cast<unsigned char>(c);
    EXPECT_TRUE(u >= 0x20 || c == '\r' || c == '\n') << "control 0x" << std::hex << int{u};
  }
}

TEST(AnsiTerminalTest, WithoutColourSendsNoSgr) {
  Recorder recorder;
  AnsiTerminal terminal(recorder.sink(), false);
  playScript(terminal);
  // Only the colour sequences end in "m"; the cursor moves and clears must stay exactly as they
  // are.
  EXPECT_EQ(recorder.all(), withoutSequences(kAnsiScript, "m"));
}

struct ColourCase {
  Colours colours;
  const char* sgr;
};

TEST(AnsiTerminalTest, ConsoleColoursMapToAnsiOnes) {
  // The console counts blue as 1 and red as 4, ANSI the other way round, so 1 becomes 34 and 4
  // becomes 31. Foregrounds from 8 up are the bright ones, from 90: 9 gives 94.
  const ColourCase cases[] = {
      {{0, 0}, "30;40"}, {{1, 0}, "34;40"}, {{2, 0}, "32;40"},  {{3, 0}, "36;40"},
      {{4, 0}, "31;40"}, {{5, 0}, "35;40"}, {{6, 0}, "33;40"},  {{7, 0}, "37;40"},
      {{8, 0}, "90;40"}, {{9, 0}, "94;40"}, {{14, 0}, "93;40"}, {{15, 0}, "97;40"},
      {{7, 1}, "37;44"}, {{7, 4}, "37;41"}, {{7, 3}, "37;46"},  {{7, 6}, "37;43"},
  };
  for (const ColourCase& c : cases) {
    Recorder recorder;
    AnsiTerminal terminal(recorder.sink(), true);
    terminal.clear(c.colours);
    terminal.flush();
    EXPECT_EQ(recorder.all(), std::string("\x1b[") + c.sgr + "m\x1b[H\x1b[2J") << c.sgr;
  }
}

TEST(AnsiTerminalTest, BellIsWrittenAtOnce) {
  Recorder recorder;
  AnsiTerminal terminal(recorder.sink(), true);
  terminal.bell();
  // No lineEnd or flush comes before this, unlike for text.
  EXPECT_EQ(recorder.writes, (std::vector<std::string>{"\a"}));
}

// There is no EXPECT here: an exception leaving finish would itself fail the test. The text
// beforehand gives each finish something to write.
TEST(TerminalFinishTest, NeverThrowsWhenTheOutputFails) {
  ByteSink failing = [](std::string_view) { raiseFailure(FailureKind::kIo, "out: Broken pipe"); };
  AnsiTerminal ansi(failing, true);
  ansi.text(1, "x", kGrey);
  ansi.finish();
  PlainTerminal plain(failing);
  plain.text(1, "x", kGrey);
  plain.finish();
}

// The counterpart of the test above: during normal output the failure must reach the caller, even
// for an empty row.
TEST(TerminalFinishTest, LineEndRaisesWhenTheOutputFails) {
  ByteSink failing = [](std::string_view) { raiseFailure(FailureKind::kIo, "out: Broken pipe"); };
  AnsiTerminal ansi(failing, true);
  EXPECT_TRUE(failsWith(FailureKind::kIo, "out: Broken pipe", [&] { ansi.lineEnd(); }));
  PlainTerminal plain(failing);
  EXPECT_TRUE(failsWith(FailureKind::kIo, "out: Broken pipe", [&] { plain.lineEnd(); }));
}

}  // namespace
}  // namespace kelvato
