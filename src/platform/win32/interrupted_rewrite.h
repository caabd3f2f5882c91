#pragma once

#include "host/file_stamp.h"
#include "platform/common/host_notices.h"
#include "platform/win32/file_names.h"

namespace kelvato {

/// See Host::finishInterruptedRewrite. The runner's newest ready mark
/// beside the list, held while it is judged (a live run's cannot be:
/// kInProgress), finishes the list where the list is as a stopped run left
/// it (see mayFinishFromMark), its trailer never copied; where it is
/// anything else, the list stays as it is and the mark, its trailer cut
/// off, takes the visible name unfinishedNameFor gives, which a notice in
/// `notices` names. Where no list stands (a ReplaceFileW stopped after it
/// took the old list away), the mark, its trailer cut off, takes the
/// list's name. A list another program has open for writing is being
/// written: left alone with its mark for the next run (kInProgress).
InterruptedRewrite finishWin32InterruptedRewrite(const FileNames& names, HostNotices& notices);

}  // namespace kelvato
