#pragma once

#include <windows.h>

#include "platform/win32/file_creator.h"

namespace kelvato {

/// Whether a file whose security descriptor is `file` (its owner, group
/// and label), in a folder whose descriptor is `folder` (its label),
/// already has what a new file `creator` made there would be given and
/// ReplaceFileW does not carry over from the file it replaces: the
/// creator's own owner (see isCreatorsOwn), its group, and the integrity
/// label the folder hands down to files (none where it hands down none).
/// The access list needs no look: ReplaceFileW keeps the replaced file's.
/// A creator below medium integrity, or a label the folder hands down
/// above the creator's level, labels what it makes otherwise: no.
bool hasNewFileSecurity(PSECURITY_DESCRIPTOR file, PSECURITY_DESCRIPTOR folder,
                        const FileCreator& creator);

/// The same for the file open on `file` (with READ_CONTROL) in the folder
/// open on `folder` (with READ_CONTROL), made by this process. On a volume
/// that keeps no security (FAT), no file has any to differ in. False when
/// any of it cannot be read.
bool hasRunnersNewFileSecurity(HANDLE file, HANDLE folder);

}  // namespace kelvato
