/*
 * Stores lines up to the limit and only counts later ones, so a flood of reasons cannot grow the
 * list; release empties both, leaving the object ready for reuse.
 */
#include "platform/common/held_reasons.h"

namespace kelvato {

void HeldReasons::hold(std::string_view line) {
  if (lines_.size() < kMostLines) {
    lines_.emplace_back(line);
  } else {
    ++leftOut_;
  }
}

std::vector<std::string> HeldReasons::release() {
  std::vector<std::string> out = std::move(lines_);
  lines_.clear();
  if (leftOut_ > 0) {
    out.push_back("kelvato: " + std::to_string(leftOut_) +
                  (leftOut_ == 1 ? " more reason was" : " more reasons were") + " left out");
  }
  leftOut_ = 0;
  return out;
}

}  // namespace kelvato
