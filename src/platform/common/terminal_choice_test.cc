/*
 * Tests chooseRendering as a pure function of the facts, through two tables. The first varies the
 * terminal flag, TERM and NO_COLOR with no size given; the second fixes a capable terminal and
 * varies the size. Together they pin the order of the checks: whatever calls for plain output wins
 * over NO_COLOR.
 */
#include "platform/common/terminal_choice.h"

#include <gtest/gtest.h>

namespace kelvato {
namespace {

TEST(TerminalChoiceTest, Table) {
  using std::nullopt;
  // The size is left out of these facts, so it keeps its default of nothing and cannot force plain
  // output.
  struct Case {
    bool isTerminal;
    std::optional<std::string_view> term;
    std::optional<std::string_view> noColor;
    Rendering expected;
  } cases[] = {
      {true, "xterm-256color", nullopt, Rendering::kTerminal},
      {true, "linux", "", Rendering::kTerminal},  // an empty NO_COLOR does not count
      {true, "xterm", "1", Rendering::kTerminalNoColour},
      {true, "dumb", nullopt, Rendering::kPlain},
      {true, "dumb", "1", Rendering::kPlain},
      {true, "", nullopt, Rendering::kPlain},
      {true, nullopt, nullopt, Rendering::kPlain},
      {false, "xterm", nullopt, Rendering::kPlain},
      {false, "xterm", "1", Rendering::kPlain},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(chooseRendering({c.isTerminal, c.term, c.noColor}), c.expected)
        << c.isTerminal << " TERM=" << c.term.value_or("(unset)")
        << " NO_COLOR=" << c.noColor.value_or("(unset)");
  }
}

// Rows of 80 columns on a narrower terminal wrap, and 25 rows on a shorter
// one scroll away from where the cursor moves expect them.
TEST(TerminalChoiceTest, SmallerThanTheConsoleIsPlain) {
  using std::nullopt;
  // 80x25 is the smallest size that still fits, so 79 columns or 24 rows alone give plain. In {0,
  // 24} the zero makes the whole size unknown, and the 24 rows are not held against it.
  struct Case {
    std::optional<TerminalSize> size;
    std::optional<std::string_view> noColor;
    Rendering expected;
  } cases[] = {
      {TerminalSize{80, 25}, nullopt, Rendering::kTerminal},
      {TerminalSize{200, 60}, nullopt, Rendering::kTerminal},
      {TerminalSize{80, 25}, "1", Rendering::kTerminalNoColour},
      {TerminalSize{79, 25}, nullopt, Rendering::kPlain},
      {TerminalSize{80, 24}, nullopt, Rendering::kPlain},
      {TerminalSize{40, 12}, "1", Rendering::kPlain},
      {TerminalSize{200, 24}, nullopt, Rendering::kPlain},
      {TerminalSize{0, 0}, nullopt, Rendering::kTerminal},  // a size the line does not know
      {TerminalSize{0, 24}, nullopt, Rendering::kTerminal},
      {nullopt, nullopt, Rendering::kTerminal},
  };
  for (const Case& c : cases) {
    const TerminalFacts facts{true, "xterm", c.noColor, c.size};
    EXPECT_EQ(chooseRendering(facts), c.expected)
        << (c.size ? std::to_string(c.size->columns) + "x" + std::to_string(c.size->rows)
                   : "no size")
        << " NO_COLOR=" << c.noColor.value_or("(unset)");
  }
  // A large enough size does not help when the output is not a terminal.
  EXPECT_EQ(chooseRendering({false, "xterm", nullopt, TerminalSize{132, 50}}), Rendering::kPlain);
}

}  // namespace
}  // namespace kelvato
