#pragma once

#include <vector>

#include "host/file_stamp.h"

namespace kelvato {

/// The changes of state the run itself gave a file it did not write: a
/// backup that was a second name of the list is replaced, and dropping that
/// name changes the list's change time. A list found in such a state is
/// judged by the state it came from, so the run's own doing never makes it
/// look written by another program.
class OwnChanges {
 public:
  void note(const FileStamp& before, const FileStamp& after) {
    changes_.push_back({before, after});
  }

  /// The state `now` came from by the run's own changes; `now` itself when
  /// it is none of theirs.
  FileStamp origin(FileStamp now) const {
    for (auto it = changes_.rbegin(); it != changes_.rend(); ++it) {
      if (it->after == now) now = it->before;
    }
    return now;
  }

 private:
  struct Change {
    FileStamp before;
    FileStamp after;
  };
  std::vector<Change> changes_;
};

}  // namespace kelvato
