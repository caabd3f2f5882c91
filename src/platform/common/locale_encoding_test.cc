/*
 * Feeds localeCodeset a table of environments and compares each answer with the expected codeset.
 * The rows cover the order in which the three variables are tried, the spellings that count as
 * UTF-8, and the values that name no character set.
 */
#include "platform/common/locale_encoding.h"

#include <gtest/gtest.h>

namespace kelvato {
namespace {

TEST(LocaleEncoding, TheFirstSetVariableDecidesByItsCodeset) {
  using std::nullopt;
  using enum LocaleCodeset;
  // Rows are filled by position, so the order of these members is part of every row: swapping two
  // of the variables would still compile but test another precedence.
  struct Case {
    std::optional<std::string_view> lcAll, lcCtype, lang;
    LocaleCodeset codeset;
  } cases[] = {
      {nullopt, nullopt, nullopt, kNone},  // cron's environment
      {nullopt, nullopt, "en_US.UTF-8", kUtf8},
      {nullopt, nullopt, "en_US.utf8", kUtf8},
      {nullopt, nullopt, "C.UTF-8", kUtf8},
      {nullopt, nullopt, "de_DE.UTF-8@euro", kUtf8},
      {nullopt, nullopt, "de_DE@euro", kOther},
      {nullopt, nullopt, "en_US", kOther},  // a language alone: its default codeset
      {nullopt, nullopt, "en_US.ISO-8859-1", kOther},
      {nullopt, nullopt, "en_US.UTF-16", kOther},
      {nullopt, nullopt, "C", kNone},
      {nullopt, nullopt, "POSIX", kNone},
      {nullopt, nullopt, "C.ascii", kOther},
      {nullopt, "UTF-8", nullopt, kUtf8},  // macOS's LC_CTYPE, over ssh
      {nullopt, "C", "en_US.UTF-8", kNone},
      {nullopt, "", "en_US.UTF-8", kUtf8},  // empty counts as unset
      {"C", "en_US.UTF-8", "en_US.UTF-8", kNone},
      {"POSIX", nullopt, "de_DE.ISO-8859-1", kNone},
      {"", "C.UTF-8", "C", kUtf8},
      {"en_GB.UTF-8", "C", "C", kUtf8},
  };
  for (const Case& c : cases) {
    // All rows share this one check, so the message spells out the environment; "(unset)" keeps an
    // absent variable apart from an empty one.
    EXPECT_EQ(localeCodeset({c.lcAll, c.lcCtype, c.lang}), c.codeset)
        << "LC_ALL=" << c.lcAll.value_or("(unset)") << " LC_CTYPE=" << c.lcCtype.value_or("(unset)")
        << " LANG=" << c.lang.value_or("(unset)");
  }
}

}  // namespace
}  // namespace kelvato
