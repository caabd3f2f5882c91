/*
 * Runs a table of LC_ALL, LC_CTYPE and LANG values through localeIsUtf8. Some rows vary which
 * variable decides, the others how the codeset is read out of its value.
 */
#include "platform/common/locale_encoding.h"

#include <gtest/gtest.h>

namespace kelvato {
namespace {

TEST(LocaleEncoding, TheFirstSetVariableDecidesByItsCodeset) {
  using std::nullopt;
  // The values stand in order of precedence, so the leftmost one that is set and not empty
  // decides: "C" followed by "en_US.UTF-8" twice gives false.
  struct Case {
    std::optional<std::string_view> lcAll, lcCtype, lang;
    bool utf8;
  } cases[] = {
      {nullopt, nullopt, nullopt, false},
      {nullopt, nullopt, "en_US.UTF-8", true},
      {nullopt, nullopt, "en_US.utf8", true},
      {nullopt, nullopt, "C.UTF-8", true},
      {nullopt, nullopt, "de_DE.UTF-8@euro", true},
      {nullopt, nullopt, "de_DE@euro", false},
      {nullopt, nullopt, "en_US", false},  // a language alone: its default codeset
      {nullopt, nullopt, "en_US.ISO-8859-1", false},
      {nullopt, nullopt, "en_US.UTF-16", false},
      {nullopt, nullopt, "C", false},
      {nullopt, nullopt, "POSIX", false},
      {nullopt, "UTF-8", nullopt, true},  // macOS's LC_CTYPE, over ssh
      {nullopt, "C", "en_US.UTF-8", false},
      {nullopt, "", "en_US.UTF-8", true},  // empty counts as unset
      {"C", "en_US.UTF-8", "en_US.UTF-8", false},
      {"", "C.UTF-8", "C", true},
      {"en_GB.UTF-8", "C", "C", true},
  };
  for (const Case& c : cases) {
    // "(unset)" in the output keeps a missing variable apart from an empty one, which prints as
    // nothing.
    EXPECT_EQ(localeIsUtf8({c.lcAll, c.lcCtype, c.lang}), c.utf8)
        << "LC_ALL=" << c.lcAll.value_or("(unset)") << " LC_CTYPE=" << c.lcCtype.value_or("(unset)")
        << " LANG=" << c.lang.value_or("(unset)");
  }
}

}  // namespace
}  // namespace kelvato
