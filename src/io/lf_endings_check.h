#pragma once

#include <string_view>

namespace kelvato {

/// What is told of a list whose lines end in LF alone.
inline constexpr std::string_view kLfEndingsNote =
    "its lines end in LF alone; the board reads such a list as one line";

/// Tells, from the lines a pass reads, a list written with LF line ends
/// alone (by dos2unix or a Linux editor). An LF ends no line for the board,
/// so such a list reads as one line with its LFs inside, and counts
/// nothing unless that line happens to look like an entry. Only a list that
/// reads as one line is told of: one with two lines has a CR ending, and
/// its LFs are the author's business.
class LfEndingsCheck {
 public:
  /// Sees the next line read (without its ending).
  void see(std::string_view line) {
    if (lines_ < 2 && ++lines_ == 1) lfInFirst_ = line.find('\n') != std::string_view::npos;
  }

  /// Whether the lines seen were one line that holds an LF.
  bool lfAlone() const { return lines_ == 1 && lfInFirst_; }

 private:
  int lines_ = 0;  // the lines seen, counted up to 2
  bool lfInFirst_ = false;
};

}  // namespace kelvato
