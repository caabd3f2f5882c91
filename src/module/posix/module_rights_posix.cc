/*
 * Decides from status data alone whether someone else could have changed a file or its directory.
 * Each check returns the reason for refusal, or an empty string to accept.
 */
#include "module/posix/module_rights_posix.h"

#include <cstdio>

namespace kelvato {

namespace {

std::string octal(mode_t mode) {
  char text[8];
  // The mask drops the file type but keeps the set-ID and sticky bits, so four digits always
  // suffice.
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

}  // namespace

std::string rightsProblem(const struct stat& status, uid_t runner) {
  if (status.st_uid != 0 && status.st_uid != runner) {
    return "owned by another user (uid " + std::to_string(status.st_uid) +
           "), neither root nor the user running this program";
  }
  // The owner's write bit is not tested, the owner having passed above.
  if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    return "writable by its group or by others (mode " + octal(status.st_mode) + ")";
  }
  return {};
}

std::string moduleRightsProblem(const struct stat& file, const struct stat& directory,
                                uid_t runner) {
  if (!S_ISREG(file.st_mode)) return "not a regular file";
  if (std::string problem = rightsProblem(file, runner); !problem.empty()) return problem;
  if (std::string problem = rightsProblem(directory, runner); !problem.empty()) {
    return "in a directory " + problem;
  }
  return {};
}

}  // namespace kelvato
