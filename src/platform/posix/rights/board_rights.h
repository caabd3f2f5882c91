#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kelvato {

/// What is known of one place on the way to the board's area file: a
/// directory a name of its path is looked up in, a link on the way, or the
/// file itself.
struct PlaceFacts {
  std::string path;
  uid_t owner = 0;
  gid_t group = 0;
  mode_t mode = 0;          // as stat gives it: the type and the permission bits
  bool accessList = false;  // an access ACL, whose named users the group bits let in
};

/// The places that decide what the area file's path leads to: in `way`,
/// every directory a name of it is looked up in, from "/" on, and every
/// link met, in order (the last directory holds the file, or is where the
/// path met a missing name); and the file, when there is one.
struct BoardPlaces {
  std::vector<PlaceFacts> way;
  std::optional<PlaceFacts> file;
};

/// Whose rights a run of root's over the board works with.
struct RightsChoice {
  enum class Kind {
    kRoots,    // root alone controls the board's configuration
    kOwners,   // one user other than root does, and nobody else: that user's
    kUnclear,  // no one user can be told; the run has to be told whose
  };
  Kind kind = Kind::kRoots;
  uid_t owner = 0;    // kOwners: whose
  std::string where;  // kOwners: the first place of theirs; kUnclear: why, naming the places
};

/// The choice for `places`. A place is its owner's; it is open to others
/// when everyone may write it, or a group other than root's, or the users
/// an access list names (the group bits allow writing); a link's own bits
/// mean nothing. A sticky directory lets others only add names, so one the
/// path goes on from is not open (the entry it goes on to is a place); the
/// last directory is, as new names there are the board's. Every place
/// root's and none open: root's. Places of one other user and none open:
/// that user's. More than one user, or an open place: unclear. `userText`
/// names a user in the reasons ("bbs (uid 1001)").
RightsChoice chooseRights(const BoardPlaces& places,
                          const std::function<std::string(uid_t)>& userText);

}  // namespace kelvato
