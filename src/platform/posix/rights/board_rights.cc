/*
 * Decides from owners and modes whether root, one other user, or nobody clear controls a board.
 * `chooseRights` walks the directories and links in order, then the file, asking `otherWriters`
 * about each before comparing owners. The first open place or second owner ends the walk and
 * supplies the reason.
 */
#include "platform/posix/rights/board_rights.h"

#include <sys/stat.h>

namespace kelvato {

namespace {

constexpr uid_t kRoot = 0;
constexpr gid_t kRootGroup = 0;

/// Who besides its owner may write `place` ("everyone", "group 1002"),
/// or nothing when nobody may.
std::optional<std::string> otherWriters(const PlaceFacts& place, bool last) {
  if (S_ISLNK(place.mode)) return std::nullopt;
  const bool bindsOthers = S_ISDIR(place.mode) && (place.mode & S_ISVTX) != 0 && !last;
  if (bindsOthers) return std::nullopt;
  if ((place.mode & S_IWOTH) != 0) return "everyone";
  if ((place.mode & S_IWGRP) == 0) return std::nullopt;
  // With an access list the group bits are its mask, so a set write bit may let named users in
  // even when the group is root's.
  if (place.accessList) return "the users its access list names";
  if (place.group != kRootGroup) return "group " + std::to_string(place.group);
  return std::nullopt;
}

struct Owner {
  uid_t user;
  const PlaceFacts* place;
};

}  // namespace

RightsChoice chooseRights(const BoardPlaces& places,
                          const std::function<std::string(uid_t)>& userText) {
  std::vector<const PlaceFacts*> all;
  std::size_t lastDirectory = 0;
  for (const PlaceFacts& place : places.way) {
    // Only the final directory's index survives, so when /tmp is passed twice, the first visit
    // gets the sticky exemption and the second doesn't.
    if (S_ISDIR(place.mode)) lastDirectory = all.size();
    all.push_back(&place);
  }
  if (places.file) all.push_back(&*places.file);

  std::optional<Owner> first;
  for (std::size_t i = 0; i < all.size(); ++i) {
    const PlaceFacts& place = *all[i];
    if (const std::optional<std::string> writers = otherWriters(place, i >= lastDirectory)) {
      return {RightsChoice::Kind::kUnclear, kRoot, place.path + " may be written by " + *writers};
    }
    if (place.owner == kRoot) continue;
    if (!first) {
      first = Owner{place.owner, &place};
    } else if (place.owner != first->user) {
      return {RightsChoice::Kind::kUnclear, kRoot,
              first->place->path + " is " + userText(first->user) + "'s and " + place.path +
                  " is " + userText(place.owner) + "'s"};
    }
  }
  if (!first) return {};
  // `first` points into `places`, so the path is copied out here.
  return {RightsChoice::Kind::kOwners, first->user, first->place->path};
}

}  // namespace kelvato
