// Whose rights a run of root's takes, from what the places on the way to
// the board's area file say of their owners and modes.
#include "platform/posix/rights/board_rights.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelvato {
namespace {

using Kind = RightsChoice::Kind;

// `group` defaults to root's, so a mode of 0775 counts as open only in rows that pass another
// group. `accessList` is left at its default, false.
PlaceFacts dir(std::string path, uid_t owner, mode_t mode, gid_t group = 0) {
  return {std::move(path), owner, group, S_IFDIR | mode};
}
PlaceFacts file(uid_t owner, mode_t mode, gid_t group = 0) {
  return {"/srv/board/SFFAREA.DAT", owner, group, S_IFREG | mode};
}
// The 0777 bits would read as writable by everyone if a link's mode counted, so the `RootsLink`
// row also proves that these bits are ignored.
PlaceFacts link(std::string path, uid_t owner) {
  return {std::move(path), owner, owner, S_IFLNK | 0777};
}
// Works on its own copy, so the place passed in stays without a list. The list matters only
// together with the group write bit: 0755 stays root's, 0775 becomes unclear.
PlaceFacts withAccessList(PlaceFacts place) {
  place.accessList = true;
  return place;
}

// These three must stay above `kCases`: they are built at run time, in order of definition, and
// the table copies them.
const PlaceFacts kRoot = dir("/", 0, 0755);
const PlaceFacts kSrv = dir("/srv", 0, 0755);
const PlaceFacts kTmp = dir("/tmp", 0, 01777);

// Rows that expect root's rights leave out the last two members, whose defaults match what an
// empty `RightsChoice` holds. Unclear rows also expect owner 0, so only `where` tells them apart.
struct Case {
  const char* name;
  BoardPlaces places;
  Kind kind;
  uid_t owner = 0;
  std::string where = "";
};

// Each row lists the directories and links in walking order, then the file or `nullopt`. The
// sticky rows differ only by position: /tmp followed by /tmp/board is passed over and user 1001 is
// chosen, while /tmp as the last directory is open to everyone. `ClimbedBackToAStickyDirectory`
// lists /tmp twice, and its second entry is the one that counts. In
// `ADirectoryOnTheWayMayBeWrittenByEveryone` the open /srv is reported before user 1001 is ever
// reached.
const Case kCases[] = {
    {"RootAlone", {{kRoot, kSrv, dir("/srv/board", 0, 0755)}, file(0, 0644)}, Kind::kRoots},
    {"RootsGroupMayWrite",
     {{kRoot, kSrv, dir("/srv/board", 0, 0775)}, file(0, 0664)},
     Kind::kRoots},
    {"AccessListThatLetsNobodyWrite",
     {{kRoot, kSrv, withAccessList(dir("/srv/board", 0, 0755))}, file(0, 0644)},
     Kind::kRoots},
    {"RootsLink",
     {{kRoot, link("/board", 0), kSrv, dir("/srv/board", 0, 0755)}, file(0, 0644)},
     Kind::kRoots},
    {"TheFileIsTheOwners",
     {{kRoot, kSrv, dir("/srv/board", 0, 0755)}, file(1001, 0644, 1001)},
     Kind::kOwners,
     1001,
     "/srv/board/SFFAREA.DAT"},
    {"ItsDirectoryIsTheOwners",
     {{kRoot, kSrv, dir("/srv/board", 1001, 0755, 1001)}, file(0, 0644)},
     Kind::kOwners,
     1001,
     "/srv/board"},
    {"ADirectoryOnTheWayIsTheOwners",
     {{kRoot, dir("/srv", 1001, 0700), dir("/srv/board", 1001, 0755)}, file(1001, 0644)},
     Kind::kOwners,
     1001,
     "/srv"},
    {"ALinkOnTheWayIsTheOwners",
     {{kRoot, link("/board", 1001), kSrv, dir("/srv/board", 0, 0755)}, file(0, 0644)},
     Kind::kOwners,
     1001,
     "/board"},
    {"UnderAStickyDirectory",
     {{kRoot, kTmp, dir("/tmp/board", 1001, 0755)}, file(1001, 0644)},
     Kind::kOwners,
     1001,
     "/tmp/board"},
    {"MissingInTheOwnersDirectory",
     {{kRoot, kSrv, dir("/srv/board", 1001, 0755)}, std::nullopt},
     Kind::kOwners,
     1001,
     "/srv/board"},
    {"TwoOwners",
     {{kRoot, dir("/srv", 1000, 0755), dir("/srv/board", 1000, 0755)}, file(1001, 0644)},
     Kind::kUnclear,
     0,
     "/srv is u1000's and /srv/board/SFFAREA.DAT is u1001's"},
    {"ItsDirectoryMayBeWrittenByAGroup",
     {{kRoot, kSrv, dir("/srv/board", 0, 0775, 1002)}, file(0, 0644)},
     Kind::kUnclear,
     0,
     "/srv/board may be written by group 1002"},
    {"TheOwnersFileMayBeWrittenByItsGroup",
     {{kRoot, kSrv, dir("/srv/board", 1001, 0755)}, file(1001, 0664, 1001)},
     Kind::kUnclear,
     0,
     "/srv/board/SFFAREA.DAT may be written by group 1001"},
    {"TheFileMayBeWrittenByEveryone",
     {{kRoot, kSrv, dir("/srv/board", 0, 0755)}, file(0, 0666)},
     Kind::kUnclear,
     0,
     "/srv/board/SFFAREA.DAT may be written by everyone"},
    {"ADirectoryOnTheWayMayBeWrittenByEveryone",
     {{kRoot, dir("/srv", 0, 0777), dir("/srv/board", 1001, 0755)}, file(1001, 0644)},
     Kind::kUnclear,
     0,
     "/srv may be written by everyone"},
    {"AnAccessListMayLetOthersWrite",
     {{kRoot, kSrv, withAccessList(dir("/srv/board", 0, 0775))}, file(0, 0644)},
     Kind::kUnclear,
     0,
     "/srv/board may be written by the users its access list names"},
    {"ItsDirectoryIsSticky",
     {{kRoot, kSrv, dir("/srv/board", 0, 01777)}, file(0, 0644)},
     Kind::kUnclear,
     0,
     "/srv/board may be written by everyone"},
    {"MissingInAStickyDirectory",
     {{kRoot, kTmp}, std::nullopt},
     Kind::kUnclear,
     0,
     "/tmp may be written by everyone"},
    {"ClimbedBackToAStickyDirectory",
     {{kRoot, kTmp, dir("/tmp/board", 1001, 0755), kTmp}, file(1001, 0644)},
     Kind::kUnclear,
     0,
     "/tmp may be written by everyone"},
};

class WhoseRights : public ::testing::TestWithParam<Case> {};

TEST_P(WhoseRights, FollowFromThePlacesOnTheWay) {
  const Case& c = GetParam();
  const RightsChoice choice =
      chooseRights(c.places, [](uid_t uid) { return "u" + std::to_string(uid); });
  EXPECT_EQ(choice.kind, c.kind);
  EXPECT_EQ(choice.owner, c.owner);
  EXPECT_EQ(choice.where, c.where);
}

// The test framework accepts only letters, digits and underscores here and wants each name unique,
// so a new row's `name` must keep to that.
std::string caseName(const ::testing::TestParamInfo<Case>& row) { return row.param.name; }

INSTANTIATE_TEST_SUITE_P(Boards, WhoseRights, ::testing::ValuesIn(kCases), caseName);

}  // namespace
}  // namespace kelvato
