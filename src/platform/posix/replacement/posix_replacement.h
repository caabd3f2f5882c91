#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "host/host_file.h"
#include "platform/common/host_notices.h"
#include "platform/posix/files/file_names.h"
#include "platform/posix/replacement/own_changes.h"

namespace kelvato {

/// The names of a DOS path on this host.
using PosixNamer = std::function<FileNames(std::string_view dosPath)>;

/// Starts the new content of the file (see Host::createReplacement): a
/// temporary of a name of its own beside the file a list's name leads to
/// (a backup's name itself), created exclusively, private, then given the
/// owner, group, mode, ACL and attributes of `permissionsFrom`. Raises
/// Failure when the runner may not write the existing target: a rename
/// never does what writing in place would not be allowed to do. A list
/// with other hard links, or one whose owner, group or attributes the
/// runner cannot give, is refused at commit() and goes in place. What the
/// host could not do but went on without goes to `notices`; what the run
/// itself does to a list's state besides writing it goes to `ownChanges`,
/// and is no change by another program.
std::unique_ptr<ReplacementFile> createPosixReplacement(
    const FileNames& names, const FileNames& permissionsFrom, ReplaceTarget target,
    const PosixNamer& namer, HostNotices& notices, OwnChanges& ownChanges);

/// See Host::checkReplaceable: what createPosixReplacement would refuse.
void checkPosixReplaceable(const FileNames& names, ReplaceTarget target);

/// See Host::finishInterruptedRewrite. What it kept aside, or why it left
/// a mark alone, goes to `notices`.
InterruptedRewrite finishPosixInterruptedRewrite(const FileNames& names, HostNotices& notices);

}  // namespace kelvato
