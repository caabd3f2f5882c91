// The places on the way to a real file, walked as the system resolves its
// path: links followed, "..", a missing name, owners, modes and access
// lists as they stand.
#include "platform/posix/rights/path_places.h"

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "test_support/scratch_directory.h"

namespace kelvato {
namespace {

namespace fs = std::filesystem;

class PathPlaces : public ::testing::Test {
 protected:
  PathPlaces() : base_(fs::canonical(scratch_.root()).string()) {
    scratch_.writeFile("board/SFFAREA.DAT", "");
    scratch_.makeDirectory("board/sub");
  }

  /// "/" and every directory down to the scratch directory, then `below`.
  std::vector<std::string> wayTo(const std::vector<std::string>& below) const {
    std::vector<std::string> way = {"/"};
    for (std::size_t slash = base_.find('/', 1); slash != std::string::npos;
         slash = base_.find('/', slash + 1)) {
      way.push_back(base_.substr(0, slash));
    }
    way.push_back(base_);
    for (const std::string& name : below) way.push_back(base_ + "/" + name);
    return way;
  }

  static std::vector<std::string> pathsOf(const BoardPlaces& places) {
    std::vector<std::string> paths;
    for (const PlaceFacts& place : places.way) paths.push_back(place.path);
    return paths;
  }

  support::ScratchDirectory scratch_;
  std::string base_;
};

// A link, relative, to a directory below; ".." then climbs from where it
// led, as the system climbs, back to the directory that holds the file.
TEST_F(PathPlaces, ALinkIsFollowedAndDotDotClimbsFromItsTarget) {
  ASSERT_EQ(symlink("board/sub", (base_ + "/link").c_str()), 0);
  const BoardPlaces places = placesOnTheWay(base_ + "/link/../SFFAREA.DAT");
  EXPECT_EQ(pathsOf(places), wayTo({"link", "board", "board/sub", "board"}));
  EXPECT_TRUE(S_ISLNK(places.way[places.way.size() - 4].mode));
  ASSERT_TRUE(places.file);
  EXPECT_EQ(places.file->path, base_ + "/board/SFFAREA.DAT");
  EXPECT_TRUE(S_ISREG(places.file->mode));
}

// The walk ends at the first missing name, in the directory it was
// looked up in; a relative path starts at the current directory.
TEST_F(PathPlaces, AMissingNameEndsTheWalkAndARelativePathStartsHere) {
  const BoardPlaces missing = placesOnTheWay(base_ + "/board/gone/SFFAREA.DAT");
  EXPECT_EQ(pathsOf(missing), wayTo({"board"}));
  EXPECT_FALSE(missing.file);

  const fs::path before = fs::current_path();
  fs::current_path(base_ + "/board/sub");
  const BoardPlaces relative = placesOnTheWay("../SFFAREA.DAT");
  fs::current_path(before);
  EXPECT_EQ(pathsOf(relative), wayTo({"board", "board/sub", "board"}));
  ASSERT_TRUE(relative.file);
  EXPECT_EQ(relative.file->path, base_ + "/board/SFFAREA.DAT");
}

/// An access ACL giving user 65534 read and write (the kernel's xattr form).
std::string namedUserAcl() {
  struct Entry {
    std::uint16_t tag, perm;
    std::uint32_t id;
  };
  const std::uint32_t version = 2;
  const Entry entries[] = {
      {0x01, 7, ~0U}, {0x02, 7, 65534}, {0x04, 5, ~0U}, {0x10, 7, ~0U}, {0x20, 5, ~0U}};
  std::string acl(reinterpret_cast<const char*>(&version), sizeof version);
  acl.append(reinterpret_cast<const char*>(entries), sizeof entries);
  return acl;
}

// Owners, groups and modes are the entries' own; an access list is told.
TEST_F(PathPlaces, EachPlaceHasItsOwnerGroupModeAndAccessList) {
  const std::string board = base_ + "/board";
  ASSERT_EQ(chown(board.c_str(), 1001, 1002), 0);
  ASSERT_EQ(chmod(board.c_str(), 0750), 0);
  ASSERT_EQ(chown((board + "/SFFAREA.DAT").c_str(), 1003, 1004), 0);
  const std::string acl = namedUserAcl();
  ASSERT_EQ(setxattr(board.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0), 0);
  const BoardPlaces places = placesOnTheWay(board + "/SFFAREA.DAT");
  ASSERT_EQ(places.way.back().path, board);
  EXPECT_EQ(places.way.back().owner, 1001u);
  EXPECT_EQ(places.way.back().group, 1002u);
  EXPECT_EQ(places.way.back().mode & 07777, 0775u) << "the mask is the group's bits";
  EXPECT_TRUE(places.way.back().accessList);
  EXPECT_FALSE(places.way.front().accessList);
  ASSERT_TRUE(places.file);
  EXPECT_EQ(places.file->owner, 1003u);
  EXPECT_EQ(places.file->group, 1004u);
}

}  // namespace
}  // namespace kelvato
