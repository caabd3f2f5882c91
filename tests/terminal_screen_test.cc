// The console drawn by the ANSI rendering on an emulated terminal (libvterm),
// and by the console-buffer rendering (the Windows console's) on a buffer in
// memory, of 80x25, 100x30 and 132x50: at every write the terminal shows
// the console's cells, glyph and colour, at its top left, and nothing else.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/failure.h"
#include "console/console.h"
#include "console_model.h"
#include "fake_console_buffer.h"
#include "platform/common/ansi_terminal.h"
#include "platform/common/buffer_terminal.h"
#include "run/run.h"
#include "test_support/board_text.h"
#include "test_support/fake_host.h"
#include "vterm_screen.h"

namespace kelvato::terminal_check {
namespace {

using support::areaRecord;
using support::crlfLines;
using support::entryLine;

constexpr const char* kAreaFile = "C:\\SF\\SFFAREA.DAT";

/// Whether `bytes` holds only glyphs, CR, LF, and CSI sequences that change
/// no mode: colours (m), cursor moves (H, G), erase (J), line operations
/// (L, M). A kill between any two bytes then leaves no mode behind.
std::string firstModeChange(const std::string& bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte == '\x1b') {
      if (i + 1 >= bytes.size() || bytes[i + 1] != '[')
        return "ESC without [ at " + std::to_string(i);
      const std::size_t end = bytes.find_first_not_of("0123456789;", i + 2);
      if (end == std::string::npos) return "cut sequence at " + std::to_string(i);
      if (std::string_view("mHJGLM").find(bytes[end]) == std::string_view::npos) {
        return bytes.substr(i + 1, end - i);
      }
      i = end;
    } else if (byte < 0x20 && byte != '\r' && byte != '\n') {
      return "control " + std::to_string(byte) + " at " + std::to_string(i);
    }
  }
  return "";
}

/// How the console is shown: the ANSI rendering on an emulated terminal of
/// `columns` by `rows`, or the console-buffer rendering on a buffer that
/// wide whose window of `rows` rows stands below 40 rows that scrolled off.
enum class Kind { kAnsi, kConsoleBuffer };
struct Shape {
  Kind kind;
  int columns;
  int rows;
};

std::string shapeName(const ::testing::TestParamInfo<Shape>& shape) {
  return std::string(shape.param.kind == Kind::kAnsi ? "Ansi" : "ConsoleBuffer") +
         std::to_string(shape.param.columns) + "x" + std::to_string(shape.param.rows);
}

constexpr int kRowsAbove = 40;

/// Hands every call to the model, then to the rendering; after each line
/// end and flush (when the rendering has written) runs `check`.
class CheckingTerminal : public Terminal {
 public:
  CheckingTerminal(Terminal& model, Terminal& shown, std::function<void()> check)
      : tee_(model, shown), check_(std::move(check)) {}
  void clear(Colours colours) override { tee_.clear(colours); }
  void text(int column, std::string_view bytes, Colours colours) override {
    tee_.text(column, bytes, colours);
  }
  void lineEnd() override {
    tee_.lineEnd();
    check_();
  }
  void flush() override {
    tee_.flush();
    check_();
  }
  void finish() noexcept override { tee_.finish(); }

 private:
  TeeTerminal tee_;
  std::function<void()> check_;
};

/// A fake host whose terminal is one of the renderings, beside the model of
/// what the console told it; at every write the two are compared and the
/// first difference noted.
class ShownHost : public support::FakeHost {
 public:
  ShownHost(Shape shape, bool colour)
      : shape_(shape),
        colour_(colour),
        emulated(shape.rows, shape.columns),
        buffer(shape.columns, kRowsAbove + shape.rows, kRowsAbove, shape.rows),
        ansi_([this](std::string_view bytes) { written += bytes, emulated.feed(bytes); }, colour),
        drawn_(buffer, colour, 0x07),
        checking_(model, shape.kind == Kind::kAnsi ? static_cast<Terminal&>(ansi_) : drawn_,
                  [this] { noteDifferences(); }) {}

  Terminal& terminal() override { return checking_; }

  std::vector<std::string> differences() const {
    return shape_.kind == Kind::kAnsi ? terminal_check::differences(model.screen, emulated, colour_)
                                      : buffer.differences(model.screen, colour_);
  }
  int cursorRow() const {
    return shape_.kind == Kind::kAnsi ? emulated.cursorRow()
                                      : buffer.cursorRowNow() - kRowsAbove + 1;
  }
  int cursorColumn() const {
    return shape_.kind == Kind::kAnsi ? emulated.cursorColumn() : buffer.cursorColumn() + 1;
  }

  ModelTerminal model;
  std::vector<std::string> mismatches;  // where the rendering first differed, at which check
  int checks = 0;

 private:
  void noteDifferences() {
    ++checks;
    if (!mismatches.empty()) return;
    for (const std::string& d : differences()) {
      mismatches.push_back("check " + std::to_string(checks) + ": " + d);
    }
  }

  Shape shape_;
  bool colour_;

 public:
  EmulatedTerminal emulated;
  FakeConsoleBuffer buffer;
  std::string written;  // every byte the ANSI rendering wrote

 private:
  AnsiTerminal ansi_;
  BufferTerminal drawn_;
  CheckingTerminal checking_;
};

class ScreenOnTerminal : public ::testing::TestWithParam<Shape> {
 protected:
  ScreenOnTerminal() { host.env["SFPATH"] = "C:\\SF"; }

  void addArea(const std::string& name, int number, bool withList = true) {
    const std::string path = "C:\\A" + std::to_string(number) + "\\";
    host.files[kAreaFile] += areaRecord(name, path);
    if (withList) host.files[path + "sffiles.bbs"] = crlfLines({entryLine("A.ZIP", "1,000")});
  }
  void addAreas(int from, int to) {
    for (int n = from; n <= to; ++n) addArea("Area " + std::to_string(n), n);
  }

  /// The run to its end, the terminal finished as the program does; then
  /// the screen agreed at every write, and the cursor waits below the text
  /// with the attributes reset.
  int runAndCheck() {
    const int status = runProgram(host, "kelvato2");
    host.terminal().finish();
    EXPECT_TRUE(host.mismatches.empty()) << ::testing::PrintToString(host.mismatches);
    EXPECT_EQ(host.differences(), std::vector<std::string>{});
    EXPECT_GT(host.checks, 0);
    EXPECT_EQ(host.cursorRow(), rowBelowText(host.model.screen));
    EXPECT_EQ(host.cursorColumn(), 1);
    if (GetParam().kind == Kind::kAnsi) {
      EXPECT_TRUE(host.emulated.cursorVisible());
      EXPECT_FALSE(host.emulated.onAlternateScreen());
      EXPECT_EQ(firstModeChange(host.written), "");
      host.emulated.feed("x");  // in whatever the program left the pen in
      const ShownCell after = host.emulated.cell(host.emulated.cursorRow(), 1);
      EXPECT_EQ(after.foreground, -1);
      EXPECT_EQ(after.background, -1);
    }
    return status;
  }
  std::string row(int number) { return host.model.screen.rowText(number); }

  ShownHost host{GetParam(), true};
};

TEST_P(ScreenOnTerminal, FortyAreasScrollRows1To24) {
  addAreas(1, 40);
  EXPECT_EQ(runAndCheck(), 0);
  EXPECT_TRUE(row(1).starts_with("Area #")) << "the banner scrolled away";
  EXPECT_EQ(row(25), std::string(80, ' '));
}

TEST_P(ScreenOnTerminal, AMissingListAfterThirtyAreas) {
  addAreas(1, 30);
  addArea("Gone", 31, false);
  addAreas(32, 33);
  EXPECT_EQ(runAndCheck(), 0);
  bool shown = false;
  for (int r = 1; r <= 24; ++r) shown |= row(r).starts_with("SFFILES.BBS NOT FOUND For Area Gone");
  EXPECT_TRUE(shown);
}

TEST_P(ScreenOnTerminal, TheCriticalScreenAfterScrolling) {
  addAreas(1, 31);
  host.unopenable.insert("C:\\A31\\sffiles.bak");
  EXPECT_EQ(runAndCheck(), 3);
  EXPECT_TRUE(row(1).starts_with("A critical ERROR has occured."));
  EXPECT_EQ(rowBelowText(host.model.screen), 6);
}

TEST_P(ScreenOnTerminal, TheInterruptedLineAfterScrolling) {
  addAreas(1, 40);
  host.onOperation = [this](long) {
    if (host.operationPaths.back() == "C:\\A35\\sffiles.bbs") host.stop = StopRequest::kInterrupt;
  };
  EXPECT_EQ(runAndCheck(), 130);
  EXPECT_TRUE(
      row(rowBelowText(host.model.screen) - 1).starts_with("KELVATO interrupted (signal 2)"));
}

// Every byte of code page 437, controls and NUL included, in the names of
// eight areas: each shows as its PC glyph and moves nothing.
TEST_P(ScreenOnTerminal, EveryGlyphInAreaNames) {
  for (int area = 0; area < 8; ++area) {
    std::string name;
    for (int b = area * 32; b < area * 32 + 32; ++b) name += static_cast<char>(b);
    addArea(name, area + 1);
  }
  host.commandLine = "every glyph";
  EXPECT_EQ(runAndCheck(), 0);
}

// The console's own rules, straight from its operations: rows that end at
// column 79 and 80, wraps, moves back, colours, more than a screen of
// lines, a clear in mid-screen. The model agrees with the console's screen,
// and the terminal with both.
TEST_P(ScreenOnTerminal, TheConsolesOwnScreenAtEveryStep) {
  Console console(host);
  int step = 0;
  auto check = [&](const char* what) {
    host.terminal().flush();
    ++step;
    ASSERT_TRUE(host.mismatches.empty())
        << what << " (step " << step << ") " << ::testing::PrintToString(host.mismatches);
    for (int r = 1; r <= 25; ++r) {
      ASSERT_EQ(host.model.screen.rowText(r), console.screen().rowText(r)) << what << " row " << r;
    }
  };
  console.clearScreen();
  check("clear");
  // Backgrounds other than black only before anything scrolls: the program
  // blanks on black alone, and a terminal blanks a scrolled-in row in the
  // colours of the last text, its columns beyond 80 included.
  for (int line = 1; line <= 30; ++line) {
    console.setColours(line % 16, line <= 6 ? line % 8 : 0);
    console.printText(std::string(static_cast<std::size_t>(79 + line % 2), 'a' + line % 26),
                      LineEnd::kNo);
    check("a row of 79 or 80");
    console.setColours(line % 16, 0);
    console.printText("next", LineEnd::kNo);
    check("after it");
    console.moveToColumn(3);
    console.printText("back", LineEnd::kYes);
    check("moved back");
  }
  console.setColours(14, 0);
  console.printText(std::string(200, '\xDB'), LineEnd::kYes);
  check("a wrapped item");
  console.clearScreen();
  check("clear in mid-screen");
  for (int line = 1; line <= 26; ++line) {
    console.printEmptyLine();
    check("empty lines");
  }
}

TEST_P(ScreenOnTerminal, WithoutColoursTheGlyphsStillAgree) {
  ShownHost plain(GetParam(), false);
  plain.env["SFPATH"] = "C:\\SF";
  for (int n = 1; n <= 40; ++n) {
    const std::string path = "C:\\A" + std::to_string(n) + "\\";
    plain.files[kAreaFile] += areaRecord("Area " + std::to_string(n), path);
    plain.files[path + "sffiles.bbs"] = crlfLines({entryLine("A.ZIP", "1,000")});
  }
  EXPECT_EQ(runProgram(plain, "kelvato2"), 0);
  plain.terminal().finish();
  EXPECT_TRUE(plain.mismatches.empty()) << ::testing::PrintToString(plain.mismatches);
  for (int r = 1; r <= GetParam().rows; ++r) {
    for (int c = 1; c <= GetParam().columns; ++c) {
      if (GetParam().kind == Kind::kAnsi) {
        const ShownCell cell = plain.emulated.cell(r, c);
        ASSERT_EQ(cell.foreground, -1) << r << "," << c;
        ASSERT_EQ(cell.background, -1) << r << "," << c;
      } else {
        ASSERT_EQ(plain.buffer.at(c - 1, kRowsAbove + r - 1).attribute, 0x07) << r << "," << c;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, ScreenOnTerminal,
                         ::testing::Values(Shape{Kind::kAnsi, 80, 25}, Shape{Kind::kAnsi, 100, 30},
                                           Shape{Kind::kAnsi, 132, 50},
                                           Shape{Kind::kConsoleBuffer, 80, 25},
                                           Shape{Kind::kConsoleBuffer, 100, 30},
                                           Shape{Kind::kConsoleBuffer, 132, 50}),
                         shapeName);

}  // namespace
}  // namespace kelvato::terminal_check
