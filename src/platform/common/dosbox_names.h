#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kelvato {

/// The name DOS makes of path component `component` before it looks for
/// it: a-z in capitals, spaces dropped, the base cut to 8 characters and
/// what follows its first dot to 3.
std::string dosComponentName(std::string_view component);

/// The DOS names DOSBox gives the entries of a host directory that lists
/// `entries` in that order: each in capitals without spaces where that is
/// an 8.3 name no earlier entry has; else a "~N" name of at most 6
/// characters of the base, "~", N and the first 3 of the last extension,
/// where N follows the last number given to the same prefix.
std::vector<std::string> dosboxNames(const std::vector<std::string>& entries);

/// Whether entry `index` of `entries`, whose DOS name is `dosName` (one
/// with a "~N"), could be given another number, or its number be given to
/// another entry, were the directory listed in another order.
bool numberRestsOnOrder(const std::vector<std::string>& entries, std::size_t index,
                        std::string_view dosName);

}  // namespace kelvato
