/*
 * Runs unknownVariableNotice over misspelt, correct and unrelated names and compares the whole
 * notice, so a change of its wording fails here as well. Rows that differ only in namesIgnoreCase
 * show that the flag decides whether a name in another case is known, while the prefix is matched
 * in any case.
 */
#include "platform/common/unknown_variables.h"

#include <gtest/gtest.h>

namespace kelvato {
namespace {

// Two rows are less obvious. "KELVATO_" is nearest to KELVATO_HOLD because that needs the fewest
// added letters, four. "KELVATO_DRIVE_CD" is one letter from both drive C's and drive D's
// variable, and the earlier is expected.
TEST(UnknownVariables, AVariableOfTheProgramsKindThatIsNoneOfItsNamesTheNearest) {
  struct Case {
    std::string_view name;
    bool namesIgnoreCase;
    std::string_view nearest;  // empty: no notice
  } cases[] = {
      {"KELVATO_DOSBOX_CFG", false, "KELVATO_DOSBOX_CONF"},
      {"KELVATO_DOSBOXCONF", false, "KELVATO_DOSBOX_CONF"},
      {"KELVATO_DRIVEC", false, "KELVATO_DRIVE_C"},
      {"KELVATO_DRIVE_c", false, "KELVATO_DRIVE_C"},  // POSIX looks names up as written
      {"KELVATO_DRIVE_c", true, ""},                  // Windows does not
      {"kelvato_hold", false, "KELVATO_HOLD"},
      {"kelvato_hold", true, ""},
      {"KELVATO_HOLDS", false, "KELVATO_HOLD"},
      {"KELVATO_RUNAS", false, "KELVATO_RUN_AS"},
      {"KELVATO_DRIVE_CD", false, "KELVATO_DRIVE_C"},
      {"KELVATO_", false, "KELVATO_HOLD"},
      {"KELVATO_DOSBOX_CONF", false, ""},
      {"KELVATO_DRIVE_Z", false, ""},
      {"KELVATO_HOLD", false, ""},
      {"KELVATO_RUN_AS", false, ""},
      {"KELVATO_TITLE", false, ""},  // the packaged service's title
      {"KELVATO_TITEL", false, "KELVATO_TITLE"},
      {"KELVATO", false, ""},  // not of the program's kind
      {"SFPATH", false, ""},
      {"MY_KELVATO_HOLD", false, ""},
  };
  for (const Case& c : cases) {
    const std::optional<std::string> notice = unknownVariableNotice(c.name, c.namesIgnoreCase);
    // No notice must be nullopt; an empty string would fail.
    if (c.nearest.empty()) {
      EXPECT_EQ(notice, std::nullopt) << c.name;
    } else {
      EXPECT_EQ(notice, std::string(c.name) +
                            " is none of this program's variables and is ignored; the nearest is " +
                            std::string(c.nearest))
          << c.name;
    }
  }
}

}  // namespace
}  // namespace kelvato
