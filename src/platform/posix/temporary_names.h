#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kelvato {

// The names the program writes under beside a file `<name>`, none of which
// anyone else holds:
//   .<name>.kelvato-<pid>-<8 hex digits>   new content on its way in
//   .<name>.kelvato-ready                  an in-place rewrite's complete
//                                          new content, until it is in

/// A fresh temporary name for `name`, unique to this process and call.
std::string temporaryNameFor(std::string_view name);

/// The ready mark's name for `name`.
std::string readyNameFor(std::string_view name);

/// The process id in `entry` when it is a temporary name for `name`,
/// exactly as temporaryNameFor makes them; nothing otherwise.
std::optional<long> temporaryOwnerOf(std::string_view entry, std::string_view name);

/// Removes what interrupted runs left beside `hostPath`: entries of its
/// directory that are temporary names for its name, regular files owned by
/// the runner, with one link, of a process that is gone. Nothing else is
/// ever removed. Best effort: what cannot be removed stays.
void removeLeftoverTemporaries(const std::string& hostPath);

}  // namespace kelvato
