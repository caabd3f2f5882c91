#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kelvato {

// The names the program writes under beside a file `<name>`, none of which
// anyone else holds:
//   .<name>.kelvato-<pid>-<8 hex digits>         new content on its way in
//   .<name>.kelvato-ready-<pid>-<8 hex digits>   an in-place rewrite's
//                                                complete new content,
//                                                until it is in
// and, for the sysop to find, one name that is never removed:
//   <name>.kelvato-unfinished-<pid>-<8 hex digits>  a killed rewrite's new
//                                                content, kept because
//                                                its file was written since
// The same on every platform; the platform gives the process id and finds
// and removes the files. Windows names are wide, hence both kinds.

/// A fresh temporary name for `name` of process `processId`, unique to the
/// call.
std::string temporaryNameFor(std::string_view name, std::int64_t processId);
std::wstring temporaryNameFor(std::wstring_view name, std::int64_t processId);

/// A fresh ready mark's name for `name` of process `processId`, unique to
/// the call.
std::string readyNameFor(std::string_view name, std::int64_t processId);
std::wstring readyNameFor(std::wstring_view name, std::int64_t processId);

/// A fresh name for `name`'s set-aside new content, unique to the call.
std::string unfinishedNameFor(std::string_view name, std::int64_t processId);
std::wstring unfinishedNameFor(std::wstring_view name, std::int64_t processId);

/// The process id in `entry` when it is a temporary name for `name`,
/// exactly as temporaryNameFor makes them; nothing otherwise.
std::optional<std::int64_t> temporaryOwnerOf(std::string_view entry, std::string_view name);
std::optional<std::int64_t> temporaryOwnerOf(std::wstring_view entry, std::wstring_view name);

/// The name whose ready mark `entry` is, exactly as readyNameFor makes
/// them; nothing otherwise. Whose it is and whether it matches the file at
/// hand (by case, on Windows) is the platform's to say.
std::optional<std::string> nameOfReadyMark(std::string_view entry);
std::optional<std::wstring> nameOfReadyMark(std::wstring_view entry);

}  // namespace kelvato
