#include "run/command_title.h"

#include <gtest/gtest.h>

namespace kelvato {
namespace {

TEST(CommandTitle, DropsLeadingBlanksAndCapitalisesOnlyAToZ) {
  struct Case {
    std::string commandLine;
    std::string title;
  } cases[] = {
      {"my bbs", "MY BBS"},
      {"  Files of the Week", "FILES OF THE WEEK"},
      {"caf\xE9 \x84nd \xA4", "CAF\xE9 \x84ND \xA4"},  // bytes above 127 stay as they are
      {"trailing  ", "TRAILING  "},
      {"   ", ""},
      {"", ""},
      {"-h --help", "-H --HELP"},  // never an option: the text is the title
      {"\tTab first", "\tTAB FIRST"},
  };
  for (const Case& c : cases) EXPECT_EQ(commandTitle(c.commandLine), c.title) << c.commandLine;
}

}  // namespace
}  // namespace kelvato
