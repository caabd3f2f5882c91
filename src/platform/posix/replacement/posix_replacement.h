#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "host/host_file.h"
#include "platform/common/host_notices.h"
#include "platform/posix/files/file_names.h"
#include "platform/posix/replacement/own_changes.h"

namespace kelvato {

/// What puts a list written in place back (RestoreSource), named on this
/// host.
struct PosixRestore {
  FileNames names;
  std::optional<FileStamp> stamp;  // no check when none
};

/// Starts the new content of the file (see Host::createReplacement): a
/// temporary of a name of its own beside the file a list's name leads to
/// (a backup's name itself), created exclusively, private, then given the
/// owner, group, mode, ACL and attributes of `permissionsFrom`. Raises
/// Failure when the runner may not write the existing target: a rename
/// never does what writing in place would not be allowed to do. A list
/// with other hard links, or one whose owner, group or attributes the
/// runner cannot give, goes in place at commit(), put back from `restore`
/// should that fail. What the host could not do but went on without is
/// handed on by commit() (or left to `hostNotices` by a replacement
/// destroyed before a commit did), what is told once a run only when
/// `hostNotices` has not told it yet; what the run itself does to a list's state besides
/// writing it goes to `ownChanges`, and is no change by another program.
std::unique_ptr<ReplacementFile> createPosixReplacement(
    const FileNames& names, const FileNames& permissionsFrom, ReplaceTarget target,
    std::optional<PosixRestore> restore, HostNotices& hostNotices, OwnChanges& ownChanges);

/// See Host::checkReplaceable: what createPosixReplacement would refuse.
void checkPosixReplaceable(const FileNames& names, ReplaceTarget target);

/// See Host::finishInterruptedRewrite. What it kept aside, or why it left
/// a mark alone, goes to `notices`.
InterruptedRewrite finishPosixInterruptedRewrite(const FileNames& names, HostNotices& notices);

}  // namespace kelvato
