/*
 * Runs the module rights rule over a table of made-up file and directory statuses. Nothing touches
 * the disk, so the cases can use owners and modes that would otherwise need root to set up. Each
 * row goes through moduleRightsProblem(), and the whole reason is compared, which also fixes the
 * order of the checks.
 */
#include "module/posix/module_rights_posix.h"

#include <gtest/gtest.h>

#include <string>

namespace kelvato {
namespace {

// Plain numbers compared with `st_uid`; no accounts with these IDs need to exist.
constexpr uid_t kRoot = 0;
constexpr uid_t kRunner = 1000;
constexpr uid_t kOther = 1001;

// Fills in only the type and permission bits and the owner, which are the fields the rules read;
// the rest stays zero.
struct stat status(mode_t mode, uid_t owner) {
  struct stat info {};
  info.st_mode = mode;
  info.st_uid = owner;
  return info;
}

// Each case: the module file, its directory, and the reason (empty: loaded).
TEST(ModuleRightsTest, OnlyAFileNobodyElseCouldHaveWrittenIsLoaded) {
  // Most refused rows break one rule, so the reason shows which check caught them. The last row
  // breaks several: its file has the wrong owner and mode 0666, in a directory just as bad, and
  // the owner is reported because it is tested first. Mode 04775 is refused for its group write
  // bit (020), while the set-user-ID bit merely shows up in the text as the leading 4.
  const struct {
    // Printed when the row fails, as the loop gives no other clue to which one it was.
    const char* what;
    struct stat file;
    struct stat directory;
    // The effective user the rule is asked about; a file of root's is accepted for any runner, but
    // one of the runner's only for that runner.
    uid_t runner;
    const char* problem;
  } cases[] = {
      {"the runner's, in the runner's directory", status(S_IFREG | 0644, kRunner),
       status(S_IFDIR | 0755, kRunner), kRunner, ""},
      {"root's, run by another user", status(S_IFREG | 0755, kRoot), status(S_IFDIR | 0755, kRoot),
       kRunner, ""},
      {"root's, run by root", status(S_IFREG | 0444, kRoot), status(S_IFDIR | 0700, kRoot), kRoot,
       ""},
      {"owned by another user", status(S_IFREG | 0644, kOther), status(S_IFDIR | 0755, kRunner),
       kRunner, "owned by another user (uid 1001), neither root nor the user running this program"},
      {"another user's, run by root", status(S_IFREG | 0644, kOther), status(S_IFDIR | 0755, kRoot),
       kRoot, "owned by another user (uid 1001), neither root nor the user running this program"},
      {"group-writable", status(S_IFREG | 0664, kRunner), status(S_IFDIR | 0755, kRunner), kRunner,
       "writable by its group or by others (mode 0664)"},
      {"writable by others", status(S_IFREG | 0646, kRoot), status(S_IFDIR | 0755, kRoot), kRoot,
       "writable by its group or by others (mode 0646)"},
      {"set-user-ID and group-writable", status(S_IFREG | 04775, kRoot),
       status(S_IFDIR | 0755, kRoot), kRoot, "writable by its group or by others (mode 4775)"},
      {"not a regular file", status(S_IFIFO | 0644, kRunner), status(S_IFDIR | 0755, kRunner),
       kRunner, "not a regular file"},
      {"in a directory others may write", status(S_IFREG | 0644, kRunner),
       status(S_IFDIR | 0777, kRunner), kRunner,
       "in a directory writable by its group or by others (mode 0777)"},
      {"in a world-writable directory, run by root", status(S_IFREG | 0644, kRoot),
       status(S_IFDIR | 0757, kRoot), kRoot,
       "in a directory writable by its group or by others (mode 0757)"},
      // Its group may write it: 0775 root:bbs on PATH.
      {"in a group-writable directory of root's", status(S_IFREG | 0644, kRoot),
       status(S_IFDIR | 02775, kRoot), kRoot,
       "in a directory writable by its group or by others (mode 2775)"},
      // Sticky or not, anyone may have put a file of the name there first.
      {"in a sticky directory of root's (as /tmp)", status(S_IFREG | 0644, kRunner),
       status(S_IFDIR | 01777, kRoot), kRunner,
       "in a directory writable by its group or by others (mode 1777)"},
      {"in a directory of the runner's", status(S_IFREG | 0644, kRoot),
       status(S_IFDIR | 0700, kRunner), kRunner, ""},
      // The board's directory, the cron job's working directory.
      {"in a directory of another user's, run by root", status(S_IFREG | 0644, kRoot),
       status(S_IFDIR | 0755, kOther), kRoot,
       "in a directory owned by another user (uid 1001), neither root nor the user running "
       "this program"},
      {"the file's own rule first", status(S_IFREG | 0666, kOther), status(S_IFDIR | 0777, kOther),
       kRunner, "owned by another user (uid 1001), neither root nor the user running this program"},
  };
  // EXPECT_EQ lets the remaining rows run after a mismatch, so one run shows every row that fails.
  for (const auto& c : cases) {
    EXPECT_EQ(moduleRightsProblem(c.file, c.directory, c.runner), c.problem) << c.what;
  }
}

}  // namespace
}  // namespace kelvato
