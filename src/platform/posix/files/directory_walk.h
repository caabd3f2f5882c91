#pragma once

#include <sys/stat.h>

#include <list>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/posix/files/file_names.h"
#include "platform/posix/files/held_directory.h"

namespace kelvato {

/// Which links of a path the run follows itself.
enum class LastLink {
  kFollow,  // the file the whole path leads to
  kKeep,    // the entry at the path's own name, a link included
};

/// The directories a run walked to, each held open and kept for the run:
/// an area's files are all reached through the one directory walked for
/// it, and a directory shared by many areas is walked once. Only the last
/// few are kept, so a board of many areas holds only those it is working
/// in (a place keeps its own directory open while it is used).
///
/// A walk goes name by name from the root (or the current directory),
/// each name opened in the directory before it without following it. A
/// symbolic link met on the way is followed only when it is owned by the
/// runner, by root, or by the owner of what it leads to, so a link someone
/// planted in a directory they may write never leads the run into files
/// of another user; its text is then walked the same way.
class HeldDirectories {
 public:
  /// Where the host path of `names` leads: its directory walked, and its
  /// last name, followed when it is a link only with LastLink::kFollow. A
  /// walk that meets a missing or unsearchable directory gives a place
  /// with that error, for the operation to fail with. Raises Failure (kIo)
  /// "<names>: open: symbolic link owned by another user" for a link the
  /// rule refuses, ELOOP past 40 links, and a link that cannot be read.
  /// `looked`, when given, gets the status of the place's entry (its own,
  /// not followed) where the walk took one to judge it, so a caller asking
  /// at once need not take it again; nothing where it took none.
  Place placeOf(const FileNames& names, LastLink last,
                std::optional<struct stat>* looked = nullptr);

  /// The directory at host path `hostDirectory`, walked as above; nothing
  /// when it cannot be (missing, not searchable, a link the rule refuses).
  std::shared_ptr<HeldDirectory> directory(const std::string& hostDirectory);

  /// Lets every directory go (what was walked with other rights is not
  /// theirs).
  void forget() {
    kept_.clear();
    root_.reset();
    current_.reset();
  }

 private:
  struct Walked;
  Walked walk(const FileNames& names, bool toFile, LastLink last);
  std::shared_ptr<HeldDirectory> kept(const std::string& key);
  std::shared_ptr<HeldDirectory> root();
  std::shared_ptr<HeldDirectory> current();
  void keep(std::string key, std::shared_ptr<HeldDirectory> directory);

  // Keyed by the host path as asked, most recently used first.
  std::list<std::pair<std::string, std::shared_ptr<HeldDirectory>>> kept_;
  std::shared_ptr<HeldDirectory> root_;     // the walks from "/" start here
  std::shared_ptr<HeldDirectory> current_;  // and the others here
};

/// placeOf through the host's directories that `names` carries, or walked
/// afresh when it carries none.
Place placeOf(const FileNames& names, LastLink last, std::optional<struct stat>* looked = nullptr);

}  // namespace kelvato
