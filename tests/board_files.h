#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace kelvato::e2e {

/// The files of a board: each regular file's bytes by its path relative to
/// the board's root.
using Files = std::map<std::string, std::string>;

/// The whole of the file at `path`; empty when it cannot be read.
std::string slurp(const std::filesystem::path& path);

/// Every regular file under `root`, by its path relative to it.
Files snapshot(const std::filesystem::path& root);

/// The first file that differs between the two, or empty when none does.
std::string firstChange(const Files& before, const Files& after);

}  // namespace kelvato::e2e
