#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kelvato {

/// Settles whose rights the run works with, as Host::takeBoardRights says,
/// for the area file at host path `areaFile` (none when it names no host
/// file) and the user `runAs` names (empty: none). A change of rights is
/// for good: the supplementary groups /etc/group gives the user, then the
/// group, then the user, real, effective and saved, each checked, and
/// root's rights proved gone. Users are those of /etc/passwd. Raises
/// Failure (kUsage) for a `runAs` that names no user ("no user in
/// /etc/passwd has that name"), or another than the runner when the runner
/// is not root ("only root may run as another user"); Failure (kIo)
/// when no one user controls the board, its owner is no user the system
/// knows, or a step of the change fails.
void takePosixBoardRights(const std::optional<std::string>& areaFile, std::string_view runAs);

}  // namespace kelvato
