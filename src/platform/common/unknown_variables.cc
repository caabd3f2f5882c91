#include "platform/common/unknown_variables.h"

#include <array>
#include <vector>

#include "base/ascii.h"
#include "base/nearest_word.h"

namespace kelvato {

namespace {

constexpr std::string_view kPrefix = "KELVATO_";
// KELVATO_TITLE is the packaged service's: its unit passes it as the title.
constexpr std::array<std::string_view, 4> kNamed = {"KELVATO_DOSBOX_CONF", "KELVATO_HOLD",
                                                    "KELVATO_RUN_AS", "KELVATO_TITLE"};

/// Every variable the program reads: the named ones and a drive's for each letter.
std::vector<std::string> knownVariables() {
  std::vector<std::string> known(kNamed.begin(), kNamed.end());
  for (char letter = 'A'; letter <= 'Z'; ++letter)
    known.push_back("KELVATO_DRIVE_" + std::string(1, letter));
  return known;
}

bool sameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && editDistance(a, b) == 0;
}

}  // namespace

std::optional<std::string> unknownVariableNotice(std::string_view name, bool namesIgnoreCase) {
  if (name.size() < kPrefix.size() || !sameIgnoringCase(name.substr(0, kPrefix.size()), kPrefix)) {
    return std::nullopt;
  }
  static const std::vector<std::string> known = knownVariables();
  for (const std::string& variable : known) {
    if (name == variable || (namesIgnoreCase && sameIgnoringCase(name, variable))) {
      return std::nullopt;
    }
  }
  return std::string(name) +
         " is none of this program's variables and is ignored; the nearest is " +
         std::string(nearestWord(name, known));
}

}  // namespace kelvato
