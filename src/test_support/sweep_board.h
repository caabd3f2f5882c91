#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "test_support/fake_host.h"

namespace kelvato::support {

/// One area of a test board: its record, where its list and backup live,
/// and the list's bytes before any run.
struct BoardArea {
  std::string name;
  std::string record;  // its 256 bytes of SFFAREA.DAT
  std::string list;    // DOS paths, exactly as the run forms them
  std::string backup;
  std::optional<std::string> original;  // none: the list is missing
};

/// A whole board for runs on the fake host.
struct Board {
  std::string sfPath;
  std::vector<BoardArea> areas;

  /// Where the run looks for SFFAREA.DAT.
  std::string areaFilePath() const;
  /// Puts SFPATH, SFFAREA.DAT and every list there is into `host`.
  void install(FakeHost& host) const;
};

/// Five areas, one of each kind the run treats differently, in this order:
/// an ordinary list with a preamble and `bigEntries` entries (more than 64 KiB
/// of list makes every pass read and write in several pieces), a
/// display-list area, a list without any entry, a missing list, and an
/// ordinary list whose first line is an entry. SFPATH is "C:\SF".
Board mixedBoard(int bigEntries);

/// How a list that was being worked on when the run stopped is judged.
enum class ListCheck {
  /// The list holds its original bytes (or the same put back from its
  /// backup) or its rewritten bytes, and the backup
  /// holds the original (as read) wherever the list does not.
  kWhole,
  /// The list holds its original or its rewritten bytes, or else the backup
  /// holds the original: nothing is lost, though the list may need putting back.
  kRecoverable,
};

/// Empty when every area's list and backup in `files` pass `check`, else a
/// description of the first that does not. `clean` holds the files after a
/// clean run: each list rewritten, each backup the list as read (a Ctrl-Z
/// and what follows it, and NUL bytes, are not kept). Missing lists must
/// stay missing, and no backup may appear beside them.
std::string listDamage(const Board& board, const std::map<std::string, std::string>& files,
                       const std::map<std::string, std::string>& clean, ListCheck check);

}  // namespace kelvato::support
