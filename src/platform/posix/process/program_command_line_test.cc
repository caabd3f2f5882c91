/*
 * Runs the command-line conversion under chosen locale variables and compares the resulting bytes.
 * Each table row sets up its own environment, builds an argv from strings and checks the joined
 * text. The environment belongs to the whole process, so a guard object restores it after each
 * row.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/common/platform_host.h"

namespace kelvato {
namespace {

/// Sets the locale variables for one case and puts the old values back.
class LocaleEnvironment {
 public:
  // All three variables are cleared before the given ones are set, so an LC_CTYPE inherited from
  // whoever runs the tests cannot decide a case.
  LocaleEnvironment(std::optional<std::string> lcAll, std::optional<std::string> lang) {
    for (const char* name : kNames) {
      const char* old = std::getenv(name);
      // An unset variable is saved as nullopt, apart from one set to empty text, so the destructor
      // knows whether to set or unset it.
      saved_.push_back(old ? std::optional<std::string>(old) : std::nullopt);
      unsetenv(name);
    }
    if (lcAll) setenv("LC_ALL", lcAll->c_str(), 1);
    if (lang) setenv("LANG", lang->c_str(), 1);
  }
  ~LocaleEnvironment() {
    for (std::size_t i = 0; i < saved_.size(); ++i) {
      if (saved_[i]) {
        setenv(kNames[i], saved_[i]->c_str(), 1);
      } else {
        unsetenv(kNames[i]);
      }
    }
  }

 private:
  static constexpr const char* kNames[] = {"LC_ALL", "LC_CTYPE", "LANG"};
  std::vector<std::optional<std::string>> saved_;
};

// The pointers lead into the by-value vector, which outlives the call. The closing null follows
// argv's convention and is not counted in argc.
std::string commandLineOf(std::vector<std::string> arguments) {
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  return programCommandLine(static_cast<int>(arguments.size()), argv.data());
}

TEST(ProgramCommandLine, Utf8IsTurnedIntoCodePage437UnlessTheLocaleSaysOtherwise) {
  using std::nullopt;
  // The first argument stands for the program's name and never shows up in the expected text, so a
  // row with nothing else expects an empty string.
  struct Case {
    std::optional<std::string> lcAll, lang;
    std::vector<std::string> arguments;
    std::string text;
  } cases[] = {
      {nullopt, "en_US.UTF-8", {"kelvato2", "Caf\u00E9", "\u00BD"}, "Caf\x82 \xAB"},
      {"C", "en_US.UTF-8", {"kelvato2", "Caf\u00E9"}, "Caf\x82"},  // no character set...
      {nullopt, nullopt, {"kelvato2", "Caf\u00E9"}, "Caf\x82"},    // ...as under cron
      {"POSIX", nullopt, {"kelvato2", "\u00BD"}, "\xAB"},
      {nullopt, nullopt, {"kelvato2", "caf\xE9"}, "caf\xE9"},                 // not UTF-8: bytes
      {nullopt, "de_DE.ISO-8859-1", {"kelvato2", "Caf\u00E9"}, "Caf\u00E9"},  // another set: bytes
      {"en_US", "C.UTF-8", {"kelvato2", "Caf\u00E9"}, "Caf\u00E9"},           // LC_ALL rules
      {nullopt, "C.UTF-8", {"kelvato2", "caf\xE9", "\u00BD"}, "caf\xE9 \u00BD"},  // not UTF-8
      {nullopt, "C.UTF-8", {"kelvato2", "--help"}, "--help"},
      {nullopt, "C.UTF-8", {"kelvato2"}, ""},
  };
  for (const Case& c : cases) {
    // Lives for one pass of the loop, so the old values are back before the next row saves them
    // again.
    LocaleEnvironment environment(c.lcAll, c.lang);
    EXPECT_EQ(commandLineOf(c.arguments), c.text)
        << "LC_ALL=" << c.lcAll.value_or("(unset)") << " LANG=" << c.lang.value_or("(unset)") << " "
        << testing::PrintToString(c.arguments);
  }
}

}  // namespace
}  // namespace kelvato
