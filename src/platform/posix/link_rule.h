#pragma once

#include <string>

#include "platform/posix/file_names.h"

namespace kelvato {

/// Which links of a path the run follows itself.
enum class LastLink {
  kFollow,  // the file the whole path leads to
  kKeep,    // the entry at the path's own name, a link included
};

/// The host path of `names` with every symbolic link on the way resolved
/// (the last one only with LastLink::kFollow), so the file can then be
/// opened without following any. A link is followed only when it is owned
/// by the runner, by root, or by the owner of what it leads to: a link
/// someone else planted in a directory they may write never leads the
/// run into files of another user. Otherwise raises Failure (kIo) "...:
/// open: symbolic link owned by another user". A path that runs into a
/// missing entry is returned as far as it goes, for the open to fail.
std::string resolveTrustedLinks(const FileNames& names, LastLink last);

}  // namespace kelvato
