/*
 * Holds numbered lines below, at and above the limit of 100 and compares the whole released list,
 * closing count line included.
 */
#include "platform/common/held_reasons.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelvato {
namespace {

std::vector<std::string> numbered(int count) {
  std::vector<std::string> lines;
  for (int n = 1; n <= count; ++n) lines.push_back("reason " + std::to_string(n));
  return lines;
}

TEST(HeldReasons, KeepsAHundredInOrderThenCountsTheRest) {
  struct Case {
    int held;
    const char* countLine;  // nullptr: none
  };
  // 100 still adds no count line, 101 needs the singular wording, and 350 leaves out 350 - 100 =
  // 250.
  for (const Case& c : {Case{0, nullptr}, Case{1, nullptr}, Case{100, nullptr},
                        Case{101, "kelvato: 1 more reason was left out"},
                        Case{350, "kelvato: 250 more reasons were left out"}}) {
    HeldReasons reasons;
    for (const std::string& line : numbered(c.held)) reasons.hold(line);
    std::vector<std::string> want = numbered(std::min(c.held, 100));
    if (c.countLine) want.push_back(c.countLine);
    EXPECT_EQ(reasons.release(), want) << c.held;
    // Empty only if the count was reset along with the lines.
    EXPECT_TRUE(reasons.release().empty()) << "released once";
  }
}

}  // namespace
}  // namespace kelvato
