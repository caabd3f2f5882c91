#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/common/dos_path.h"

namespace kelvato {

/// The Windows path that DOS path `dosPath` (code page 437), which starts
/// with a drive of the board's, names when that drive stands for `folder`:
/// each name found as DOSBox finds it (see translateDosPath), among the
/// folder's entries in the order the file system lists them, where DOSBox
/// on Windows reads them. A name the file system knows only as its own
/// short name (NTFS's UPLOAD~1) is not taken for it: DOSBox numbers a
/// folder's names itself. `numberedNameTaken` is told of a "~N" name that
/// another order could give another entry, in code page 437. Nothing when
/// the path can name no file (a NUL byte).
std::optional<std::wstring> boardDrivePath(std::string_view dosPath, std::wstring folder,
                                           const NumberedNameNote& numberedNameTaken);

}  // namespace kelvato
