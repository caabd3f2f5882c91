/*
 * Reads a directory tree into a map of file contents and finds where two such maps differ.
 */
#include "board_files.h"

#include <fstream>
#include <iterator>

namespace kelvato::e2e {

namespace fs = std::filesystem;

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Files snapshot(const fs::path& root) {
  Files files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    // Directories are left out, so an added or removed empty directory does not show up in a
    // comparison.
    if (entry.is_regular_file())
      files[fs::relative(entry.path(), root).string()] = slurp(entry.path());
  }
  return files;
}

std::string firstChange(const Files& before, const Files& after) {
  for (const auto& [relative, bytes] : before) {
    const auto found = after.find(relative);
    if (found == after.end() || found->second != bytes) return relative;
  }
  // Only additions remain to be found here, so a changed or missing file is reported ahead of a
  // new one.
  for (const auto& [relative, bytes] : after) {
    if (!before.contains(relative)) return relative;
  }
  return {};
}

}  // namespace kelvato::e2e
