// Users and their groups read from /etc/passwd and /etc/group lines as the
// files have them, odd lines included.
#include "platform/posix/rights/user_database.h"

#include <gtest/gtest.h>

#include <sstream>

namespace kelvato {
namespace {

// Three fields, an id with a letter at its end, the all-ones 32-bit id and a "+" line must all be
// passed over. The second "bbs" and "twin" repeat a name and an id, to show that the first entry
// wins.
const std::string kPasswd =
    "root:x:0:0:root:/root:/bin/bash\n"
    "# a comment\n"
    "+nisuser::::::\n"
    "broken:x:12\n"
    "badid:x:12a:5:::\n"
    "none:x:4294967295:5:::\n"
    "bbs:x:1001:1002:Board,,,:/home/bbs:/bin/sh\n"
    "bbs:x:1999:1999:a second bbs:/:/bin/sh\n"
    "twin:x:1001:77:same uid:/:/bin/sh\n"
    "last:x:1003:1003::/:";  // no line end

std::optional<SystemUser> called(const std::string& name) {
  std::istringstream passwd(kPasswd);
  return userCalled(passwd, name);
}

std::optional<SystemUser> withId(uid_t uid) {
  std::istringstream passwd(kPasswd);
  return userWithId(passwd, uid);
}

TEST(UserDatabase, UsersAreTheFirstEntriesOfTheirNameOrId) {
  const struct {
    std::optional<SystemUser> found;
    // Empty when the lookup must find nobody; the group is then not compared, and the name serves
    // only the trace.
    std::optional<uid_t> uid;
    gid_t group;
    const char* name;
  } cases[] = {
      {called("root"), 0, 0, "root"},
      {called("bbs"), 1001, 1002, "bbs"},
      {withId(1001), 1001, 1002, "bbs"},
      {called("twin"), 1001, 77, "twin"},
      {called("last"), 1003, 1003, "last"},
      {called("nobody"), {}, 0, ""},
      {called("+nisuser"), {}, 0, ""},
      {called("broken"), {}, 0, ""},
      {called("badid"), {}, 0, ""},
      {called("none"), {}, 0, ""},
      {called(""), {}, 0, ""},
      {called("bb"), {}, 0, ""},
      {withId(12), {}, 0, ""},
      {withId(4242), {}, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(c.found.has_value(), c.uid.has_value());
    if (!c.found) continue;
    EXPECT_EQ(c.found->name, c.name);
    EXPECT_EQ(c.found->uid, *c.uid);
    EXPECT_EQ(c.found->group, c.group);
  }
}

TEST(UserDatabase, GroupsAreThePrimaryThenEveryGroupNamingTheUserOnce) {
  std::istringstream group(
      "root:x:0:\n"
      "board:x:1002:bbs\n"
      "dialout:x:20:alice,bbs,carol\n"
      "+:::\n"
      "audio:x:29:bbsx,xbbs\n"
      "bad:x:3o:bbs\n"
      "short:x:31\n"
      "video:x:44:carol,bbs");
  // 1002 is the primary group and "board" repeats it; "dialout" adds 20 and "video", without a
  // line end, adds 44. The others fail: "bbsx,xbbs" merely contain the name, "3o" is no number,
  // and "short" has no member field.
  EXPECT_EQ(groupsOf(group, SystemUser{"bbs", 1001, 1002}), (std::vector<gid_t>{1002, 20, 44}));
}

}  // namespace
}  // namespace kelvato
