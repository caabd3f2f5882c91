#include "platform/common/terminal_choice.h"

#include <gtest/gtest.h>

namespace kelvato {
namespace {

TEST(TerminalChoiceTest, Table) {
  using std::nullopt;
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

}  // namespace
}  // namespace kelvato
