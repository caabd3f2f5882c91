/*
 * Judges a module file from two stat results without touching the file system, and returns the
 * first rule broken, in the order type, owner, mode, directory.
 */
#include "module/posix/module_rights_posix.h"

#include <cstdio>

namespace kelvato {

namespace {

bool trusted(uid_t owner, uid_t runner) { return owner == 0 || owner == runner; }

// The mask drops the file type bits, so 0100664 prints as "0664"; four digits and the terminator
// fit in text.
std::string octal(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

}  // namespace

std::string moduleRightsProblem(const struct stat& file, const struct stat& directory,
                                uid_t runner) {
  if (!S_ISREG(file.st_mode)) return "not a regular file";
  if (!trusted(file.st_uid, runner)) {
    return "owned by another user (uid " + std::to_string(file.st_uid) +
           "), neither root nor the user running this program";
  }
  if ((file.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    return "writable by its group or by others (mode " + octal(file.st_mode) + ")";
  }
  // Write permission for the directory's group is not looked at: 02775 passes here, while 0777
  // goes on to the sticky test.
  if ((directory.st_mode & S_IWOTH) == 0) return {};
  if ((directory.st_mode & S_ISVTX) == 0) {
    return "in a directory that others may write (mode " + octal(directory.st_mode) + ")";
  }
  if (!trusted(directory.st_uid, runner)) {
    return "in a sticky directory that others may write, owned by another user (uid " +
           std::to_string(directory.st_uid) + ")";
  }
  return {};
}

}  // namespace kelvato
