#include "platform/common/dosbox_names.h"

#include "base/ascii.h"

#include <algorithm>
#include <string>

namespace kelvato {

namespace {

constexpr std::size_t kBaseLength = 8;
constexpr std::size_t kExtensionLength = 3;

/// A host name as DOSBox first shapes it: in capitals without spaces,
/// how long its base is, and whether it needs a "~N" name whatever its
/// neighbours are.
struct Shaped {
  std::string text;
  std::size_t baseLength = 0;
  bool numbered = false;
};

Shaped shape(std::string_view name) {
  Shaped shaped;
  for (char c : name) {
    if (c == ' ') {
      shaped.numbered = true;
    } else {
      shaped.text += toAsciiUpper(c);
    }
  }
  std::size_t dot = shaped.text.find('.');
  if (dot != std::string::npos && shaped.text.size() - dot > kExtensionLength + 1) {
    shaped.text.erase(0, shaped.text.find_first_not_of('.'));
    shaped.numbered = true;
    dot = shaped.text.find('.');
  }
  shaped.baseLength = dot == std::string::npos ? shaped.text.size() : dot;
  shaped.numbered = shaped.numbered || shaped.baseLength > kBaseLength;
  return shaped;
}

/// How much of the base a "~N" name keeps when N has `digits` digits.
std::size_t keptLength(const Shaped& shaped, std::size_t digits) {
  return shaped.baseLength + digits + 1 > kBaseLength ? kBaseLength - 1 - digits
                                                      : shaped.baseLength;
}

void dropTrailingDot(std::string& name) {
  if (!name.empty() && name.back() == '.') name.pop_back();
}

/// A numbered name given so far, kept in byte order of its name.
struct Numbered {
  std::string name;
  int number = 0;
};

/// How `text` stands to numbered name `other` when numbers are looked up:
/// only the part before "~" counts, widened to `text`'s base (at most 8)
/// less the "~N" where that base is longer.
int compareWithNumbered(const Shaped& text, const std::string& other) {
  std::size_t kept = other.find('~');
  std::size_t mark = kept + 1;
  while (mark < other.size() && isAsciiDigit(other[mark])) ++mark;
  const std::size_t markLength = mark - kept;
  const std::size_t base = std::min(kBaseLength, text.baseLength);
  if (base > kept + markLength) kept = base - markLength;
  return std::string_view(text.text).substr(0, kept).compare(
      std::string_view(other).substr(0, kept));
}

/// The next number for `text`: one more than that of the last name found
/// with its prefix, found as a binary search over the names finds it.
int nextNumber(const Shaped& text, const std::vector<Numbered>& numbered) {
  std::ptrdiff_t low = 0;
  std::ptrdiff_t high = static_cast<std::ptrdiff_t>(numbered.size()) - 1;
  while (low <= high) {
    std::ptrdiff_t middle = (low + high) / 2;
    const int order = compareWithNumbered(text, numbered[static_cast<std::size_t>(middle)].name);
    if (order > 0) {
      low = middle + 1;
    } else if (order < 0) {
      high = middle - 1;
    } else {
      auto index = static_cast<std::size_t>(middle);
      while (index + 1 < numbered.size() &&
             compareWithNumbered(text, numbered[index + 1].name) == 0) {
        ++index;
      }
      return numbered[index].number + 1;
    }
  }
  return 1;
}

std::string numberedName(const Shaped& shaped, int number) {
  const std::string digits = std::to_string(number);
  std::string name = shaped.text.substr(0, keptLength(shaped, digits.size())) + "~" + digits;
  const std::size_t lastDot = shaped.text.rfind('.');
  if (lastDot != std::string::npos) name += shaped.text.substr(lastDot, kExtensionLength + 1);
  dropTrailingDot(name);
  return name;
}

}  // namespace

std::string dosComponentName(std::string_view component) {
  std::string name;
  for (char c : component) {
    if (c != ' ') name += toAsciiUpper(c);
  }
  const std::size_t dot = name.find('.');
  if (dot == std::string::npos) return name.substr(0, kBaseLength);
  return name.substr(0, std::min(dot, kBaseLength)) + name.substr(dot, kExtensionLength + 1);
}

std::vector<std::string> dosboxNames(const std::vector<std::string>& entries) {
  std::vector<std::string> names;
  std::vector<std::string> given;  // in byte order
  std::vector<Numbered> numbered;  // in byte order
  for (const std::string& entry : entries) {
    const Shaped shaped = shape(entry);
    std::string name = shaped.text;
    if (shaped.numbered || std::binary_search(given.begin(), given.end(), name)) {
      const int number = nextNumber(shaped, numbered);
      const Numbered next{numberedName(shaped, number), number};
      name = next.name;
      numbered.insert(
          std::upper_bound(numbered.begin(), numbered.end(), next,
                           [](const Numbered& a, const Numbered& b) { return a.name < b.name; }),
          next);
    } else {
      dropTrailingDot(name);
    }
    given.insert(std::upper_bound(given.begin(), given.end(), name), name);
    names.push_back(std::move(name));
  }
  return names;
}

bool numberRestsOnOrder(const std::vector<std::string>& entries, std::size_t index,
                        std::string_view dosName) {
  const std::size_t mark = dosName.find('~');
  if (mark == std::string_view::npos || index >= entries.size()) return false;
  std::size_t digits = 0;
  while (mark + 1 + digits < dosName.size() && isAsciiDigit(dosName[mark + 1 + digits])) ++digits;
  const std::string_view prefix = dosName.substr(0, mark);
  std::vector<Shaped> shapes;
  for (const std::string& entry : entries) shapes.push_back(shape(entry));
  // Every entry that could be numbered under this prefix in some order:
  // one numbered whatever its neighbours, or a twin of another's capitals.
  std::size_t rivals = 0;
  for (const Shaped& candidate : shapes) {
    const bool twin = std::count_if(shapes.begin(), shapes.end(), [&](const Shaped& other) {
                        return other.text == candidate.text;
                      }) > 1;
    if (!candidate.numbered && !twin) continue;
    if (candidate.text.substr(0, keptLength(candidate, digits)) == prefix) ++rivals;
  }
  return rivals > 1;
}

}  // namespace kelvato
