#include "platform/common/console_rows.h"

#include <algorithm>

namespace kelvato {

void ConsoleRows::cleared() {
  row_ = 1;
  inked_.fill(false);
}

void ConsoleRows::wrote(std::string_view bytes) {
  // A blank (a space, or the NUL that shows as one) is no text of the row.
  if (placed() && bytes.find_first_not_of(std::string_view(" \0", 2)) != std::string_view::npos) {
    inked_[static_cast<std::size_t>(row_ - 1)] = true;
  }
}

bool ConsoleRows::lineEnd() {
  if (!placed()) return false;
  if (row_ < kScrollingRows) {
    ++row_;
    return false;
  }
  std::move(inked_.begin() + 1, inked_.begin() + kScrollingRows, inked_.begin());
  inked_[kScrollingRows - 1] = false;
  return true;
}

int ConsoleRows::rowBelowText() const {
  int last = 0;
  for (int row = 1; row <= kRows; ++row) {
    if (inked_[static_cast<std::size_t>(row - 1)]) last = row;
  }
  return std::min(last + 1, kRows);
}

}  // namespace kelvato
