#pragma once

#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/posix/files/file_names.h"
#include "platform/posix/files/held_directory.h"

namespace kelvato {

/// Gives the new file open on `fd` what makes the model open on `modelFd`
/// (whose status is `model`) the file it is to its users: its owner and
/// group, its permission bits, and its access ACL and extended attributes
/// (system.posix_acl_access and the user., security. and trusted. ones),
/// dropping any of those the new file has and the model has not. What the
/// runner may not give is not an error: it comes back, by name ("owner",
/// "group", "attribute user.x"), for the caller to decide. Raises Failure
/// when the file cannot be read or changed at all.
std::vector<std::string> giveMetadata(int fd, const FileNames& names, int modelFd,
                                      const struct stat& model);

/// Whether the file at `place` (whose status is `info`) has all of that
/// already: the model's at `modelPlace` owner, group, permission bits and
/// copied attributes, and no copied attribute the model has not.
bool hasMetadataOf(const Place& place, const struct stat& info, const Place& modelPlace,
                   const struct stat& model);

}  // namespace kelvato
