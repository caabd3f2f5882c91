#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "host/host_file.h"
#include "platform/common/host_notices.h"
#include "platform/win32/file_names.h"

namespace kelvato {

/// What puts a list written in place back (RestoreSource), named on this
/// host.
struct Win32Restore {
  FileNames names;
  std::optional<FileStamp> stamp;  // no check when none
};

/// Starts the new content of the file (see Host::createReplacement): a
/// temporary of a name of its own (platform/common/temporary_names.h)
/// beside what is replaced, created exclusively, with the hidden, system,
/// archive and indexing attributes of `attributesFrom`; what was left by
/// runs that are gone is removed first, when it is the runner's own, and
/// nothing else. A list that is a symbolic link or a junction is replaced
/// where it leads, the link kept; a backup's name is replaced whatever it
/// holds, never followed. Raises Failure when the runner may not write the
/// existing target: a replacement never does what writing in place would
/// not be allowed to do.
///
/// The commit puts an existing file's new content in with ReplaceFileW,
/// which keeps the file's attributes, security descriptor and short name,
/// and a new file's with MoveFileExW. A list goes through its ready mark
/// on the way, so a run stopped inside ReplaceFileW (which takes the old
/// file away before the new one has its name) leaves the whole new list to
/// the next run (see finishWin32InterruptedRewrite). The temporary and the
/// mark are held (held_file.h) until they are gone or in place, but
/// through the ReplaceFileW or MoveFileExW that opens them itself. A list
/// another program has open for writing counts as changed; one with other
/// hard links, or one Windows will not replace (open without sharing its
/// removal), is refused and goes in place: through its mark, bound to the
/// list, and read back; after a failure the backup is put back only while
/// it is still what the new content was made from and not the list itself.
/// A backup that is a second name of the list gets a file of its own, and
/// a notice says so. What the host went on without the commit hands on;
/// a replacement destroyed before a commit did leaves it to `hostNotices`.
/// See Host::checkReplaceable: what createWin32Replacement would refuse of
/// the file that stands (the folder is asked of when the temporary is made).
void checkWin32Replaceable(const FileNames& names, ReplaceTarget target);

std::unique_ptr<ReplacementFile> createWin32Replacement(const FileNames& names,
                                                        const FileNames& attributesFrom,
                                                        ReplaceTarget target,
                                                        std::optional<Win32Restore> restore,
                                                        HostNotices& hostNotices);

}  // namespace kelvato
